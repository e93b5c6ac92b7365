/*
 * Checks conversions from double to integers that saturate at the target type's limits instead of
 * overflowing, with NaN mapped to a fallback value.
 */
#include "Platform/Foundation/CheckedCast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace quarrow::base {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CheckedCast, ClampsOutOfRangeAndHandlesNaN) {
    using I64 = std::int64_t;
    constexpr auto max64 = std::numeric_limits<I64>::max();
    constexpr auto min64 = std::numeric_limits<I64>::min();
    struct Case {
        double value;
        I64 expected;
    };
    // No double equals max64: the literal 9223372036854775807.0 becomes 2^63, one too large, so a
    // plain cast would be undefined. The minimum, -2^63, is exact.
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {0, 0},
        {std::nan(""), 0},
        {kInf, max64},
        {-kInf, min64},
        {1e300, max64},
        {-1e300, min64},
        {9223372036854775807.0, max64},
        {-9223372036854775808.0, min64},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(clampedCast<I64>(value), expected) << value;
    }
    // The second argument replaces the default NaN result of 0.
    EXPECT_EQ(clampedCast<int>(std::nan(""), -1), -1);
    EXPECT_EQ(clampedCast<std::uint8_t>(300), 255);
    EXPECT_EQ(clampedCast<std::uint8_t>(-5), 0);
    EXPECT_EQ(clampedCast<int>(3e9), std::numeric_limits<int>::max());
    EXPECT_EQ(clampedCast<unsigned>(-kInf), 0u);
}

TEST(CheckedCast, RoundsHalfAwayFromZero) {
    // Halves move away from zero, so -2.5 gives -3, not -2.
    EXPECT_EQ(clampedRound<int>(2.5), 3);
    EXPECT_EQ(clampedRound<int>(-2.5), -3);
    EXPECT_EQ(clampedRound<int>(2.49), 2);
    EXPECT_EQ(clampedRound<std::int16_t>(1e9), std::numeric_limits<std::int16_t>::max());
}

}  // namespace
}  // namespace quarrow::base
