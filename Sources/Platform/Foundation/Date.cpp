/*
 * Turns dates into texts and texts into dates. The readers share a cursor, `pos`, which small
 * helpers move past each piece they accept; a parser takes a text only when the cursor stops
 * exactly at its end, and gives nothing for a malformed one. The localized writers require a
 * finite date, get an ICU format, either kept per thread or made for the pattern, and hand it to
 * `written`, which sets the zone offset and formats. ISO 8601 texts are built from calendar
 * arithmetic instead, in UTC.
 */
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/DateWithSeconds.h"

#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/IcuText.h"
#include "Platform/Foundation/TimeZoneRules.h"

#include <fmt/format.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace quarrow::base {
namespace {

// Reads exactly `count` decimal digits at `pos`, moving past them.
std::optional<int> digits(std::string_view text, size_t& pos, size_t count) {
    // A failure leaves `pos` where it was. Callers ask for at most four digits, so `value` cannot
    // overflow.
    if (pos + count > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return value;
}

// Moves on only when `wanted` is there, so a caller that ignores the result skips an optional
// character.
bool expect(std::string_view text, size_t& pos, char wanted) {
    if (pos >= text.size() || text[pos] != wanted) return false;
    ++pos;
    return true;
}

// The zone suffix as an offset east of UTC in seconds.
std::optional<int> zoneOffset(std::string_view text, size_t& pos) {
    if (pos >= text.size()) return std::nullopt;
    const char sign = text[pos];
    if (sign == 'Z' || sign == 'z') {
        ++pos;
        return 0;
    }
    if (sign != '+' && sign != '-') return std::nullopt;
    ++pos;
    const auto hours = digits(text, pos, 2);
    if (!hours) return std::nullopt;
    // The result is ignored because the colon is optional: "+05:30" and "+0530" both give 5 * 3600
    // + 30 * 60 = 19800.
    expect(text, pos, ':');
    const auto minutes = digits(text, pos, 2);
    if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    const int offset = *hours * 3600 + *minutes * 60;
    // The sign covers hours and minutes together: "-03:30" is -12600.
    return sign == '+' ? offset : -offset;
}

// Reads "yyyy<dateSeparator>MM<dateSeparator>dd", one character that `isTimeMark` accepts, and
// "HH:mm:ss", every field checked, moving past them.
template <class TimeMark>
std::optional<LocalDateTime> localDateTime(std::string_view text, size_t& pos, char dateSeparator,
                                           TimeMark isTimeMark) {
    const auto year = digits(text, pos, 4);
    if (!year || !expect(text, pos, dateSeparator)) return std::nullopt;
    const auto month = digits(text, pos, 2);
    if (!month || !expect(text, pos, dateSeparator)) return std::nullopt;
    const auto day = digits(text, pos, 2);
    if (!day || pos >= text.size() || !isTimeMark(text[pos])) return std::nullopt;
    ++pos;
    const auto hour = digits(text, pos, 2);
    if (!hour || !expect(text, pos, ':')) return std::nullopt;
    const auto minute = digits(text, pos, 2);
    if (!minute || !expect(text, pos, ':')) return std::nullopt;
    const auto second = digits(text, pos, 2);
    if (!second) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    // `ok` knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 does not. A leap
    // second, written as 60, is refused.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return LocalDateTime{*year,
                         static_cast<unsigned>(*month),
                         static_cast<unsigned>(*day),
                         static_cast<unsigned>(*hour),
                         static_cast<unsigned>(*minute),
                         static_cast<unsigned>(*second)};
}

// The copy into a string supplies the terminating NUL that ICU's constructor needs and a view may
// lack.
icu::Locale localeNamed(std::string_view name) {
    return name.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(name).c_str());
}

// Needed before `written`: NaN fails its range comparison and would be formatted like a date that
// is merely far off.
void requireFinite(Date date) {
    if (!std::isfinite(date.secondsSince1970)) {
        throw DataError(fmt::format("date {} cannot be written as a text", date.secondsSince1970));
    }
}

// `format` stays the caller's. Its zone is replaced on every call, so a kept format carries
// nothing over from the previous date.
std::string written(icu::DateFormat* format, UErrorCode status, Date date, std::string_view timeZone) {
    if (!format || U_FAILURE(status)) {
        throw DataError(std::string("cannot make a date format: ") + u_errorName(status));
    }
    // ICU writes the fields with the offset that the system's rules give at that instant; its own rules lag.
    // A date too far off for any rules is written in UTC.
    int offset = 0;
    if (std::abs(date.secondsSince1970) < detail::kReachOfZones) offset = localTime(date, timeZone).offsetSeconds;
    // The format takes ownership of the new zone, hence no delete. ICU wants milliseconds: 7200
    // seconds east becomes 7200000.
    format->adoptTimeZone(new icu::SimpleTimeZone(offset * 1000, icu::UnicodeString(u"Etc/Unknown")));
    icu::UnicodeString text;
    format->format(date.secondsSince1970 * 1000.0, text);  // ICU counts milliseconds
    return detail::utf8Of(text);
}

}  // namespace

std::string localizedDate(Date date, DateStyle dateStyle, TimeStyle timeStyle, std::string_view locale,
                          std::string_view timeZone) {
    if (dateStyle == DateStyle::omitted && timeStyle == TimeStyle::omitted) return {};
    const auto dateFormat = dateStyle == DateStyle::abbreviated ? icu::DateFormat::kMedium : icu::DateFormat::kNone;
    const auto timeFormat = timeStyle == TimeStyle::shortened ? icu::DateFormat::kShort : icu::DateFormat::kNone;
    requireFinite(date);
    // Making a format loads the locale's data and costs a hundred times its use, and lists write hundreds
    // of dates at once. ICU formats are not safe to share, so each thread keeps the ones it made.
    thread_local std::map<std::tuple<int, int, std::string>, std::unique_ptr<icu::DateFormat>> formats;
    const icu::Locale named = localeNamed(locale);
    // The key holds the resolved locale name, so a changed default locale gets its own entry. The
    // time zone is left out because `written` sets it each time. If creation fails, the entry
    // stays null and the next call tries again.
    auto& format = formats[{dateFormat, timeFormat, named.getName()}];
    if (!format) format.reset(icu::DateFormat::createDateTimeInstance(dateFormat, timeFormat, named));
    return written(format.get(), format ? U_ZERO_ERROR : U_MEMORY_ALLOCATION_ERROR, date, timeZone);
}

std::string localizedDateWithSeconds(Date date, std::string_view locale, std::string_view timeZone) {
    requireFinite(date);
    // The styles are fixed here, so the locale name alone is the key.
    thread_local std::map<std::string, std::unique_ptr<icu::DateFormat>> formats;
    const icu::Locale named = localeNamed(locale);
    auto& format = formats[named.getName()];
    if (!format)
        format.reset(
            icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kMedium, named));
    return written(format.get(), format ? U_ZERO_ERROR : U_MEMORY_ALLOCATION_ERROR, date, timeZone);
}

std::string formatDate(Date date, std::string_view pattern, std::string_view locale, std::string_view timeZone) {
    requireFinite(date);
    UErrorCode status = U_ZERO_ERROR;
    // Made anew on each call. A bad pattern or locale shows in `status`, which `written` checks
    // before it uses the format.
    icu::SimpleDateFormat format(detail::unicodeOf(pattern), localeNamed(locale), status);
    return written(&format, status, date, timeZone);
}

Date Date::now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return {std::chrono::duration<double>(since).count()};
}

std::string formatISO8601(Date date, int fractionDigits) {
    const double seconds = date.secondsSince1970;
    // Year 0 to 9999, the range a four-digit year can write.
    constexpr double kFirst = -62167219200.0;
    constexpr double kEnd = 253402300800.0;
    if (!std::isfinite(seconds) || seconds < kFirst || seconds >= kEnd) {
        throw DataError(fmt::format("date {} cannot be written as an ISO 8601 text", seconds));
    }
    // Keeps `scale` between 1 and 1000000000.
    fractionDigits = std::clamp(fractionDigits, 0, 9);
    // Whole seconds are cut, so that a text never names a later second; a fraction is rounded to its
    // last digit, carrying into the seconds.
    auto wholeSeconds = static_cast<long long>(std::floor(seconds));
    long long fraction = 0;
    const auto scale = static_cast<long long>(std::pow(10.0, fractionDigits));
    if (fractionDigits > 0) {
        // Measured from the floor, the fraction is never negative: -0.25 with two digits is second
        // -1 and fraction 75, written "1969-12-31T23:59:59.75Z".
        fraction = std::llround((seconds - std::floor(seconds)) * static_cast<double>(scale));
        // With three digits, 1.9996 rounds to a fraction of 1000, which becomes 0 and one more
        // second: "1970-01-01T00:00:02.000Z".
        if (fraction >= scale) {
            fraction -= scale;
            wholeSeconds += 1;
        }
    }
    const std::chrono::sys_seconds instant{std::chrono::seconds{wholeSeconds}};
    // Floor, not truncation, keeps the time of day from going negative before 1970: second -1 is
    // 23:59:59 of the day before.
    const auto day = std::chrono::floor<std::chrono::days>(instant);
    const std::chrono::year_month_day civil{day};
    const std::chrono::hh_mm_ss timeOfDay{instant - day};
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(civil.year()),
                                   static_cast<unsigned>(civil.month()), static_cast<unsigned>(civil.day()),
                                   timeOfDay.hours().count(), timeOfDay.minutes().count(), timeOfDay.seconds().count());
    // Padded with leading zeros, since 50 with three digits must read ".050".
    if (fractionDigits > 0) text += fmt::format(".{:0{}}", fraction, fractionDigits);
    text += 'Z';
    return text;
}

std::optional<Date> parseISO8601(std::string_view text, Fraction fraction) {
    size_t pos = 0;
    const auto time = localDateTime(text, pos, '-', [](char c) { return c == 'T' || c == 't'; });
    if (!time) return std::nullopt;

    double fractionSeconds = 0;
    if (pos < text.size() && text[pos] == '.') {
        if (fraction == Fraction::refused) return std::nullopt;
        ++pos;
        const size_t start = pos;
        double scale = 0.1;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01.
            fractionSeconds += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        // A point must be followed by at least one digit.
        if (pos == start) return std::nullopt;
    }

    const auto offset = zoneOffset(text, pos);
    if (!offset || pos != text.size()) return std::nullopt;
    // The fraction is added also before 1970, matching the floor in `formatISO8601`: 23:59:59.75
    // on 1969-12-31 is -1 + 0.75 = -0.25.
    return dateAtOffset(*time, *offset) + fractionSeconds;
}

std::optional<LocalDateTime> parseEXIFDateTime(std::string_view text) {
    size_t pos = 0;
    const auto time = localDateTime(text, pos, ':', [](char c) { return c == ' '; });
    // Anything after the seconds refuses the text, even a trailing NUL.
    if (!time || pos != text.size()) return std::nullopt;
    return time;
}

std::optional<int> parseUTCOffset(std::string_view text) {
    size_t pos = 0;
    // `zoneOffset` would read "Z" as 0, but only a numeric offset counts here.
    if (text.empty() || text[0] == 'Z' || text[0] == 'z') return std::nullopt;
    const auto offset = zoneOffset(text, pos);
    if (!offset || pos != text.size()) return std::nullopt;
    return offset;
}

Date dateAtOffset(const LocalDateTime& time, int offsetSeconds) {
    using namespace std::chrono;
    // Only the year is checked here; `parseISO8601` passes fields that `localDateTime` has already
    // checked.
    if (time.year < static_cast<int>(year::min()) || time.year > static_cast<int>(year::max())) {
        throw DataError(fmt::format("year {} is outside the calendar", time.year));
    }
    const sys_days date{year{static_cast<int>(time.year)} / month{time.month} / day{time.day}};
    // Clocks east of UTC are ahead, so the offset is subtracted: 10:00 at 7200 is 08:00 UTC.
    const sys_seconds instant =
        date + hours{time.hour} + minutes{time.minute} + seconds{time.second} - seconds{offsetSeconds};
    return Date{duration<double>(instant.time_since_epoch()).count()};
}

}  // namespace quarrow::base
