/*
 * Checks a map between composition time and source time, built from two parallel lists of knots
 * and read in both directions. Between knots it runs in straight lines, and outside them it stays
 * at the end values. Repeated source times make a hold and repeated composition times a jump, and
 * each direction has its own rule for choosing among them. The last test covers interpolation and
 * first-reach search on bare lists, where a value past the end has no result instead of a clamped
 * one.
 */
#include "QuarrowKit/Align/TimeMap.h"

#include "QuarrowKit/Align/Interp.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quarrow {
namespace {

TEST(TimeMap, APlainClip) {
    const auto map = TimeMap::linear(10, 5);
    EXPECT_EQ(map.duration(), 5);
    EXPECT_EQ(map.sourceBounds(), std::pair(10.0, 15.0));
    const std::pair<double, double> sources[] = {{2, 12}, {-1, 10}, {7, 15}, {0, 10}, {5, 15}};
    for (const auto& [t, s] : sources) EXPECT_EQ(map.source(t), s) << t;
    const std::pair<double, double> compositions[] = {{13, 3}, {9, 0}, {16, 5}, {10, 0}, {15, 5}};
    for (const auto& [s, t] : compositions) EXPECT_EQ(map.composition(s), t) << s;
}

TEST(TimeMap, HoldsJumpsAndSinglePoints) {
    const TimeMap hold({0, 1, 3, 4}, {0, 1, 1, 2});
    EXPECT_EQ(hold.source(2), 1);
    EXPECT_EQ(hold.source(3.5), 1.5);
    EXPECT_EQ(hold.composition(1), 1);  // the first time the held frame shows, not 3
    // On the last segment: 3 + (1.5 - 1) / (2 - 1) × 1.
    EXPECT_EQ(hold.composition(1.5), 3.5);

    const TimeMap jump({0, 1, 1, 2}, {0, 1, 5, 6});
    EXPECT_EQ(jump.source(1), 5);  // at the cut, the time after it
    EXPECT_LT(jump.source(0.999), 1);
    EXPECT_GT(jump.source(0.999), 0.99);
    EXPECT_EQ(jump.source(1.5), 5.5);
    EXPECT_EQ(jump.composition(3), 1);  // inside the cut: the cut's time

    const TimeMap single({4}, {7});
    // One knot has no slope, so it answers for every time, and the duration below is its
    // composition time.
    for (const double t : {-100.0, 0.0, 4.0, 1e9}) EXPECT_EQ(single.source(t), 7) << t;
    EXPECT_EQ(single.composition(7), 4);
    EXPECT_EQ(single.composition(8), 4);
    EXPECT_EQ(single.duration(), 4);
    EXPECT_EQ(single.sourceBounds(), std::pair(7.0, 7.0));
}

TEST(TimeMap, PastTheEndWithinRounding) {
    const auto map = TimeMap::linear(10, 5);
    // The excess of 1e-10 may carry through into the result, hence the tolerance; 1e-8 is already
    // clamped exactly.
    EXPECT_NEAR(map.composition(15 + 1e-10), 5, 1e-9);  // still on the last segment
    EXPECT_EQ(map.composition(15 + 1e-8), 5);           // past the end: the last composition time
    EXPECT_EQ(map.composition(1000), 5);
}

TEST(TimeMap, ShiftedMovesOnlyCompositionTimes) {
    const TimeMap map({0, 1, 3}, {10, 11, 13});
    const auto moved = map.shifted(2.5);
    EXPECT_EQ(moved.comp, (std::vector<double>{2.5, 3.5, 5.5}));
    EXPECT_EQ(moved.sourceBounds(), map.sourceBounds());
    EXPECT_EQ(moved.source(3), 10.5);
    // The duration is the last composition time, not the span between knots, which is still 3.
    EXPECT_EQ(moved.duration(), 5.5);
}

TEST(TimeMap, NeedsMatchingNonEmptyLists) {
    EXPECT_THROW(TimeMap({}, {}), std::invalid_argument);
    EXPECT_THROW(TimeMap({0, 1}, {0}), std::invalid_argument);
}

TEST(Interp, AtAndFirstReach) {
    EXPECT_EQ(Interp::at({}, {}, 3), 0);
    const std::vector<double> xs = {0, 2, 2, 4, 8};
    const std::vector<double> ys = {0, 10, 20, 20, 60};
    const std::pair<double, double> at[] = {{-1, 0}, {1, 5}, {2, 20}, {3, 20}, {6, 40}, {9, 60}};
    for (const auto& [x, y] : at) EXPECT_EQ(Interp::at(xs, ys, x), y) << x;
    EXPECT_EQ(Interp::at({1, 3}, {10, 30, 99}, 2), 20);  // ys may be longer

    EXPECT_EQ(Interp::firstReach({}, {}, 1), std::nullopt);
    // The plateau at 20 is first reached at 2, and 40 lies halfway from 20 to 60, so at 6. A hair
    // past the end still follows the last slope: 5e-10 × 4 / 40 is 5e-11.
    const std::pair<double, std::optional<double>> reach[] = {
        {-5, 0}, {5, 1}, {15, 2}, {20, 2}, {40, 6}, {60, 8}, {60 + 5e-10, 8 + 5e-11}, {61, std::nullopt}};
    for (const auto& [y, x] : reach) {
        const auto found = Interp::firstReach(xs, ys, y);
        ASSERT_EQ(found.has_value(), x.has_value()) << y;
        if (x) {
            EXPECT_NEAR(*found, *x, 1e-12) << y;
        }
    }
}

}  // namespace
}  // namespace quarrow
