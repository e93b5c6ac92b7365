/*
 * Checks how a Date, held as seconds since 1970 in a double, is converted to and from ISO 8601
 * text, EXIF fields, wall-clock times in a zone and localized text. Unreadable text and unknown
 * zones come back as an empty optional, whereas a date that cannot be written throws DataError.
 * Many expected instants are compared through formatISO8601, so a change to it also shows in the
 * zone and offset tests. Localized results depend on the current locale and zone, which a
 * PinnedLocale fixes for its scope.
 */
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/DateWithSeconds.h"

#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/LocaleSettings.h"
#include "Support/PinnedLocale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

namespace quarrow::base {
namespace {

TEST(Date, WritesWholeSecondsInUtc) {
    struct Case {
        double seconds;
        int digits;
        const char* text;
    };
    // Times before 1970 round down, not toward zero: -0.5 belongs to the second that starts at -1
    // and so reads 23:59:59. With three digits .9996 becomes 1.000, which has to move the seconds
    // from 00 to 01.
    const Case cases[] = {
        {0, 0, "1970-01-01T00:00:00Z"},
        {1714552200.999, 0, "2024-05-01T08:30:00Z"},  // cut, never rounded up to the next second
        {-1, 0, "1969-12-31T23:59:59Z"},
        {-0.5, 0, "1969-12-31T23:59:59Z"},
        {951782400, 0, "2000-02-29T00:00:00Z"},
        {1714552200.1234, 3, "2024-05-01T08:30:00.123Z"},
        {1714552200.9996, 3, "2024-05-01T08:30:01.000Z"},  // the rounded fraction carries
        {253402300799, 0, "9999-12-31T23:59:59Z"},
        {-62167219200, 0, "0000-01-01T00:00:00Z"},
    };
    for (const auto& [seconds, digits, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(formatISO8601(Date{seconds}, digits), text);
    }
}

TEST(Date, RefusesToWriteDatesOutsideFourDigitYears) {
    // The two finite values near the limits lie one second past the end of year 9999 and one
    // second before year 0, where the year would no longer fit four digits.
    for (const double seconds :
         {std::nan(""), double(INFINITY), double(-INFINITY), 253402300800.0, -62167219201.0, 1e300}) {
        EXPECT_THROW(formatISO8601(Date{seconds}), DataError) << seconds;
    }
}

TEST(Date, ReadsInternetDateTimes) {
    struct Case {
        const char* text;
        Fraction fraction;
        std::optional<double> seconds;
    };
    // The offset is subtracted to reach UTC: 10:30 at +02:00 and 03:00 at -0530 are both 08:30Z.
    // Fraction::allowed makes the fraction optional, but a point must still be followed by digits.
    const Case cases[] = {
        {"2024-05-01T08:30:00Z", Fraction::refused, 1714552200},
        {"2024-05-01t08:30:00z", Fraction::refused, 1714552200},
        {"2024-05-01T10:30:00+02:00", Fraction::refused, 1714552200},
        {"2024-05-01T03:00:00-0530", Fraction::refused, 1714552200},
        {"2024-05-01T08:30:00.25Z", Fraction::allowed, 1714552200.25},
        {"2024-05-01T08:30:00Z", Fraction::allowed, 1714552200},
        {"2024-02-29T00:00:00Z", Fraction::refused, 1709164800},
        {"2024-05-01T08:30:00.25Z", Fraction::refused, std::nullopt},
        {"2024-05-01T08:30:00.Z", Fraction::allowed, std::nullopt},
        {"2024-05-01T08:30:00", Fraction::refused, std::nullopt},
        {"2024-05-01 08:30:00Z", Fraction::refused, std::nullopt},
        {"2024-5-01T08:30:00Z", Fraction::refused, std::nullopt},
        {"2023-02-29T00:00:00Z", Fraction::refused, std::nullopt},
        {"2024-13-01T00:00:00Z", Fraction::refused, std::nullopt},
        {"2024-05-01T24:00:00Z", Fraction::refused, std::nullopt},
        {"2024-05-01T08:60:00Z", Fraction::refused, std::nullopt},
        {"2024-05-01T08:30:00+25:00", Fraction::refused, std::nullopt},
        {"2024-05-01T08:30:00Zjunk", Fraction::refused, std::nullopt},
        {"", Fraction::allowed, std::nullopt},
    };
    for (const auto& [text, fraction, seconds] : cases) {
        SCOPED_TRACE(text);
        const auto date = parseISO8601(text, fraction);
        // ASSERT stops the test on a mismatch, so the expected value is dereferenced below only
        // when it exists.
        ASSERT_EQ(date.has_value(), seconds.has_value());
        if (date) {
            EXPECT_DOUBLE_EQ(date->secondsSince1970, *seconds);
        }
    }
}

TEST(Date, WholeSecondTextsRoundTripOverFourCenturies) {
    // The fixed seed keeps a failure repeatable. The bounds are the first second of year 0 and the
    // last of year 9999, and whole seconds in that range are exact in a double, so the dates can
    // be compared for equality.
    std::mt19937_64 random(7);
    std::uniform_int_distribution<long long> seconds(-62167219200, 253402300799);
    for (int i = 0; i < 2000; ++i) {
        const Date date{static_cast<double>(seconds(random))};
        const auto text = formatISO8601(date);
        ASSERT_EQ(parseISO8601(text), date) << text;
    }
}

TEST(Date, ConvertsFromAndToTheReferenceDate) {
    EXPECT_EQ(formatISO8601(Date::fromReferenceSeconds(0)), "2001-01-01T00:00:00Z");
    // 978307200 is 2001-01-01T00:00:00Z in seconds since 1970, the zero point of the reference
    // scale.
    EXPECT_DOUBLE_EQ(Date{1714552200}.referenceSeconds(), 1714552200 - 978307200);
}

TEST(Date, ReadsEXIFDateTimesAndOffsets) {
    EXPECT_EQ(parseEXIFDateTime("2023:07:14 09:30:00"), (LocalDateTime{2023, 7, 14, 9, 30, 0}));
    // The row of blanks has its colons in the right places, so it is refused for its missing
    // digits and not for its layout.
    for (const char* text : {"2023:07:14 09:30", "2023-07-14 09:30:00", "2023:07:14T09:30:00", "2023:02:29 09:30:00",
                             "2023:07:14 24:00:00", "2023:07:14 09:30:00 ", "    :  :     :  :  ", ""}) {
        EXPECT_EQ(parseEXIFDateTime(text), std::nullopt) << text;
    }
    // Offsets are seconds east of UTC: 2 * 3600 is 7200, and -(5 * 3600 + 30 * 60) is -19800.
    EXPECT_EQ(parseUTCOffset("+02:00"), 7200);
    EXPECT_EQ(parseUTCOffset("-0530"), -19800);
    for (const char* text : {"Z", "+2:00", "+02:00:00", "02:00", "+24:00", ""}) {
        EXPECT_EQ(parseUTCOffset(text), std::nullopt) << text;
    }
    EXPECT_EQ(formatISO8601(dateAtOffset({2023, 7, 14, 9, 30, 0}, 7200)), "2023-07-14T07:30:00Z");
}

TEST(Date, PlacesWallClockTimesAtAnOffsetAcrossTheCalendar) {
    struct Case {
        LocalDateTime time;
        int offset;
        double seconds;
    };
    // In the third row 00:30 is 1800 seconds into 1970, and taking off the offset of 3600 leaves
    // -1800. Year -1 is accepted here, although formatISO8601 could not write the result.
    const Case cases[] = {
        {{1970, 1, 1, 0, 0, 0}, 0, 0},
        {{1969, 12, 31, 23, 59, 59}, 0, -1},
        {{1970, 1, 1, 0, 30, 0}, 3600, -1800},  // an offset that moves the instant before 1970
        {{2000, 2, 29, 12, 0, 0}, -19800, 951845400},
        {{2100, 3, 1, 0, 0, 0}, 0, 4107542400},  // 2100 is no leap year
        {{0, 1, 1, 0, 0, 0}, 0, -62167219200},
        {{-1, 12, 31, 0, 0, 0}, 0, -62167305600},
        {{9999, 12, 31, 23, 59, 59}, 0, 253402300799},
    };
    for (const auto& [time, offset, seconds] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(dateAtOffset(time, offset).secondsSince1970, seconds);
    }
    // A year far outside the calendar range throws, and the message must name it.
    EXPECT_THAT(
        [] {
            dateAtOffset({40000, 1, 1, 0, 0, 0}, 0);
        },
        ::testing::ThrowsMessage<DataError>(::testing::HasSubstr("year 40000")));
}

TEST(Date, ReadsWallClockTimesInATimeZone) {
    struct Case {
        LocalDateTime time;
        const char* zone;
        // Seconds east of UTC, used to choose between the two instants of a repeated hour.
        std::optional<int> repeatedOffset;
        const char* expected;
    };
    // The sign in such a rule is reversed: CET-1 is one hour ahead of UTC, and JST-9 below is nine
    // hours ahead.
    constexpr const char* kRule = "CET-1CEST,M3.5.0,M10.5.0/3";  // Berlin's, as TZ writes it
    // For the skipped 02:30, subtracting the winter offset of 3600 gives 01:30Z, which Berlin
    // clocks show as 03:30. The repeated 02:30 is 00:30Z at 7200 and 01:30Z at 3600; an offset of
    // 0 matches neither, so the later one is used.
    const Case cases[] = {
        {{2023, 7, 14, 9, 30, 0}, "Europe/Berlin", {}, "2023-07-14T07:30:00Z"},
        {{2023, 1, 14, 9, 30, 0}, "Europe/Berlin", {}, "2023-01-14T08:30:00Z"},
        {{2023, 7, 14, 9, 30, 0}, "America/Denver", {}, "2023-07-14T15:30:00Z"},
        {{2023, 7, 14, 9, 30, 0}, "UTC", {}, "2023-07-14T09:30:00Z"},
        {{2023, 7, 14, 9, 30, 0}, "JST-9", {}, "2023-07-14T00:30:00Z"},
        {{2023, 7, 14, 9, 30, 0}, kRule, {}, "2023-07-14T07:30:00Z"},
        // Skipped by the change to summer time: read with the winter offset, whatever offset is asked for.
        {{2023, 3, 26, 2, 30, 0}, "Europe/Berlin", {}, "2023-03-26T01:30:00Z"},
        {{2023, 3, 26, 2, 30, 0}, "Europe/Berlin", 7200, "2023-03-26T01:30:00Z"},
        {{2023, 3, 26, 2, 30, 0}, kRule, {}, "2023-03-26T01:30:00Z"},
        // Repeated by the change back: the later occurrence, or the one at the offset asked for.
        {{2023, 10, 29, 2, 30, 0}, "Europe/Berlin", {}, "2023-10-29T01:30:00Z"},
        {{2023, 10, 29, 2, 30, 0}, "Europe/Berlin", 7200, "2023-10-29T00:30:00Z"},
        {{2023, 10, 29, 2, 30, 0}, "Europe/Berlin", 3600, "2023-10-29T01:30:00Z"},
        {{2023, 10, 29, 2, 30, 0}, "Europe/Berlin", 0, "2023-10-29T01:30:00Z"},
        {{2023, 10, 29, 2, 30, 0}, kRule, {}, "2023-10-29T01:30:00Z"},
        {{2023, 10, 29, 2, 30, 0}, kRule, 7200, "2023-10-29T00:30:00Z"},
        // Shown once: the offset asked for changes nothing.
        {{2023, 7, 14, 9, 30, 0}, "Europe/Berlin", 3600, "2023-07-14T07:30:00Z"},
    };
    for (const auto& [time, zone, repeatedOffset, expected] : cases) {
        // The -1 in the trace marks a row that asks for no offset.
        SCOPED_TRACE(::testing::Message() << zone << " at " << repeatedOffset.value_or(-1));
        const auto date = dateInTimeZone(time, zone, repeatedOffset);
        ASSERT_TRUE(date);
        EXPECT_EQ(formatISO8601(*date), expected);
    }
    EXPECT_EQ(dateInTimeZone({2023, 7, 14, 9, 30, 0}, "Mars/Olympus"), std::nullopt);
    // Without a zone the result depends on the machine's settings, so only its presence is
    // checked.
    EXPECT_TRUE(dateInTimeZone({2023, 7, 14, 9, 30, 0}));
}

TEST(Date, WritesLocalizedTextsInTheGivenZone) {
    // The row with empty locale and zone, and the formatDate call without a zone, need this pin to
    // give the same text on every machine.
    const testing::PinnedLocale pinned("en_US", "America/Denver");
    const Date date = *parseISO8601("2024-06-01T14:30:00Z");
    struct Case {
        DateStyle date;
        TimeStyle time;
        const char* locale;
        const char* zone;
        const char* text;
    };
    // The instant is 14:30Z: 16:30 in Berlin and 08:30 in Denver, but already 04:30 on 2 June in
    // Kiritimati, 14 hours ahead. The unknown zone yields 2:30 PM, the UTC time, instead of an
    // error. English times have a narrow no-break space, U+202F, before AM or PM.
    const Case cases[] = {
        {DateStyle::abbreviated, TimeStyle::omitted, "en_US", "Europe/Berlin", "Jun 1, 2024"},
        {DateStyle::omitted, TimeStyle::shortened, "en_US", "Europe/Berlin", "4:30\u202fPM"},
        {DateStyle::omitted, TimeStyle::shortened, "de_DE", "Europe/Berlin", "16:30"},
        {DateStyle::abbreviated, TimeStyle::omitted, "de_DE", "Pacific/Kiritimati", "02.06.2024"},
        {DateStyle::omitted, TimeStyle::shortened, "", "", "8:30\u202fAM"},  // the pinned ones
        {DateStyle::omitted, TimeStyle::shortened, "en_US", "Nowhere/Special", "2:30\u202fPM"},
        {DateStyle::omitted, TimeStyle::omitted, "en_US", "", ""},
    };
    for (const auto& [dateStyle, timeStyle, locale, zone, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(localizedDate(date, dateStyle, timeStyle, locale, zone), text);
    }
    EXPECT_EQ(formatDate(date, "yyyy-MM-dd HH:mm", "en_US_POSIX"), "2024-06-01 08:30");
    // Tokyo is nine hours ahead, so its clock shows 23:30, still 1 June.
    EXPECT_EQ(formatDate(date, "yyyy-MM-dd", "en_US_POSIX", "Asia/Tokyo"), "2024-06-01");
    EXPECT_THROW(localizedDate(Date{NAN}, DateStyle::abbreviated, TimeStyle::omitted), DataError);
}

TEST(Date, WritesTheTimeToTheSecondWhereSecondsMatter) {
    // Without Fraction::allowed the parse would return nothing to dereference. The .75 is then cut
    // from the text, which shows 15 seconds.
    const Date date = *parseISO8601("2024-06-01T14:30:15.75Z", Fraction::allowed);
    EXPECT_EQ(localizedDateWithSeconds(date, "en_US", "Europe/Berlin"), "Jun 1, 2024, 4:30:15\u202fPM");
    EXPECT_EQ(localizedDateWithSeconds(date, "de_DE", "UTC"), "01.06.2024, 14:30:15");
    EXPECT_THROW(localizedDateWithSeconds(Date{NAN}), DataError);
}

TEST(Date, LocalizedTextsFollowTheCurrentLocaleAndZoneFromCallToCall) {
    // Formats are kept between calls: a change of the current locale or zone must still show at once.
    const Date date = *parseISO8601("2024-06-01T14:30:00Z");
    {
        // Each pin lives in its own block, so the first has ended before the second begins.
        const testing::PinnedLocale pinned("en_US", "America/Denver");
        EXPECT_EQ(localizedDate(date, DateStyle::omitted, TimeStyle::shortened), "8:30\u202fAM");
    }
    {
        const testing::PinnedLocale pinned("de_DE", "Europe/Berlin");
        EXPECT_EQ(localizedDate(date, DateStyle::omitted, TimeStyle::shortened), "16:30");
        // An explicit locale between two default calls must neither receive the German format nor
        // leave the English one behind for the next call.
        EXPECT_EQ(localizedDate(date, DateStyle::omitted, TimeStyle::shortened, "en_US"), "4:30\u202fPM");
        EXPECT_EQ(localizedDate(date, DateStyle::omitted, TimeStyle::shortened), "16:30");
    }
}

TEST(Date, PinsAndKnowsTimeZones) {
    {
        // The current locale and zone must report exactly the names that were pinned.
        const testing::PinnedLocale pinned("de_DE", "Europe/Berlin");
        EXPECT_EQ(currentLocale(), "de_DE");
        EXPECT_EQ(currentTimeZone(), "Europe/Berlin");
    }
    EXPECT_TRUE(isKnownTimeZone("America/Los_Angeles"));
    EXPECT_TRUE(isKnownTimeZone("UTC"));
    EXPECT_FALSE(isKnownTimeZone("Mars/Olympus_Mons"));
    // An empty name is not a known zone, even though localizedDate accepts one to mean the current
    // zone.
    EXPECT_FALSE(isKnownTimeZone(""));
}

}  // namespace
}  // namespace quarrow::base
