// The C library's reading of a TZ rule, kept to its letter: where it forgives odd text (an hour over 24, a
// missing offset of summer time, a broken-off rule), this reads the same, so that no local time here differs
// from the one `date` shows.

#include "Platform/Foundation/PosixTimeZone.h"

#include <cctz/civil_time.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <limits>

namespace quarrow::base::detail {

namespace {

constexpr std::int64_t kDay = 86400;

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What `sscanf("%hu")` reads: blanks, a sign, digits (at least one), the value cut to 16 bits as the C library
// cuts it. None when there are no digits; `text` then stays where it was.
std::optional<unsigned> scanShort(std::string_view& text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at == text.size() || !isDigit(text[at])) return std::nullopt;
    std::uint64_t value = 0;
    bool overflowed = false;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflowed = true;
        value = value * 10 + digit;
    }
    if (overflowed) value = std::numeric_limits<std::uint64_t>::max();
    if (negative) value = 0 - value;
    text.remove_prefix(at);
    return static_cast<unsigned>(value & 0xFFFF);
}

// "hh[:mm[:ss]]" as the C library scans it: each later field only after a colon that a number follows.
struct Clock {
    unsigned hours = 0;
    unsigned minutes = 0;
    unsigned seconds = 0;
};
std::optional<Clock> scanClock(std::string_view& text) {
    Clock clock;
    const auto hours = scanShort(text);
    if (!hours) return std::nullopt;
    clock.hours = *hours;
    for (unsigned* field : {&clock.minutes, &clock.seconds}) {
        if (text.empty() || text.front() != ':') break;
        std::string_view rest = text.substr(1);
        const auto value = scanShort(rest);
        if (!value) break;
        *field = *value;
        text = rest;
    }
    return clock;
}

// A zone's abbreviation: letters, or "<…>" around letters, digits, "+" and "-", three or more either way.
bool readName(std::string_view& text) {
    std::size_t letters = 0;
    while (letters < text.size() && isLetter(text[letters])) ++letters;
    if (letters >= 3) {
        text.remove_prefix(letters);
        return true;
    }
    if (text.empty() || text.front() != '<') return false;
    std::size_t end = 1;
    while (end < text.size() && (isLetter(text[end]) || isDigit(text[end]) || text[end] == '+' || text[end] == '-'))
        ++end;
    if (end == text.size() || text[end] != '>' || end - 1 < 3) return false;
    text.remove_prefix(end + 1);
    return true;
}

// An offset written west of UTC ("-9" is nine hours east), read as seconds east.
std::optional<int> readOffset(std::string_view& text) {
    int sign = -1;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        sign = text.front() == '-' ? 1 : -1;
        text.remove_prefix(1);
    }
    const auto clock = scanClock(text);
    if (!clock) return std::nullopt;
    return sign * static_cast<int>(std::min(clock->seconds, 59u) + std::min(clock->minutes, 59u) * 60 +
                                   std::min(clock->hours, 24u) * 3600);
}

bool isLeap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Seconds since 1970 of midnight (UTC) of `day`.
std::int64_t secondsOf(const cctz::civil_day& day) { return (day - cctz::civil_day(1970, 1, 1)) * kDay; }

}  // namespace

std::int64_t PosixTimeZone::Change::instantIn(std::int64_t year, int offset) const {
    const cctz::civil_day first(year, 1, 1);
    cctz::civil_day on = first;
    switch (kind) {
    case Kind::dayWithoutLeapDay:
        on = first + (day - 1) + (day >= 60 && isLeap(year) ? 1 : 0);
        break;
    case Kind::dayFromZero:
        on = first + day;
        break;
    case Kind::weekdayOfMonth: {
        const cctz::civil_day monthStart(year, month, 1);
        const auto length = static_cast<int>(cctz::civil_day(year, month + 1, 1) - monthStart);
        // cctz counts weekdays from Monday; the rule from Sunday.
        const int firstWeekday = (static_cast<int>(cctz::get_weekday(monthStart)) + 1) % 7;
        int date = day - firstWeekday;
        if (date < 0) date += 7;
        for (int n = 1; n < week && date + 7 < length; ++n) date += 7;
        on = monthStart + date;
        break;
    }
    }
    return secondsOf(on) + time - offset;
}

bool PosixTimeZone::readChange(std::string_view& text, Change& change, bool first) {
    if (!text.empty() && text.front() == ',') text.remove_prefix(1);
    Change read;
    if (!text.empty() && (text.front() == 'J' || isDigit(text.front()))) {
        const bool julian = text.front() == 'J';
        if (julian) text.remove_prefix(1);
        std::size_t end = 0;
        std::uint64_t day = 0;
        for (; end < text.size() && isDigit(text[end]); ++end)
            day = std::min<std::uint64_t>(day * 10 + (text[end] - '0'), 1000);
        // A day that does not read leaves the kind of day set, at no day and no time, as the C library does.
        change = {julian ? Change::Kind::dayWithoutLeapDay : Change::Kind::dayFromZero};
        if (end == 0 || day > 365 || (julian && day == 0)) return false;
        read.kind = change.kind;
        read.day = static_cast<int>(day);
        text.remove_prefix(end);
    } else if (!text.empty() && text.front() == 'M') {
        // Fields read before one that does not stay in the rule, at midnight, as the C library leaves them.
        read.kind = Change::Kind::weekdayOfMonth;
        std::string_view rest = text.substr(1);
        int* fields[] = {&read.month, &read.week, &read.day};
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            if (i > 0) {
                if (rest.empty() || rest.front() != '.') break;
                rest.remove_prefix(1);
            }
            const auto value = scanShort(rest);
            if (!value) break;
            *fields[i] = static_cast<int>(*value);
            if (i + 1 == std::size(fields)) text = rest;
        }
        if (text.data() != rest.data() || read.month < 1 || read.month > 12 || read.week < 1 || read.week > 5 ||
            read.day > 6) {
            change = read;
            return false;
        }
    } else if (text.empty()) {
        // Summer time named without its changes. The C library shifts the changes of its "posixrules" zone
        // there, by offsets that differ between the first conversion of a process and the next (so `date`
        // and a program's first local time disagree); its default without that file, the United States'
        // rules since 2007, is the one that holds still.
        read.kind = Change::Kind::weekdayOfMonth;
        read.month = first ? 3 : 11;
        read.week = first ? 2 : 1;
        read.day = 0;
    } else {
        return false;
    }
    // Broken off after the day, the rule keeps it, at midnight.
    if (!text.empty() && text.front() != '/' && text.front() != ',') {
        change = read;
        return false;
    }
    if (text.size() == 1 && text.front() == '/') {
        change = read;
        return false;
    }
    read.time = 2 * 3600;
    if (!text.empty() && text.front() == '/') {
        text.remove_prefix(1);
        const bool negative = text.front() == '-';
        if (negative) text.remove_prefix(1);
        Clock clock{2, 0, 0};  // what a time that does not scan leaves
        std::string_view rest = text;
        if (const auto scanned = scanClock(rest)) {
            clock = *scanned;
            text = rest;
        }
        read.time =
            (negative ? -1 : 1) * (std::int64_t{clock.hours} * 3600 + std::int64_t{clock.minutes} * 60 + clock.seconds);
    }
    change = read;
    return true;
}

std::optional<PosixTimeZone> PosixTimeZone::parse(std::string_view text) {
    PosixTimeZone zone;
    if (!readName(text)) return std::nullopt;
    if (text.empty() || (text.front() != '+' && text.front() != '-' && !isDigit(text.front()))) return std::nullopt;
    const auto standard = readOffset(text);
    if (!standard) return std::nullopt;
    zone.standard_ = *standard;
    if (text.empty()) {
        zone.summer_ = zone.standard_;
        return zone;
    }
    // A summer name that does not read leaves summer time at UTC, and the rules what follow make of them.
    if (readName(text)) {
        // An offset that does not read (its sign is taken all the same) is an hour ahead of standard time.
        zone.summer_ = readOffset(text).value_or(zone.standard_ + 3600);
    }
    if (readChange(text, zone.start_, true)) readChange(text, zone.end_, false);
    return zone;
}

int PosixTimeZone::offsetAt(std::int64_t seconds) const {
    // The year is the instant's in UTC, as the C library takes it.
    const std::int64_t year = cctz::civil_second(1970, 1, 1, 0, 0, seconds).year();
    const std::int64_t start = start_.instantIn(year, standard_);
    const std::int64_t end = end_.instantIn(year, summer_);
    const bool summer = start > end ? (seconds < end || seconds >= start) : (seconds >= start && seconds < end);
    return summer ? summer_ : standard_;
}

std::pair<std::int64_t, std::int64_t> PosixTimeZone::instantsAt(std::int64_t wall) const {
    const std::int64_t asStandard = wall - standard_;
    const std::int64_t asSummer = wall - summer_;
    const bool standard = offsetAt(asStandard) == standard_;
    const bool summer = offsetAt(asSummer) == summer_;
    if (standard && summer) return std::minmax(asStandard, asSummer);
    if (standard) return {asStandard, asStandard};
    if (summer) return {asSummer, asSummer};
    // Skipped: clocks went forward, from the smaller offset.
    const std::int64_t before = wall - std::min(standard_, summer_);
    return {before, before};
}

}  // namespace quarrow::base::detail
