/*
 * Lays clips end to end, pulling each one back by its overlap with the clip before. The
 * constructor settles the overlaps first, then accumulates the starts. The cut times and the
 * lookup by time are both derived from those two lists, so they agree on where one clip hands over
 * to the next.
 */
#include "QuarrowKit/Render/MontageTiming.h"

#include <algorithm>

namespace quarrow {
namespace {

// Each clip shows at least twice this alone, and no overlap is shorter.
constexpr double kShortestOverlap = 0.05;

std::vector<ClipTransition> sameTransition(std::size_t count, double crossfade) {
    const ClipTransition transition =
        crossfade > 0 ? ClipTransition(TransitionKind::dissolve, crossfade) : ClipTransition::cut();
    return std::vector<ClipTransition>(count, transition);
}

}  // namespace

MontageTiming::MontageTiming(std::vector<double> lengths, const std::vector<ClipTransition>& asked)
    : durations(std::move(lengths)) {
    const std::size_t n = durations.size();
    transitions.assign(n, ClipTransition::cut());
    overlaps.assign(n, 0);
    for (std::size_t i = 1; i < n && i < asked.size(); ++i) {
        if (asked[i].isCut()) continue;
        // Half of each neighbour is the limit because a clip may be overlapped at both ends.
        // Lengths 4 and 3 with 1 s asked give min(1, 1.95, 1.45) = 1.
        const double overlap = std::min(
            {asked[i].duration(), durations[i - 1] * 0.5 - kShortestOverlap, durations[i] * 0.5 - kShortestOverlap});
        if (overlap >= kShortestOverlap) {
            overlaps[i] = overlap;
            transitions[i] = asked[i];
        }
    }
    starts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // `duration` is the end of the previous clip here: lengths 4 and 3 overlapping by 1 start
        // at 0 and 3 and end at 6.
        starts.push_back(duration - overlaps[i]);
        duration = starts.back() + durations[i];
    }
}

// `lengths` is copied, not moved, because the other argument reads its size and the evaluation
// order is unspecified.
MontageTiming::MontageTiming(std::vector<double> lengths, double crossfade)
    : MontageTiming(lengths, sameTransition(lengths.size(), crossfade)) {}

bool MontageTiming::hasOverlaps() const {
    return std::any_of(overlaps.begin(), overlaps.end(), [](double overlap) { return overlap > 0; });
}

std::vector<double> MontageTiming::cuts() const {
    std::vector<double> times;
    for (std::size_t i = 1; i < starts.size(); ++i) times.push_back(starts[i] + overlaps[i] / 2);
    return times;
}

std::optional<std::size_t> MontageTiming::index(double t) const {
    if (starts.empty()) return std::nullopt;
    // The cuts only move forward: find the first clip whose cut is still to come.
    std::size_t low = 1, high = starts.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (starts[middle] + overlaps[middle] / 2 <= t) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // `low` starts at 1, so this can't underflow, and a time before every cut gives clip 0.
    return low - 1;
}

}  // namespace quarrow
