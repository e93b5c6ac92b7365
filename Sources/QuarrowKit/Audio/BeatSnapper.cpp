#include "QuarrowKit/Audio/BeatSnapper.h"

#include "QuarrowKit/Render/Transition.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quarrow::BeatSnapper {
namespace {

constexpr double kNeverSnapped = 0.1;   // a clip this short or shorter keeps its length
constexpr double kShownAlone = 0.2;     // added to twice the longest transition touching a clip
constexpr double kLongestStretch = 30;  // the most a clip grows in one snap
constexpr double kSlack = 1e-9;         // on both ends of a clip's search window
constexpr double kSameOverlap = 1e-6;   // overlaps closer than this have settled
constexpr int kMostPasses = 3;

// How long each clip overlaps the one before it under its incoming transition, as the montage schedule
// lays clips out: at most the transition's length and half of each neighbour less 0.05 s, and nothing
// (a cut) when that leaves less than 0.05 s.
std::vector<double> overlaps(const std::vector<double>& durations, const std::vector<ClipTransition>& transitions) {
    std::vector<double> result(durations.size(), 0.0);
    for (std::size_t i = 1; i < durations.size() && i < transitions.size(); ++i) {
        if (transitions[i].isCut()) continue;
        const double overlap =
            std::min({transitions[i].duration(), durations[i - 1] * 0.5 - 0.05, durations[i] * 0.5 - 0.05});
        if (overlap >= 0.05) result[i] = overlap;
    }
    return result;
}

bool settled(const std::vector<double>& a, const std::vector<double>& b) {
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (!(std::abs(a[k] - b[k]) < kSameOverlap)) return false;
    }
    return true;
}

// One pass over the clips from their given lengths, measuring each cut with the overlaps `previous`.
std::vector<double> pass(const std::vector<double>& durations, const std::vector<double>& available,
                         const std::vector<ClipTransition>& transitions, const std::vector<double>& grid,
                         double minimum, const std::vector<double>& previous, bool ascending) {
    const std::size_t n = durations.size();
    std::vector<double> lengths = durations;
    double start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = durations[i];
        if (d <= kNeverSnapped) continue;
        const double out = i + 1 < n ? previous[i + 1] : 0;
        double touching = 0;
        if (i > 0 && i < transitions.size()) touching = std::max(touching, transitions[i].duration());
        if (i + 1 < n && i + 1 < transitions.size()) touching = std::max(touching, transitions[i + 1].duration());
        const double least = std::max(minimum, 2 * touching + kShownAlone);
        const double allowed = i < available.size() ? available[i] : d;

        const double lo = start + std::min(std::max(d, allowed), least) - out / 2 - kSlack;
        const double hi = start + std::max(d, std::min(d + kLongestStretch, allowed)) - out / 2 + kSlack;
        const double target = start + d - out / 2;
        const double* nearest = nullptr;
        // An ascending grid (a song's) is searched only within the clip's window; any other one whole.
        const auto first = ascending ? std::lower_bound(grid.begin(), grid.end(), lo) : grid.begin();
        for (auto point = first; point != grid.end(); ++point) {
            if (ascending && *point > hi) break;
            if (*point < lo || *point > hi) continue;
            if (!nearest || std::abs(*point - target) < std::abs(*nearest - target)) nearest = &*point;
        }
        if (nearest) lengths[i] = *nearest - start + out / 2;
        start += lengths[i] - out;
    }
    return lengths;
}

}  // namespace

std::vector<double> snap(const std::vector<double>& durations, const std::vector<double>& available,
                         const std::vector<ClipTransition>& transitions, const std::vector<double>& grid,
                         double minimum) {
    if (grid.size() < 2 || durations.empty()) return durations;
    std::vector<double> previous = overlaps(durations, transitions);
    const bool ascending = std::is_sorted(grid.begin(), grid.end());
    for (int round = 1;; ++round) {
        std::vector<double> lengths = pass(durations, available, transitions, grid, minimum, previous, ascending);
        std::vector<double> next = overlaps(lengths, transitions);
        if (settled(next, previous) || round == kMostPasses) return lengths;
        previous = std::move(next);
    }
}

std::vector<double> snap(const std::vector<double>& durations, const std::vector<double>& available, double crossfade,
                         const std::vector<double>& grid, double minimum) {
    const ClipTransition each =
        crossfade > 0 ? ClipTransition(TransitionKind::dissolve, crossfade) : ClipTransition::cut();
    return snap(durations, available, std::vector<ClipTransition>(durations.size(), each), grid, minimum);
}

}  // namespace quarrow::BeatSnapper
