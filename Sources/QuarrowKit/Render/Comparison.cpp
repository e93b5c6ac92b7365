/*
 * Works out a two-ride comparison's layout, timing and sound from the arguments alone, so the
 * functions can be called in any order. A race needs two linear maps of one common length. A
 * position-locked comparison takes its maps from the alignment and then trims them to the length
 * limit.
 */
#include "QuarrowKit/Render/Comparison.h"

#include <algorithm>
#include <cmath>

namespace quarrow::CompositionFactory {
namespace {

// Ride B's position is sampled this often, in comparison seconds.
constexpr double kPositionStep = 0.5;

}  // namespace

CompareLanes compareLanes(base::Size renderSize, CompareLayout layout) {
    const double w = renderSize.width, h = renderSize.height;
    const double divider = std::round(std::max(w / 640, 2.0));
    if (layout == CompareLayout::sideBySide) {
        // Lane B takes what the rounded split leaves, so the lanes meet without a gap: a width of
        // 1081 gives 541 and 540.
        const double split = std::round(w / 2);
        return {{base::Rect{0, 0, split, h}, base::Rect{split, 0, w - split, h}},
                base::Rect{split - divider / 2, 0, divider, h}};
    }
    const double split = std::round(h / 2);
    return {{base::Rect{0, 0, w, split}, base::Rect{0, split, w, h - split}},
            base::Rect{0, split - divider / 2, w, divider}};
}

RideAlignment::TimeMaps compareMaps(const RideAlignment& alignment, CompareMode mode,
                                    std::optional<double> maxDuration) {
    const std::optional<double> cap = maxDuration ? std::optional(std::max(*maxDuration, 0.0)) : std::nullopt;
    if (mode == CompareMode::race) {
        double length =
            std::max(std::min(alignment.aEnd - alignment.aStart, alignment.bAvailableEnd - alignment.bStart), 0.0);
        if (cap) length = std::min(length, *cap);
        return {TimeMap::linear(alignment.aStart, length), TimeMap::linear(alignment.bStart, length)};
    }
    RideAlignment::TimeMaps maps = alignment.positionLockedMaps(kPositionStep);
    if (!cap || !(*cap < maps.a.duration())) return maps;
    const auto& comp = maps.b.comp;
    const auto firstLater = std::upper_bound(comp.begin(), comp.end(), *cap);
    // With points at 0, 0.5, 1 and 1.5, a cap of 0.7 keeps two, so B ends at 0.5. A cap of 0.3
    // would keep only one and is raised to two, so B's map then runs past A's end.
    const auto kept = std::max<std::ptrdiff_t>(firstLater - comp.begin(), 2);
    if (kept < static_cast<std::ptrdiff_t>(comp.size())) {
        maps.b = TimeMap({comp.begin(), comp.begin() + kept}, {maps.b.src.begin(), maps.b.src.begin() + kept});
    }
    maps.a = TimeMap::linear(alignment.aStart, *cap);
    return maps;
}

std::optional<std::size_t> compareSound(CompareMode mode, CompareAudio audio) {
    if (audio == CompareAudio::none) return std::nullopt;
    return mode == CompareMode::race && audio == CompareAudio::b ? 1 : 0;
}

}  // namespace quarrow::CompositionFactory
