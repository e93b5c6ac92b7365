/*
 * Checks both directions between seconds and clock text: formatting for display, which has to give
 * a sensible text for whatever number comes in, and parsing of typed times, which gives no value
 * for text it can't read.
 */
#include "QuarrowKit/Core/TimeFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow {
namespace {

TEST(TimeFormat, ClockTexts) {
    struct Case {
        double seconds;
        bool tenths;
        const char* text;
    };
    // Time is cut, not rounded, so 3599.96 stays at 59:59 and doesn't become an hour. Hours appear
    // from 3600 s on and don't wrap into days. Negative values and NaN show as zero.
    const Case cases[] = {
        {7, false, "0:07"},
        {750, false, "12:30"},
        {65.4, false, "1:05"},
        {65.4, true, "1:05.4"},
        {3600, false, "1:00:00"},
        {3599.96, false, "59:59"},
        {3599.96, true, "59:59.9"},
        {-5, false, "0:00"},
        {-5, true, "0:00.0"},
        {0.3, true, "0:00.3"},
        {std::nan(""), true, "0:00.0"},
        {36 * 3600 + 5, false, "36:00:05"},
        {-std::numeric_limits<double>::infinity(), false, "0:00"},
    };
    for (const auto& [seconds, tenths, text] : cases) {
        EXPECT_EQ(TimeFormat::clock(seconds, tenths), text) << seconds << (tenths ? " with tenths" : "");
    }
}

TEST(TimeFormat, HugeAndInfiniteDurationsStillGiveAClockText) {
    // A minus sign would betray an overflowed integer. 9.2e17 s is 9.2e18 tenths, just under the
    // 64-bit limit of about 9.22e18.
    for (const double seconds : {std::numeric_limits<double>::infinity(), 1e300, 9.2e17}) {
        const auto text = TimeFormat::clock(seconds, true);
        EXPECT_NE(text.find(':'), std::string::npos) << text;
        EXPECT_EQ(text.find('-'), std::string::npos) << text;
    }
}

TEST(TimeFormat, ParsesOneToThreeNumberPieces) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // Each further piece multiplies the sum so far by 60: 1:02:03.5 is 3600 + 120 + 3.5. Empty
    // pieces are skipped rather than read as zero, so "1::30" is 90 and "1:" is 1. A sign belongs
    // to its own piece: "-1:30" is -60 + 30 = -30.
    const Case cases[] = {
        {"90", 90},
        {"1:30", 90},
        {"1:02:03.5", 3723.5},
        {"1::30", 90},
        {":45", 45},
        {"1:", 1},
        {"0.5:30", 60},
        {"-1:30", -30},
        {"", std::nullopt},
        {":", std::nullopt},
        {"a:b", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"1:3O", std::nullopt},
        {" 1:30", std::nullopt},
        {"0x10:00", std::nullopt},  // decimal pieces only
        {"nan:00", std::nullopt},
        {"1:inf", std::nullopt},
    };
    for (const auto& [text, seconds] : cases) {
        EXPECT_EQ(TimeFormat::parse(text), seconds) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace quarrow
