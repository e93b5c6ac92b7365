/*
 * Checks a centred moving average that divides by the number of values actually inside the window,
 * so the ends are averaged over fewer values instead of being padded.
 */
#include "QuarrowKit/Core/MovingAverage.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

TEST(MovingAverage, CutsTheWindowAtTheEnds) {
    struct Case {
        std::vector<double> values;
        int window;
        std::vector<double> expected;
    };
    const double third = 7.0 / 3;
    // The window reaches window / 2 values to each side, rounded down. For {1, 5, 9, 13} and 4
    // that is two: the first result is (1 + 5 + 9) / 3 = 5, the second 28 / 4 = 7.
    const std::vector<Case> cases = {
        {{0, 0, 7, 0, 0}, 3, {0, third, third, third, 0}},
        {{1, 2, 3, 4, 5}, 3, {1.5, 2, 3, 4, 4.5}},
        {{0, 0, 0, 7, 0, 0, 0}, 7, {7.0 / 4, 7.0 / 5, 7.0 / 6, 1, 7.0 / 6, 7.0 / 5, 7.0 / 4}},
        {{1, 5, 9}, 2, {3, 5, 7}},  // an even window reaches one value to each side, like 3
        {{1, 5, 9, 13}, 4, {5, 7, 7, 9}},
        {{1, 2, 3}, 7, {2, 2, 2}},  // a window wider than the values
        {{1, 5}, 7, {3, 3}},
        {{4}, 3, {4}},
        {{}, 7, {}},
        {{0, 0, 7, 0, 0}, 1, {0, 0, 7, 0, 0}},  // windows below 2 change nothing
        {{0, 0, 7, 0, 0}, 0, {0, 0, 7, 0, 0}},
        {{0, 0, 7, 0, 0}, -3, {0, 0, 7, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values) + " over " + std::to_string(c.window));
        const auto averaged = centredMovingAverage(c.values, c.window);
        // Must stop on a mismatch, as the loop below indexes both lists by one size.
        ASSERT_EQ(averaged.size(), c.expected.size());
        for (size_t i = 0; i < averaged.size(); ++i) EXPECT_DOUBLE_EQ(averaged[i], c.expected[i]) << i;
    }
}

}  // namespace
}  // namespace quarrow
