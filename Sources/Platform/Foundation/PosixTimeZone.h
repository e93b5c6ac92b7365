#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace quarrow::base::detail {

/// A time zone written as a rule in the TZ variable ("JST-9", "<+03>-3", "CET-1CEST,M3.5.0,M10.5.0/3"), read as
/// the C library reads such a rule, so that the program's local times are those of `date` and every other
/// program for that TZ: the same defaults, limits and forgiveness of odd text. Two cases part from it, where the
/// C library's answer is an accident: summer time named without the dates of its changes follows the C
/// library's default rules (the United States' since 2007), and before 1970 the rule applies to each year as
/// written, where the C library reuses 1970's days.
///
/// A value; its functions may be called from any thread.
class PosixTimeZone {
public:
    /// The rule `text` writes, or none when it writes none: it begins with a zone's abbreviation (three letters
    /// or more, or three or more letters, digits, "+" and "-" between "<" and ">") and an offset.
    static std::optional<PosixTimeZone> parse(std::string_view text);

    /// The offset east of UTC, in seconds, at `seconds` since 1970 (UTC).
    int offsetAt(std::int64_t seconds) const;

    /// The instants at which clocks show `wall` (a wall clock, in seconds since 1970 as if it were UTC), the
    /// earlier first: the same instant twice for a time shown once; for one the change to summer time skips,
    /// the instant read with the offset before the change, twice.
    std::pair<std::int64_t, std::int64_t> instantsAt(std::int64_t wall) const;

private:
    // A day of the year on which clocks change, and the local time of day it happens.
    struct Change {
        enum class Kind { dayFromZero, dayWithoutLeapDay, weekdayOfMonth };
        Kind kind = Kind::dayFromZero;  // what a rule the text breaks off leaves
        int day = 0;                    // of the year; in `weekdayOfMonth`, the weekday, 0 for Sunday
        int month = 0;
        int week = 0;  // 5 is the last
        std::int64_t time = 0;

        std::int64_t instantIn(std::int64_t year, int offset) const;
    };
    static bool readChange(std::string_view& text, Change& change, bool first);

    int standard_ = 0;
    int summer_ = 0;
    Change start_;
    Change end_;
};

}  // namespace quarrow::base::detail
