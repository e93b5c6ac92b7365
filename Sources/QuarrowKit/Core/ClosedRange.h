#pragma once

namespace quarrow {

/// The numbers from `lower` to `upper`, both included; `lower` is not above `upper`.
struct ClosedRange {
    double lower = 0;
    double upper = 0;

    bool contains(double value) const { return value >= lower && value <= upper; }
    bool operator==(const ClosedRange&) const = default;
};

}  // namespace quarrow
