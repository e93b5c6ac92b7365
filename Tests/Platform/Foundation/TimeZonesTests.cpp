#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/LocaleSettings.h"
#include "Platform/Foundation/TimeZoneRules.h"

#include "Support/EnvironmentZone.h"
#include "Support/PinnedLocale.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>

namespace quarrow::base {
namespace {

std::string written(const LocalDateTime& clock) {
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", clock.year, clock.month, clock.day, clock.hour,
                       clock.minute, clock.second);
}

// Expected clocks from the system's time-zone data (tzdata 2025b), through Python's zoneinfo:
//   python3 -c 'from zoneinfo import ZoneInfo; from datetime import datetime, timezone;
//     print(datetime(2026, 7, 15, 17, tzinfo=timezone.utc).astimezone(ZoneInfo("America/Mexico_City")))'
struct ZoneCase {
    const char* zone;
    const char* utc;
    const char* local;
    int offset;
};
constexpr ZoneCase kZoneCases[] = {
    // Mexico keeps no summer time since October 2022; Mazatlán stays on UTC-7, Ojinaga follows US central time.
    {"America/Mexico_City", "2026-07-15T17:00:00Z", "2026-07-15 11:00:00", -21600},
    {"America/Monterrey", "2026-07-15T17:00:00Z", "2026-07-15 11:00:00", -21600},
    {"America/Merida", "2026-07-15T17:00:00Z", "2026-07-15 11:00:00", -21600},
    {"America/Mazatlan", "2026-07-15T17:00:00Z", "2026-07-15 10:00:00", -25200},
    {"America/Chihuahua", "2026-07-15T17:00:00Z", "2026-07-15 11:00:00", -21600},
    {"America/Ojinaga", "2026-07-15T17:00:00Z", "2026-07-15 12:00:00", -18000},
    // Egypt's summer time again since 2023, Kazakhstan on one zone since 2024, Paraguay on UTC-3 all year
    // since 2024, Greenland's UTC-2 since 2023 with summer time since 2024, Fiji without summer time.
    {"Africa/Cairo", "2026-07-15T10:00:00Z", "2026-07-15 13:00:00", 10800},
    {"Asia/Almaty", "2026-01-15T06:00:00Z", "2026-01-15 11:00:00", 18000},
    {"America/Asuncion", "2026-07-15T15:00:00Z", "2026-07-15 12:00:00", -10800},
    {"America/Nuuk", "2026-01-15T12:00:00Z", "2026-01-15 10:00:00", -7200},
    {"America/Nuuk", "2026-07-15T12:00:00Z", "2026-07-15 11:00:00", -3600},
    {"Pacific/Fiji", "2026-01-15T00:00:00Z", "2026-01-15 12:00:00", 43200},
    // Zones newer than some data: the rules of each date apply, also years back.
    {"America/Coyhaique", "2024-07-15T16:00:00Z", "2024-07-15 12:00:00", -14400},
    {"America/Coyhaique", "2026-07-15T16:00:00Z", "2026-07-15 13:00:00", -10800},
    {"America/Ciudad_Juarez", "2022-11-15T17:00:00Z", "2022-11-15 11:00:00", -21600},
    {"America/Ciudad_Juarez", "2026-07-15T17:00:00Z", "2026-07-15 11:00:00", -21600},
    // Either side of a change to summer time, decades back, odd offsets, the old names kept.
    {"Europe/Berlin", "2024-03-31T00:59:59Z", "2024-03-31 01:59:59", 3600},
    {"Europe/Berlin", "2024-03-31T01:00:00Z", "2024-03-31 03:00:00", 7200},
    {"Europe/Berlin", "1975-07-01T12:00:00Z", "1975-07-01 13:00:00", 3600},
    {"Europe/Kyiv", "2026-07-15T12:00:00Z", "2026-07-15 15:00:00", 10800},
    {"America/Denver", "2026-07-15T12:00:00Z", "2026-07-15 06:00:00", -21600},
    {"America/Punta_Arenas", "2024-07-15T16:00:00Z", "2024-07-15 13:00:00", -10800},
    {"Australia/Lord_Howe", "2026-01-15T12:00:00Z", "2026-01-15 23:00:00", 39600},
    {"Asia/Kolkata", "2026-01-15T12:00:00Z", "2026-01-15 17:30:00", 19800},
    {"Asia/Kathmandu", "2026-01-15T12:00:00Z", "2026-01-15 17:45:00", 20700},
    {"America/St_Johns", "1969-07-21T02:56:00Z", "1969-07-21 00:26:00", -9000},
    {"UTC", "2026-07-15T12:00:00Z", "2026-07-15 12:00:00", 0},
};

TEST(TimeZones, LocalTimesFollowTheSystemsRulesOfTheDate) {
    for (const auto& [zone, utc, local, offset] : kZoneCases) {
        SCOPED_TRACE(fmt::format("{} at {}", zone, utc));
        const Date instant = *parseISO8601(utc);
        const LocalTime clock = localTime(instant, zone);
        EXPECT_EQ(written(clock.clock), local);
        EXPECT_EQ(clock.offsetSeconds, offset);
        // ICU writes the fields, with the same clocks.
        EXPECT_EQ(formatDate(instant, "yyyy-MM-dd HH:mm:ss", "en_US_POSIX", zone), local);
        // And the wall clock reads back as the instant.
        EXPECT_EQ(dateInTimeZone(clock.clock, zone), instant);
    }
}

TEST(TimeZones, TheCurrentZoneServesWhenNoneIsNamed) {
    const Date instant = *parseISO8601("2026-07-15T17:00:00Z");
    const testing::PinnedLocale pinned("en_US", "America/Mexico_City");
    EXPECT_EQ(written(localTime(instant).clock), "2026-07-15 11:00:00");
    EXPECT_EQ(localizedDate(instant, DateStyle::omitted, TimeStyle::shortened), "11:00\u202fAM");
    EXPECT_EQ(dateInTimeZone({2026, 7, 15, 11, 0, 0}), instant);
}

TEST(TimeZones, ClocksAreCutToTheSecondAndRefuseDatesWithoutOne) {
    struct Case {
        double seconds;
        const char* local;
    };
    const Case cases[] = {
        {1784134800.75, "2026-07-15 17:00:00"},
        {-0.5, "1969-12-31 23:59:59"},
        {-62135596800, "0001-01-01 00:00:00"},
    };
    for (const auto& [seconds, local] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(written(localTime(Date{seconds}, "UTC").clock), local);
    }
    EXPECT_THROW(localTime(Date{NAN}, "UTC"), DataError);
    EXPECT_THROW(localTime(Date{INFINITY}, "Europe/Berlin"), DataError);
    EXPECT_THROW(localTime(Date{1e300}, "Europe/Berlin"), DataError);
    // Texts of dates beyond any rules are still written, in UTC.
    EXPECT_FALSE(formatDate(Date{1e300}, "yyyy", "en_US_POSIX", "Europe/Berlin").empty());
}

TEST(TimeZones, OnlyNamesOfTheDataAreZones) {
    struct Case {
        const char* name;
        bool known;
    };
    const Case cases[] = {
        {"America/Coyhaique", true},
        {"America/Ciudad_Juarez", true},
        {"America/Argentina/Buenos_Aires", true},
        {"Etc/GMT+5", true},
        {"Mars/Olympus_Mons", false},
        {"", false},
        {"localtime", false},
        {"/usr/share/zoneinfo/Europe/Berlin", false},
        {"../zoneinfo/Europe/Berlin", false},
        {"Europe/../Europe/Berlin", false},
        {"Europe//Berlin", false},
        {"Europe/Berlin/", false},
        {"Fixed/UTC+01:00:00", false},
        {"Europe/Berlin\n", false},
    };
    for (const auto& [name, known] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(isKnownTimeZone(name), known);
        if (!known && *name != '\0') {
            EXPECT_EQ(dateInTimeZone({2023, 7, 14, 9, 30, 0}, name), std::nullopt);
            EXPECT_EQ(localTime(*parseISO8601("2023-07-14T09:30:00Z"), name).offsetSeconds, 0);
        }
    }
    // A zone the data knows can be the current one, whether or not ICU knows it.
    const testing::PinnedLocale pinned("en_US", "America/Coyhaique");
    EXPECT_EQ(currentTimeZone(), "America/Coyhaique");
}

// The system here knows every name, so the stand-ins are checked against its own rules: each keeps the clocks
// of its zone over the span it serves.
TEST(TimeZones, StandInsKeepTheClocksOfTheirZones) {
    const double first = *parseISO8601("1970-01-01T00:00:00Z") - Date{};
    const double last = *parseISO8601("2040-01-01T00:00:00Z") - Date{};
    std::set<std::string_view> served;
    double from = first;
    std::string_view previous;
    for (const auto& standIn : detail::zoneStandIns()) {
        if (standIn.zone != previous) from = first;
        previous = standIn.zone;
        ASSERT_TRUE(isKnownTimeZone(standIn.zone)) << standIn.zone;
        ASSERT_TRUE(isKnownTimeZone(standIn.standIn)) << standIn.standIn;
        std::size_t differing = 0;
        for (double at = from; at < std::min(standIn.until, last); at += 6 * 3600) {
            if (localTime(Date{at}, standIn.zone) != localTime(Date{at}, standIn.standIn)) ++differing;
        }
        EXPECT_EQ(differing, 0u) << standIn.zone << " as " << standIn.standIn;
        from = standIn.until;
        served.insert(standIn.zone);
    }
    EXPECT_TRUE(served.contains("America/Coyhaique"));
    EXPECT_TRUE(served.contains("America/Ciudad_Juarez"));
}

TEST(TimeZones, ASystemWithoutAZoneTakesTheStandInOfTheDate) {
    const std::set<std::string_view> older{"America/Coyhaique", "America/Ciudad_Juarez", "Europe/Kyiv"};
    const auto olderKnows = [&](std::string_view name) { return !older.contains(name) && isKnownTimeZone(name); };
    struct Case {
        const char* zone;
        const char* utc;
        std::optional<std::string> rules;
    };
    const Case cases[] = {
        {"America/Coyhaique", "2024-07-15T16:00:00Z", "America/Santiago"},
        {"America/Coyhaique", "2025-04-06T02:59:59Z", "America/Santiago"},
        {"America/Coyhaique", "2025-04-06T03:00:00Z", "America/Punta_Arenas"},
        {"America/Ciudad_Juarez", "2022-11-15T17:00:00Z", "America/Ojinaga"},
        {"America/Ciudad_Juarez", "2026-07-15T17:00:00Z", "America/Denver"},
        {"Europe/Kyiv", "2026-07-15T12:00:00Z", "Europe/Kiev"},
        {"Europe/Berlin", "2026-07-15T12:00:00Z", "Europe/Berlin"},
        {"America/Denver", "2022-11-15T17:00:00Z", "America/Denver"},
        {"Mars/Olympus_Mons", "2026-07-15T12:00:00Z", std::nullopt},
    };
    for (const auto& [zone, utc, rules] : cases) {
        SCOPED_TRACE(fmt::format("{} at {}", zone, utc));
        const Date instant = *parseISO8601(utc);
        const auto chosen = detail::zoneForRules(zone, instant, olderKnows);
        EXPECT_EQ(chosen, rules);
        if (chosen) {
            EXPECT_EQ(localTime(instant, *chosen), localTime(instant, zone));
        }
    }
    // A stand-in the system does not know either serves nothing.
    EXPECT_EQ(detail::zoneForRules("America/Coyhaique", Date{}, [](std::string_view) { return false; }), std::nullopt);
}

// The C library's clocks for the TZ in force.
LocalTime clibraryTime(std::int64_t seconds) {
    const std::time_t instant = seconds;
    std::tm fields{};
    ::localtime_r(&instant, &fields);
    return {LocalDateTime{fields.tm_year + 1900LL, static_cast<unsigned>(fields.tm_mon + 1),
                          static_cast<unsigned>(fields.tm_mday), static_cast<unsigned>(fields.tm_hour),
                          static_cast<unsigned>(fields.tm_min), static_cast<unsigned>(fields.tm_sec)},
            static_cast<int>(fields.tm_gmtoff)};
}

// A rule in TZ gave UTC, the C library's clocks are the oracle: sampled every half hour over two years and a
// year long past, and each change the C library makes found to the second and checked on both sides.
TEST(TimeZones, ARuleWrittenInTZGivesTheClocksOfTheCLibrary) {
    const char* rules[] = {
        "JST-9",
        "<+03>-3",
        "<+0545>-5:45",
        "CET-1CEST,M3.5.0,M10.5.0/3",
        "EST5EDT4,M3.2.0/2:00:00,M11.1.0",
        "AEST-10AEDT,M10.1.0,M4.1.0/3",        // summer over the new year
        "IST-1GMT0,M10.5.0,M3.5.0/1",          // Ireland's: winter is the "summer" time, an hour behind
        "<-02>2<-01>,M3.5.0/-1,M10.5.0/0",     // changes before midnight
        "<+0330>-3:30<+0430>,J79/24,J263/24",  // days without 29 February, at the end of the day
        "XXX3YYY,59,305/1:30",                 // days counted from 0 with 29 February
        "ABC3DEF2:30,M3.5.0/-2:30,M10.5.0/26:15:05",
        "FOO+25BAR-25:99,M1.5.6/167,M12.1.0/-167",  // offsets cut to 24:59:59, changes a week off their day
        "ABC3DEF,M3.5.0,M10.5.7",                   // a weekday past Saturday: the rule stops there, at midnight
        "ABC3DEF,M3.5.0,M10.5.0/",                  // a time broken off: the change at midnight
        "JST-9x",                                   // no summer name: summer time at UTC for a moment at the new year
    };
    const std::int64_t spans[][2] = {{1735689600, 1798761600}, {31536000, 63072000}};  // 2025–2026, 1971
    for (const char* rule : rules) {
        SCOPED_TRACE(rule);
        const testing::EnvironmentZone tz(rule);
        std::size_t changes = 0;
        const auto check = [&](std::int64_t seconds) {
            const LocalTime expected = clibraryTime(seconds);
            const LocalTime local = localTime(Date{static_cast<double>(seconds)}, rule);
            if (local == expected) return true;
            ADD_FAILURE() << seconds << ": " << written(local.clock) << " at " << local.offsetSeconds << ", not "
                          << written(expected.clock) << " at " << expected.offsetSeconds;
            return false;
        };
        for (const auto& [from, to] : spans) {
            for (std::int64_t at = from; at < to; at += 1800) {
                if (!check(at)) break;
                if (clibraryTime(at).offsetSeconds == clibraryTime(at + 1800).offsetSeconds) continue;
                std::int64_t before = at;
                std::int64_t after = at + 1800;
                while (after - before > 1) {
                    const std::int64_t middle = before + (after - before) / 2;
                    (clibraryTime(middle).offsetSeconds == clibraryTime(before).offsetSeconds ? before : after) =
                        middle;
                }
                if (!check(before) || !check(after)) break;
                ++changes;
                // The clocks either side of a change read back as their instant, also where they are shown
                // twice: the occurrence is the one at their offset.
                for (const std::int64_t side : {before, after}) {
                    const LocalTime local = localTime(Date{static_cast<double>(side)}, rule);
                    EXPECT_EQ(dateInTimeZone(local.clock, rule, local.offsetSeconds), Date{static_cast<double>(side)});
                }
            }
        }
        if (std::string_view(rule).find(',') != std::string_view::npos) {
            EXPECT_GT(changes, 0u);
        }
    }
}

// A path outside the data, or a word that writes no rule, is passed over as before, and the zone comes from
// the computer's settings.
TEST(TimeZones, TheComputersZoneIsTheRuleTZWritesWhenItNamesNoZone) {
    std::string settings;
    {
        const testing::EnvironmentZone unset(nullptr);
        settings = detail::systemTimeZone();
    }
    const struct {
        const char* tz;
        std::string zone;
    } rows[] = {
        {"JST-9", "JST-9"},
        {":<+03>-3", "<+03>-3"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "CET-1CEST,M3.5.0,M10.5.0/3"},
        {"Asia/Tokyo", "Asia/Tokyo"},
        {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
        {"EST5EDT", "EST5EDT"},  // a file of the data as well as a rule: the file, as the C library takes it
        {"", "UTC"},
        {"/etc/passwd", settings},
        {"../../etc/passwd", settings},
        {"Mars/Olympus_Mons", settings},
        {"JST", settings},
    };
    for (const auto& [tz, zone] : rows) {
        SCOPED_TRACE(tz);
        const testing::EnvironmentZone set(tz);
        EXPECT_EQ(detail::systemTimeZone(), zone);
    }

    // The current zone, as the computer's, is read by every local time the program writes.
    const testing::EnvironmentZone rule("<+03>-3");
    const testing::PinnedLocale pinned("en_US", detail::systemTimeZone());
    EXPECT_EQ(currentTimeZone(), "<+03>-3");
    const Date instant = *parseISO8601("2026-07-15T17:00:00Z");
    EXPECT_EQ(written(localTime(instant).clock), "2026-07-15 20:00:00");
    EXPECT_EQ(formatDate(instant, "yyyy-MM-dd HH:mm", "en_US_POSIX"), "2026-07-15 20:00");
    EXPECT_EQ(dateInTimeZone({2026, 7, 15, 20, 0, 0}), instant);
}

}  // namespace
}  // namespace quarrow::base
