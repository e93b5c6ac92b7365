#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow::base {

/// An instant, as seconds since 1970-01-01 00:00:00 UTC. Some stored values count from 2001-01-01
/// instead (the reference date); they convert at the edges through `fromReferenceSeconds`.
struct Date {
    double secondsSince1970 = 0;

    /// Seconds from 1970 to the reference date 2001-01-01 00:00:00 UTC.
    static constexpr double kReferenceDateOffset = 978307200;

    static Date now();
    static constexpr Date fromReferenceSeconds(double seconds) { return {seconds + kReferenceDateOffset}; }
    constexpr double referenceSeconds() const { return secondsSince1970 - kReferenceDateOffset; }

    constexpr Date operator+(double seconds) const { return {secondsSince1970 + seconds}; }
    constexpr Date operator-(double seconds) const { return {secondsSince1970 - seconds}; }
    constexpr double operator-(Date other) const { return secondsSince1970 - other.secondsSince1970; }
    constexpr auto operator<=>(const Date&) const = default;
};

/// Whether a date text may carry a fraction of a second.
enum class Fraction { refused, allowed };

/// The RFC 3339 text of a date in UTC: "2024-05-01T08:30:00Z", with `fractionDigits` digits after the
/// seconds (0 to 9); the seconds are cut, never rounded up, so a text never names a later second.
/// Throws `DataError` for a date that is not finite or lies outside the years 0 to 9999.
std::string formatISO8601(Date date, int fractionDigits = 0);

/// Reads an RFC 3339 date-time: "yyyy-MM-ddTHH:mm:ss", an optional fraction when `fraction` allows
/// it, then "Z" or a "+hh:mm" / "-hh:mm" offset (also without the colon). Nothing for any other text.
std::optional<Date> parseISO8601(std::string_view text, Fraction fraction = Fraction::refused);

/// A date and time of day as a wall clock shows them, without a zone.
struct LocalDateTime {
    long long year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;

    auto operator<=>(const LocalDateTime&) const = default;
};

/// Reads a date and time as EXIF writes them, "yyyy:MM:dd HH:mm:ss", each field checked (a day the month
/// has, hours to 23); nothing for any other text.
std::optional<LocalDateTime> parseEXIFDateTime(std::string_view text);

/// Reads a UTC offset, "+hh:mm" or "-hh:mm" (the colon may be left out), as seconds east of UTC; nothing
/// for any other text.
std::optional<int> parseUTCOffset(std::string_view text);

/// The instant at which clocks `offsetSeconds` east of UTC show `time`, in the proleptic Gregorian calendar.
/// Throws `DataError` for a year outside −32767 to 32767, the calendar's range.
Date dateAtOffset(const LocalDateTime& time, int offsetSeconds);

/// What clocks in a time zone show at an instant, and their offset east of UTC then.
struct LocalTime {
    LocalDateTime clock;
    int offsetSeconds = 0;

    auto operator<=>(const LocalTime&) const = default;
};

/// What clocks in `timeZone` (an IANA name such as "Europe/Berlin"; empty for the current zone,
/// LocaleSettings.h) show at `date`, by the rules the system's time-zone data gives that date. Every
/// local time of the program comes from here. A zone that the system's data does not name is read as an
/// older zone with the same clocks at that date where one is known, and as UTC otherwise. The clock is
/// cut to the second. Throws `DataError` for a date that is not finite or beyond the calendar's years.
LocalTime localTime(Date date, std::string_view timeZone = {});

/// The instant at which clocks in `timeZone` (an IANA name such as "Europe/Berlin"; empty for the
/// computer's own zone) show `time`, by the same rules as `localTime`. A time that the change to summer time
/// skips is read with the offset before the change (02:30 becomes 03:30 summer time); a time that the change
/// back repeats is its occurrence at `repeatedOffset` (seconds east of UTC) when that is one of the two, else
/// the later. Nothing for a zone name that is not known, or a year outside 1 to 9999.
std::optional<Date> dateInTimeZone(const LocalDateTime& time, std::string_view timeZone = {},
                                   std::optional<int> repeatedOffset = std::nullopt);

/// How much of the date a localized text shows: none, or the locale's abbreviated style ("Jun 1, 2024",
/// "1 juin 2024").
enum class DateStyle { omitted, abbreviated };
/// How much of the time of day a localized text shows: none, or hours and minutes ("8:30 AM", "08:30").
enum class TimeStyle { omitted, shortened };

/// A date in a locale's own words and calendar, in a time zone. `locale` is an ICU locale name and
/// `timeZone` an IANA identifier; empty means the current one (LocaleSettings.h), an unknown zone means
/// UTC. Both styles omitted give the empty text. The locale's own spaces stay, narrow no-break ones
/// included. Throws `DataError` for a date that is not finite.
std::string localizedDate(Date date, DateStyle dateStyle, TimeStyle timeStyle, std::string_view locale = {},
                          std::string_view timeZone = {});

/// A date written by an ICU date pattern ("yyyy-MM-dd") in a locale and time zone, as above.
std::string formatDate(Date date, std::string_view pattern, std::string_view locale, std::string_view timeZone = {});

}  // namespace quarrow::base
