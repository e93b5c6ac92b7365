/*
 * Pins down how an alignment between an activity and a video reads as text, when it asks the user
 * for a check, and how it is stored as JSON. The first three tests run plain values through one
 * method each and compare the result with an exact text or flag, so a changed limit or rounding
 * shows up as a failing row. The last test goes both ways through the JSON form, from text to
 * value and back. No test depends on another.
 */
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Activity/ActivityAlignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow {
namespace {

using Method = ActivityAlignment::Method;

TEST(ActivityAlignment, DurationTexts) {
    struct Case {
        double seconds;
        bool withSign;
        const char* text;
    };
    // Below 90 s the text has tenths, from there on it is clock-like, and from 86400 s days are
    // split off: 183600 is 2 × 86400 + 10800, so 2 d 3:00:00. The sign comes from the unrounded
    // value, which is why -0.04 keeps its minus although its digits are zero. The minus is U+2212,
    // not a hyphen.
    const Case cases[] = {
        {12.34, true, "+12.3 s"},       {-4, true, "\u22124.0 s"},
        {0.5, false, "0.5 s"},          {0, true, "+0.0 s"},
        {-0.04, true, "\u22120.0 s"},   {89.96, false, "90.0 s"},  // the 90 s test is on the unrounded value
        {-89.96, false, "90.0 s"},      {90, true, "+1:30"},
        {100, true, "+1:40"},           {-3725, true, "\u22121:02:05"},
        {183600, true, "+2 d 3:00:00"}, {86400, false, "1 d 0:00"},
        {86399, false, "23:59:59"},     {std::numeric_limits<double>::quiet_NaN(), false, "0:00"},
    };
    for (const auto& [seconds, withSign, text] : cases) {
        EXPECT_EQ(ActivityAlignment::duration(seconds, withSign), text) << seconds;
    }
    // Infinite and enormous offsets still give a text, without undefined conversions.
    EXPECT_FALSE(ActivityAlignment::duration(std::numeric_limits<double>::infinity(), true).empty());
    EXPECT_FALSE(ActivityAlignment::duration(-1e300, true).empty());
}

TEST(ActivityAlignment, SummariesAndWhenToAskForACheck) {
    struct Case {
        Method method;
        std::optional<double> score;
        std::optional<double> margin;
        bool needsCheck;
        const char* summary;
    };
    // The rows sit on the limits: a score of 0.5 and a margin of 0.1 still pass, while 0.49 or
    // 0.05 ask for a check. A missing score or margin doesn't count against a match. The camera
    // clock asks even at 0.99, and an offset set by hand doesn't even at 0.1.
    const Case cases[] = {
        {Method::matched, 0.8, 0.05, true, "Matched"},
        {Method::matched, 0.8, std::nullopt, false, "Matched"},
        {Method::matched, 0.49, 0.5, true, "Matched"},
        {Method::matched, 0.5, 0.1, false, "Matched"},
        {Method::gpsClock, std::nullopt, std::nullopt, false, "GPS clock"},
        {Method::gpsClock, 0.2, std::nullopt, true, "GPS clock"},
        {Method::cameraClock, 0.99, 1.0, true, "Camera clock"},
        {Method::manual, 0.1, 0.0, false, "Set by hand"},
    };
    for (const auto& c : cases) {
        const ActivityAlignment alignment{0, c.method, c.score, std::nullopt, c.margin};
        EXPECT_EQ(alignment.needsCheck(), c.needsCheck) << c.summary << " " << c.score.value_or(-9);
        EXPECT_EQ(alignment.summary(), c.summary);
    }
}

TEST(ActivityAlignment, ClockDifference) {
    const auto difference = [](double offset, std::optional<double> clock) {
        return ActivityAlignment{offset, Method::matched, std::nullopt, clock, std::nullopt}.clockDifference();
    };
    // The difference is offset minus clock, and it is dropped when it would round to zero tenths:
    // 0.049 gives nothing, 0.06 gives +0.1 s.
    EXPECT_EQ(difference(10.049, 10), std::nullopt);
    EXPECT_EQ(difference(0.06, 0), "+0.1 s");
    EXPECT_EQ(difference(-120, 0), "\u22122:00");
    EXPECT_EQ(difference(30, 30.05), "\u22120.1 s");
    EXPECT_EQ(difference(500, std::nullopt), std::nullopt);
}

TEST(ActivityAlignment, StoredForm) {
    const auto minimal = ActivityAlignment::fromJson(base::parseJson(R"({"offset": 12.5, "method": "matched"})"));
    EXPECT_EQ(minimal, (ActivityAlignment{12.5, Method::matched, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(base::writeJson(minimal.toJson(), base::Layout::compact, base::Slashes::escaped),
              R"({"method":"matched","offset":12.5})");

    const ActivityAlignment full{-3.25, Method::gpsClock, 0.75, -3.0, 0.2};
    const auto text = base::writeJson(full.toJson(), base::Layout::compact, base::Slashes::escaped);
    EXPECT_EQ(text, R"({"clockOffset":-3.0,"margin":0.2,"method":"gpsClock","offset":-3.25,"score":0.75})");
    EXPECT_EQ(ActivityAlignment::fromJson(base::parseJson(text)), full);
    // Unknown keys are ignored and nothing is clamped.
    EXPECT_EQ(
        ActivityAlignment::fromJson(base::parseJson(R"({"offset": 1e7, "method": "manual", "score": 3, "note": "x"})")),
        (ActivityAlignment{1e7, Method::manual, 3.0, std::nullopt, std::nullopt}));

    // A required key that is missing, an unknown method and a value of the wrong type all throw.
    // That holds for the optional score too: a text there is an error, not an absent score.
    for (const char* bad :
         {R"({"offset": 1, "method": "auto"})", R"({"method": "manual"})", R"({"offset": 1})",
          R"({"offset": "1", "method": "manual"})", R"({"offset": 1, "method": "manual", "score": "high"})"}) {
        EXPECT_THROW(ActivityAlignment::fromJson(base::parseJson(bad)), base::DataError) << bad;
    }
}

}  // namespace
}  // namespace quarrow
