/*
 * Checks the arithmetic behind dials and bars: the top of a scale, its ticks and numbers, the
 * needle's angle, and the colour and count of lit segments. A top leads to a step size, and the
 * step to a list of ticks, which the tests follow in that order. Many cases use zero, negative,
 * NaN or infinite input, for which the functions must still return promptly with a usable result.
 */
#include "QuarrowKit/Widgets/DialScale.h"
#include "QuarrowKit/Widgets/WidgetPainter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace quarrow {
namespace {

using detail::DashZone;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Keeps the values of long ticks that also carry a number; the two flags are separate because a
// long tick may have none.
std::vector<double> labelled(const std::vector<detail::ScaleTick>& ticks) {
    std::vector<double> values;
    for (const auto& tick : ticks) {
        if (tick.major && tick.labelled) values.push_back(tick.value);
    }
    return values;
}

// A top is left before the speed reaches it: 18.5 still fits 20, but 18.6 moves to 30. At 300 no
// such room is kept, as 300 itself stays there and 301 goes to 350. NaN and infinity give 300, and
// negative speeds the smallest top.
TEST(DialScale, NiceGaugeMaxIsTheFirstRoundTopAboveTheSpeed) {
    const std::pair<double, double> cases[] = {
        {0, 20},    {18.5, 20}, {18.6, 30},   {100, 120}, {277, 300},  {278, 300},
        {300, 300}, {301, 350}, {1000, 1000}, {-5, 20},   {kNaN, 300}, {kInfinity, 300},
    };
    for (const auto& [speed, top] : cases) EXPECT_EQ(WidgetPainter::niceGaugeMax(speed), top) << speed;
}

TEST(DialScale, SpeedometerTicksAndNumbersByTheScalesTop) {
    struct Case {
        double top;
        double minor;
        std::vector<double> numbers;
    };
    const Case cases[] = {
        {40, 5, {0, 10, 20, 30, 40}},        {120, 20, {0, 40, 80, 120}},      {250, 50, {0, 100, 200}},
        {100, 10, {0, 20, 40, 60, 80, 100}}, {160, 20, {0, 40, 80, 120, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        const double minor = detail::speedometerMinorStep(c.top);
        EXPECT_EQ(minor, c.minor);
        // Every second tick is long and numbered. With a top of 250 and a step of 50 there are six
        // ticks, numbered 0, 100 and 200, so the top itself has a tick but no number.
        const auto ticks = detail::scaleTicks(c.top, minor, 2 * minor, 2 * minor);
        EXPECT_EQ(ticks.size(), static_cast<std::size_t>(std::floor(c.top / c.minor)) + 1);
        EXPECT_EQ(labelled(ticks), c.numbers);
    }
}

TEST(DialScale, RPMNumbersEveryThousandUpToTwelveThousandThenEveryTwo) {
    // 12000 / 500 is 24 steps, plus the tick at 0.
    const auto at12 = detail::scaleTicks(12000, 500, 1000, detail::rpmLabelStep(12000));
    EXPECT_EQ(at12.size(), 25u);
    EXPECT_EQ(labelled(at12),
              (std::vector<double>{0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000}));
    const auto at14 = detail::scaleTicks(14000, 500, 1000, detail::rpmLabelStep(14000));
    EXPECT_EQ(labelled(at14), (std::vector<double>{0, 2000, 4000, 6000, 8000, 10000, 12000, 14000}));
    EXPECT_TRUE(at14[2].major);  // 1000: a long tick without a number
    EXPECT_FALSE(at14[2].labelled);
}

TEST(DialScale, NoStoredTopOrRedlineMakesAScaleRunAwayOrDivideByZero) {
    // Each of these would otherwise loop for billions of steps, forever, or put ticks at 0 / 0.
    for (const double top : {1e12, 1e300, kInfinity}) {
        SCOPED_TRACE(top);
        EXPECT_EQ(detail::scaleTicks(top, 50, 100, 100).size(), static_cast<std::size_t>(detail::kMaxScaleTicks));
        EXPECT_EQ(detail::scaleNumbers(top, 2000).size(), static_cast<std::size_t>(detail::kMaxScaleTicks));
    }
    for (const double top : {kNaN, -1.0, -kInfinity}) {
        SCOPED_TRACE(top);
        EXPECT_TRUE(detail::scaleTicks(top, 5, 10, 10).empty());
        EXPECT_TRUE(detail::scaleNumbers(top, 1000).empty());
    }
    EXPECT_EQ(detail::scaleTicks(0, 5, 10, 10).size(), 1u);  // the 0 tick alone
    EXPECT_TRUE(detail::scaleTicks(100, 0, 10, 10).empty());
    EXPECT_TRUE(detail::scaleTicks(100, kNaN, 10, 10).empty());
    EXPECT_TRUE(detail::scaleNumbers(10000, 0).empty());

    // The needle turns clockwise from 225 to -45 degrees, a sweep of 270. Half of the scale is 225
    // - 135 = 90 degrees, straight up.
    constexpr double start = 5 * std::numbers::pi / 4;
    constexpr double end = -std::numbers::pi / 4;
    struct Case {
        double value;
        double top;
        double angle;
    };
    const Case angles[] = {
        {50, 100, std::numbers::pi / 2},
        {0, 100, start},
        {150, 100, end},
        {-5, 100, start},
        {50, 0, start},
        {0, 0, start},
        {50, -10, start},
        {50, kNaN, start},
        {kNaN, 100, start},
        {kInfinity, 100, end},
        {50, kInfinity, start},
    };
    // Values beyond the scale stop at its ends, even an infinite one. A NaN value, or a top that
    // is zero, negative, NaN or infinite, puts the needle at the start.
    for (const Case& c : angles) {
        EXPECT_DOUBLE_EQ(detail::dialAngle(c.value, c.top), c.angle) << c.value << " of " << c.top;
    }
}

TEST(DialScale, BarDashZonesAndLitSegments) {
    // A 10,000 RPM scale red from 8,500: amber from 7,000, red from 8,500; segments are 500 RPM each.
    for (int i = 0; i < detail::kDashSegments; ++i) {
        // A segment takes its zone from where it begins: number 14 begins at 14 × 500 = 7,000 and
        // number 17 at 8,500.
        const DashZone expected = i >= 17 ? DashZone::red : i >= 14 ? DashZone::amber : DashZone::accent;
        EXPECT_EQ(detail::dashZone(i, 10000, 8500), expected) << i;
    }
    // Unlike the dial's ticks, the bar's numbers leave out both 0 and the top.
    EXPECT_EQ(detail::scaleNumbers(10000, detail::rpmLabelStep(10000)),
              (std::vector<double>{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}));

    struct Case {
        std::optional<double> rpm;
        double top;
        int lit;
    };
    const Case cases[] = {
        {10000, 10000, 20}, {13000, 10000, 20}, {std::nullopt, 10000, 0}, {0, 10000, 0},    {8000, 10000, 16},
        {8120, 10000, 16},  {8250, 10000, 17},  {-300, 10000, 0},         {5000, 0, 20},    {0, 0, 0},
        {5000, kNaN, 0},    {kNaN, 10000, 0},   {5000, kInfinity, 0},     {5000, -1000, 0},
    };
    // The count rounds to the nearest segment: 8,120 / 500 is 16.24 and lights 16, while 8,250 /
    // 500 is 16.5 and lights 17. It stays between 0 and 20. With a top of 0, a positive RPM fills
    // the bar and 0 leaves it dark.
    for (const Case& c : cases) {
        EXPECT_EQ(detail::litSegments(c.rpm, c.top), c.lit) << c.rpm.value_or(-1) << " of " << c.top;
    }
}

}  // namespace
}  // namespace quarrow
