/*
 * Checks the text a FactFormatter makes of distances, speeds, heights, temperatures, durations,
 * dates and times. Each test is a table of inputs and expected strings: the first formats its
 * texts while the table is filled, the other two call the formatter in the loop. Values go in as
 * metres, metres per second, degrees Celsius and seconds, and the formatter's own units, locale
 * and zone decide the words.
 */
#include "QuarrowKit/Publish/FactFormatter.h"

#include "Support/PinnedLocale.h"

#include <gtest/gtest.h>

#include <functional>

namespace quarrow {
namespace {

// The locale and zone are named outright, so the expected strings do not hang on the settings of
// the machine that runs the tests.
const FactFormatter kImperial{PublishUnits::imperial, "en_US", "UTC"};
const FactFormatter kMetric{PublishUnits::metric, "en_US", "UTC"};
const FactFormatter kBoth{PublishUnits::both, "en_US", "UTC"};

TEST(FactFormatter, WritesUnitsOfEachSystem) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Conversion comes before rounding: 10 m/s is 22.37 mph and gives 22, and -3 m is -9.84 ft and
    // gives -10. With both systems the imperial value leads and the metric one follows in
    // brackets.
    const Case cases[] = {
        {kImperial.distance(1609.344), "1.0 mi"},
        {kImperial.distance(160934.4), "100 mi"},  // no decimal from 100 on
        {kMetric.distance(99960), "100.0 km"},     // 99.96 is below 100, so one decimal
        {kMetric.distance(1234567), "1,235 km"},
        {kBoth.distance(16093.44), "10.0 mi (16.1 km)"},
        {kBoth.distance(150000), "93.2 mi (150 km)"},  // each unit decides its own decimals
        {kImperial.speed(10), "22 mph"},
        {kMetric.speed(10), "36 km/h"},
        {kBoth.speed(10), "22 mph (36 km/h)"},
        {kImperial.height(100), "328 ft"},
        {kMetric.height(100), "100 m"},
        {kImperial.height(-3), "-10 ft"},
        {kBoth.height(2000), "6,562 ft (2,000 m)"},
        {kImperial.temperature(20), "68 \u00b0F"},
        {kMetric.temperature(20), "20 \u00b0C"},
        {kBoth.temperature(-40), "-40 \u00b0F (-40 \u00b0C)"},
        {FactFormatter{PublishUnits::metric, "de_DE", "UTC"}.distance(12345), "12,3 km"},
        {FactFormatter{PublishUnits::metric, "de_DE", "UTC"}.height(2345), "2.345 m"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(FactFormatter, WritesDurationsInTheirLargestUnits) {
    struct Case {
        double seconds;
        const char* text;
    };
    // From a minute on, the value is rounded to whole minutes before it is split into hours. So 89
    // s (1.48 min) gives 1 min and 90 s gives 2, while 3570 s (59.5 min) becomes 60 and carries
    // over to 1 h. A zero minute part is dropped, and hours run past 24 instead of turning into
    // days.
    const Case cases[] = {
        {0.4, "0 s"},         {59.4, "59 s"},   {59.5, "1 min"},         {89, "1 min"}, {90, "2 min"},
        {3540, "59 min"},     {3569, "59 min"}, {3570, "1 h"},           {3599, "1 h"}, {5400, "1 h 30 min"},
        {9000, "2 h 30 min"}, {90000, "25 h"},  {100000, "27 h 47 min"},
    };
    for (const auto& [seconds, text] : cases) {
        // Durations use plain digits whatever the locale.
        const FactFormatter german{PublishUnits::metric, "de_DE", "UTC"};
        EXPECT_EQ(german.duration(seconds), text) << seconds;
    }
}

TEST(FactFormatter, WritesDatesAndTimesWithOrdinarySpaces) {
    const testing::PinnedLocale pinned("en_US", "America/Denver");
    // One instant serves every case, so the zone alone moves the day: 14:30 UTC is already 2:30 on
    // 2 June in Auckland, twelve hours ahead. The last case takes its zone from the pinned one,
    // where it is 8:30.
    const auto start = *base::parseISO8601("2024-06-01T14:30:00Z");
    struct Case {
        FactFormatter formatter;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {{PublishUnits::imperial, "en_US", "America/Los_Angeles"}, "Jun 1, 2024", "7:30 AM"},
        {{PublishUnits::imperial, "en_US", "Pacific/Auckland"}, "Jun 2, 2024", "2:30 AM"},
        {{PublishUnits::metric, "de_DE", "Europe/Berlin"}, "01.06.2024", "16:30"},
        {{PublishUnits::metric, "fr_FR", "Europe/Paris"}, "1 juin 2024", "16:30"},
        {{PublishUnits::metric, "", ""}, "Jun 1, 2024", "8:30 AM"},  // the current locale and zone
    };
    for (const auto& [formatter, date, time] : cases) {
        SCOPED_TRACE(formatter.locale + " " + formatter.timeZone);
        EXPECT_EQ(formatter.date(start), date);
        EXPECT_EQ(formatter.time(start), time);
    }
}

}  // namespace
}  // namespace quarrow
