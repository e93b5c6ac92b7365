#pragma once

#include <algorithm>
#include <cmath>

namespace quarrow {

/// The numbers from `lower` to `upper`, both included; `lower` is not above `upper`.
struct ClosedRange {
    double lower = 0;
    double upper = 0;

    bool contains(double value) const { return value >= lower && value <= upper; }

    /// The value limited to the range. A value that is not finite (NaN or ±infinity) gives `notFinite`, so
    /// that nothing read from a file or typed carries a NaN or an infinity further.
    double clamped(double value, double notFinite) const {
        if (!std::isfinite(value)) return notFinite;
        return std::clamp(value, lower, upper);
    }

    /// The value limited to the range, a value that is not finite giving the lower bound.
    double clamped(double value) const { return clamped(value, lower); }

    bool operator==(const ClosedRange&) const = default;
};

}  // namespace quarrow
