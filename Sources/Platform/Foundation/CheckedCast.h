#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace quarrow::base {

/// The integer a double stands for, truncated toward zero like a cast, but clamped to the integer
/// type's range, with NaN giving `nanValue`. Every value read from a file goes through this instead of
/// a bare cast, which is undefined behaviour out of range.
template <std::integral I>
inline I clampedCast(double value, I nanValue = 0) {
    if (std::isnan(value)) return nanValue;
    // The upper bound as a double is rounded up to a power of two for 64-bit types, so compare with >=.
    constexpr double upper = static_cast<double>(std::numeric_limits<I>::max());
    constexpr double lower = static_cast<double>(std::numeric_limits<I>::min());
    if (value >= upper) return std::numeric_limits<I>::max();
    if (value <= lower) return std::numeric_limits<I>::min();
    return static_cast<I>(value);
}

/// `clampedCast` of the value rounded half away from zero.
template <std::integral I>
inline I clampedRound(double value, I nanValue = 0) {
    return clampedCast<I>(std::round(value), nanValue);
}

}  // namespace quarrow::base
