#pragma once

#include <algorithm>
#include <cmath>

namespace quarrow {

/// The numbers from `lower` to `upper`, both included: the bounds of a setting, a length or a stretch of
/// time.
struct ClosedRange {
    double lower = 0;
    double upper = 0;

    constexpr bool contains(double value) const { return value >= lower && value <= upper; }

    /// The value limited to the range. A value that is not finite (NaN or ±infinity) gives
    /// `notFinite`, so that nothing read from a file or typed can carry a NaN or an infinity further.
    double clamped(double value, double notFinite) const {
        if (!std::isfinite(value)) return notFinite;
        return std::clamp(value, lower, upper);
    }

    /// The value limited to the range, a value that is not finite giving the lower bound.
    double clamped(double value) const { return clamped(value, lower); }

    friend bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

}  // namespace quarrow
