#include "QuarrowKit/Rides/Composition/SlowMotionFrames.h"

#include "QuarrowKit/Render/Easing.h"

#include <algorithm>

namespace quarrow {

std::optional<SlowMotionFrames::Position> SlowMotionFrames::position(double at) const {
    // The last span starting at or before `at`; it holds `at` unless `at` is past its end.
    const auto after =
        std::upper_bound(spans.begin(), spans.end(), at, [](double t, const Span& span) { return t < span.from; });
    if (after == spans.begin()) return std::nullopt;
    const Span& span = *std::prev(after);
    if (!(at < span.to)) return std::nullopt;
    const double along = span.from < span.to ? (at - span.from) / (span.to - span.from) : 0;
    const double source = span.source0 + (span.source1 - span.source0) * along;
    return Position{span.frame, Easing::clamp01((source - span.frame) / frameDuration)};
}

}  // namespace quarrow
