#pragma once

#include <utility>
#include <vector>

namespace quarrow {

/// The map from composition time (seconds on an output timeline) to source time (seconds into a ride's
/// video or another timed series) and back: linear between its points and flat beyond its ends. Equal
/// neighbouring composition times make a jump (a cut inside the source), equal neighbouring source times
/// a hold (a freeze). An immutable value, read from any thread; lookups are O(log n) without allocation.
struct TimeMap {
    std::vector<double> comp;  // composition times of the points, non-decreasing
    std::vector<double> src;   // the source time at each point; non-decreasing for `composition(at:)`

    /// Throws std::invalid_argument unless both lists have the same, non-zero length.
    TimeMap(std::vector<double> comp, std::vector<double> src);

    /// The map of a plain clip: composition 0 … duration shows source start … start + duration.
    static TimeMap linear(double start, double duration);

    double duration() const { return comp.empty() ? 0 : comp.back(); }
    /// The first and last source times.
    std::pair<double, double> sourceBounds() const;

    /// The source time shown at composition time `at`; at a jump, the time after it.
    double source(double at) const;
    /// The first composition time that shows source time `at`; the last composition time past the end.
    double composition(double at) const;
    /// The same map placed `seconds` later on the composition timeline.
    TimeMap shifted(double seconds) const;

    bool operator==(const TimeMap&) const = default;
};

}  // namespace quarrow
