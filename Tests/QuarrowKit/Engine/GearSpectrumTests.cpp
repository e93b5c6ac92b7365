/*
 * Checks how the frames of an engine reading are turned into time spent per ratio, and how a ratio
 * or a line is looked up in them. The spectrum and the lookup by time apply the same test for a
 * clear frame, so a frame that is missing from one must be missing from the other. Distances and
 * bins are measured on logarithms, and frame counts become seconds through the reading's rate, ten
 * frames per second here.
 */
#include "QuarrowKit/Engine/EngineAnalysis.h"

#include "EngineReadingSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarrow {
namespace {

using testing::gearLine;
using testing::reading;

/// One clear frame of 6000 RPM at 20 m/s: a ratio of 300.
EngineAnalysis oneClearFrame() {
    auto analysis = reading(1);
    analysis.rpm = {6000};
    // Speeds are stored in tenths of a metre per second.
    analysis.speed = {200};
    analysis.confidence = {50};
    return analysis;
}

TEST(GearSpectrum, BinsOfTheClearRatios) {
    const auto bins = oneClearFrame().gearSpectrum(0.03, 50);
    ASSERT_EQ(bins.size(), 1u);
    // ln(300) / 0.03 is about 190.1, so the ratio falls in bin 190. The bin's own value is its
    // middle on the log scale, exp(5.715) = 303.38, not the plain average of its edges.
    EXPECT_NEAR(bins[0].low, std::exp(0.03 * 190), 1e-9);
    EXPECT_NEAR(bins[0].low, 298.87, 0.01);
    EXPECT_NEAR(bins[0].high, 307.97, 0.01);
    EXPECT_NEAR(bins[0].rpmPerMps, 303.38, 0.01);
    EXPECT_DOUBLE_EQ(bins[0].seconds, 0.1);

    auto slow = oneClearFrame();
    slow.rpm = {10};
    slow.speed = {200};  // a ratio of 0.5 falls in bin -24
    const auto low = slow.gearSpectrum(0.03, 50);
    ASSERT_EQ(low.size(), 1u);
    // ln(0.5) / 0.03 is about -23.1. Rounding down gives -24, whereas cutting off the decimals
    // would give -23 and a bin that does not contain the ratio.
    EXPECT_NEAR(low[0].low, std::exp(0.03 * -24), 1e-12);
}

TEST(GearSpectrum, OnlyClearFramesCount) {
    struct Case {
        const char* name;
        int rpm;
        int source;
        int confidence;
        int speed;
        bool counts;
    };
    // The limits are inclusive: speed 20, which is 2 m/s, and confidence 50 still count. A filled
    // frame is refused even at full confidence.
    const Case cases[] = {
        {"clear", 6000, 1, 50, 200, true},
        {"slowest speed", 6000, 1, 80, 20, true},
        {"too slow", 6000, 1, 80, 19, false},
        {"no speed", 6000, 1, 80, -1, false},
        {"filled", 6000, 2, 100, 200, false},
        {"no rpm", 0, 1, 100, 200, false},
        {"below the confidence", 6000, 1, 49, 200, false},
    };
    for (const auto& test : cases) {
        auto analysis = oneClearFrame();
        analysis.rpm = {test.rpm};
        analysis.source = {test.source};
        analysis.confidence = {test.confidence};
        analysis.speed = {test.speed};
        EXPECT_EQ(analysis.gearSpectrum(0.03, 50).size(), test.counts ? 1u : 0u) << test.name;
        EXPECT_EQ(analysis.ratioAt(0, 50).has_value(), test.counts) << test.name;
    }
}

TEST(GearSpectrum, BinsComeInRisingOrderWithGapsLeftOut) {
    auto analysis = reading(4);
    analysis.rpm = {9000, 3000, 9000, 6000};
    analysis.speed = {200, 200, 200, 200};
    const auto bins = analysis.gearSpectrum(0.03, 0);
    ASSERT_EQ(bins.size(), 3u);
    EXPECT_LT(bins[0].high, bins[1].low);
    EXPECT_LT(bins[1].high, bins[2].low);
    // The two frames at 9000 RPM give a ratio of 450 and add up in the last bin although they are
    // not adjacent.
    EXPECT_DOUBLE_EQ(bins[2].seconds, 0.2);
}

TEST(GearSpectrum, NothingWithoutRateStepOrSpeeds) {
    auto analysis = oneClearFrame();
    EXPECT_TRUE(analysis.gearSpectrum(0, 50).empty());
    EXPECT_TRUE(analysis.gearSpectrum(-0.03, 50).empty());
    analysis.speed.clear();
    EXPECT_TRUE(analysis.gearSpectrum(0.03, 50).empty());
    EXPECT_EQ(analysis.ratioAt(0, 50), std::nullopt);
    analysis = oneClearFrame();
    // A rate of 0 gives a frame no length, so times must come out as zero or empty instead of
    // dividing by it.
    analysis.rate = 0;
    EXPECT_TRUE(analysis.gearSpectrum(0.03, 50).empty());
    EXPECT_EQ(analysis.secondsOnLine(0), 0);
    EXPECT_EQ(analysis.longestStretchOnLine(-1), std::nullopt);
}

TEST(GearSpectrum, RatioAtATime) {
    auto analysis = reading(3);
    analysis.rpm = {6000, 3000, 4000};
    analysis.speed = {200, 200, 200};
    // Times round to the nearest frame, halves upwards: 0.05 s is 0.5 frames and gives frame 1,
    // and 0.25 s gives frame 3, past the end.
    EXPECT_EQ(analysis.ratioAt(0.05, 50), 150);  // frame 1
    EXPECT_EQ(analysis.ratioAt(0.24, 50), 200);
    EXPECT_EQ(analysis.ratioAt(0.25, 50), std::nullopt);
    // This would round to frame 0, so negative times must be refused before rounding. Likewise
    // 1e300 must be refused before it is converted to an integer, where it would not fit.
    EXPECT_EQ(analysis.ratioAt(-0.01, 50), std::nullopt);
    EXPECT_EQ(analysis.ratioAt(1e300, 50), std::nullopt);
}

TEST(GearSpectrum, FoundLineNearARatio) {
    auto analysis = reading(1);
    // From 300, the lines at 600 and 150 are both ln(2) away. The predicted line would be an exact
    // match but is passed over.
    analysis.lines = {gearLine(300, 3, true), gearLine(600, 1), gearLine(150, 2), gearLine(-5, 4)};
    EXPECT_EQ(analysis.foundLineNear(300, 1.0), 1);  // equally near: the lower index; never the predicted
    EXPECT_EQ(analysis.foundLineNear(170, 1.0), 2);
    EXPECT_EQ(analysis.foundLineNear(300, std::log(2.0)), 1);  // exactly at the distance counts
    EXPECT_EQ(analysis.foundLineNear(300, 0.0769610411361284), std::nullopt);
    EXPECT_EQ(analysis.foundLineNear(0, 1.0), std::nullopt);
}

TEST(GearSpectrum, TimeAndLongestStretchOnALine) {
    auto analysis = reading(7);
    analysis.line = {2, 2, 2, 0, 2, 2, 2};
    EXPECT_DOUBLE_EQ(analysis.secondsOnLine(2), 0.6);
    EXPECT_DOUBLE_EQ(analysis.secondsOnLine(1), 0);
    const auto stretch = analysis.longestStretchOnLine(2);
    ASSERT_TRUE(stretch);
    // Both stretches last three frames, and the earlier one wins. The pair holds the times of the
    // first and last frame, so a single frame gives the same time twice.
    EXPECT_DOUBLE_EQ(stretch->first, 0);
    EXPECT_DOUBLE_EQ(stretch->second, 0.2);
    EXPECT_EQ(analysis.longestStretchOnLine(0), (std::pair{0.3, 0.3}));
    EXPECT_EQ(analysis.longestStretchOnLine(1), std::nullopt);
}

}  // namespace
}  // namespace quarrow
