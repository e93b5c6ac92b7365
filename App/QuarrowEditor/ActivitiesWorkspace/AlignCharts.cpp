/*
 * Computes the shapes of two charts from plain numbers, with NaN standing for a missing sample
 * throughout. For the overview, samples are taken along the activity and turned into a closed
 * profile, with the clips as blocks on the same span. For the detail chart, detailGeometry
 * resamples the activity's series at the camera's seconds, derives one DetailScale from both
 * series and maps each through it, so the two curves share a vertical range. Gaps split the detail
 * curves but drop the overview profile to its base.
 */
#include "ActivitiesWorkspace/AlignCharts.h"

#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarrow::app {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// Points joined while their values exist; each missing value ends a piece.
template <class PointAt>
ChartPieces pieces(std::size_t count, PointAt pointAt) {
    ChartPieces result;
    // Starts false and is cleared by each gap, so a new piece opens only when a point arrives.
    // Leading, trailing and repeated gaps therefore leave no empty pieces behind.
    bool joined = false;
    for (std::size_t j = 0; j < count; ++j) {
        const auto point = pointAt(j);
        if (!point) {
            joined = false;
            continue;
        }
        if (!joined) result.emplace_back();
        result.back().push_back(*point);
        joined = true;
    }
    return result;
}

}  // namespace

double overviewSpan(const Activity& activity) { return std::max(activity.duration(), 1.0); }

std::vector<double> overviewSamples(const Activity& activity, double width) {
    const double span = overviewSpan(activity);
    const auto metric = activity.has(ActivityMetric::altitude) ? ActivityMetric::altitude : ActivityMetric::speed;
    // Widths below 2, negative ones and NaN give no samples; converting a negative or NaN double
    // to size_t would be undefined.
    const auto n = width >= 2 ? static_cast<std::size_t>(width / 2) : 0;
    std::vector<double> samples(n, kNaN);
    // Sample i stands at i/n of the span, so the activity's very end is not sampled: 100 points
    // over 1000 s give 50 samples, the last at 980 s.
    for (std::size_t i = 0; i < n; ++i) {
        if (const auto value = activity.value(metric, span * double(i) / double(n), 60)) samples[i] = *value;
    }
    return samples;
}

std::vector<ChartPoint> overviewProfile(const std::vector<double>& samples, double width, double height) {
    // The limits start inverted, so the first finite value sets both of them.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    int finite = 0;
    for (const double v : samples) {
        if (!std::isfinite(v)) continue;
        ++finite;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // Equal values would make hi - lo zero and the division below meaningless.
    if (finite < 2 || !(lo < hi)) return {};
    std::vector<ChartPoint> shape;
    shape.reserve(samples.size() + 2);
    shape.push_back({0, height});
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double v = samples[i];
        // In a chart 66 high the lowest value lands at 66 and the highest at 6. A missing value
        // also goes to the base, which keeps the outline one closed shape.
        const double y = std::isfinite(v) ? height - (height - 6) * (v - lo) / (hi - lo) : height;
        shape.push_back({2.0 * double(i), y});
    }
    shape.push_back({width, height});
    return shape;
}

std::vector<ChartBlock> overviewBlocks(const std::vector<ChartClip>& clips, double span, double width, double height) {
    auto ordered = clips;
    // The stable variant keeps the other clips in their given order, so overlapping blocks stack
    // the same way at each draw.
    std::stable_partition(ordered.begin(), ordered.end(), [](const ChartClip& clip) { return !clip.current; });
    std::vector<ChartBlock> blocks;
    blocks.reserve(ordered.size());
    for (const auto& clip : ordered) {
        // The span is the divisor and must be above zero; overviewSpan guarantees at least 1.
        const double x = width * clip.offset / span;
        const double w = std::max(width * clip.duration / span, 4.0);
        blocks.push_back({{x, 2, w, height - 4}, clip.current});
    }
    return blocks;
}

double gridStep(double duration) {
    for (const double step : {5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0}) {
        // For 45 s, a step of 5 would give 9 steps, so 10 is chosen with 4.5.
        if (duration / step <= 8) return step;
    }
    return 1200;
}

std::vector<GridLine> detailGrid(double duration, double width) {
    std::vector<GridLine> lines;
    // Written as a negation so that NaN is turned away too; with NaN the loop's exit test would
    // never hold.
    if (!(duration >= 0)) return lines;
    const double step = gridStep(duration);
    for (int k = 0;; ++k) {
        // Multiplied from k rather than summed up, so no rounding error builds up from line to
        // line.
        const double t = step * k;
        if (t > duration) break;
        lines.push_back({width * t / std::max(duration, 1.0), TimeFormat::clock(t, false)});
    }
    return lines;
}

double p98(std::vector<double> values) {
    if (values.empty()) return 0;
    // For 100 values the index is 98, for 10 it is 9 and for a single one 0. The lower bound of
    // the two keeps it inside the list.
    const auto index = std::min(values.size() - 1, static_cast<std::size_t>(std::floor(0.98 * double(values.size()))));
    // Only the element at the index has to be in its sorted place, which is cheaper than a full
    // sort. The reordering touches this function's own copy. The values must hold no NaN, which
    // would break the ordering; detailScale filters them out.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

std::vector<double> resampledReference(const std::vector<double>& reference, double offset, std::size_t count) {
    std::vector<double> r(count, kNaN);
    for (std::size_t j = 0; j < count; ++j) {
        // With an offset of 10.2, element 3 reads the reference at 13.7, which is 0.3 of element
        // 13 plus 0.7 of element 14.
        const double a = offset + double(j) + 0.5;
        const double floor = std::floor(a);
        // The first test also rejects NaN, and both run before the conversion to size_t, which a
        // negative number would not survive. The second makes sure that element i + 1 exists.
        if (!(floor >= 0) || floor + 1 >= double(reference.size())) continue;
        const auto i = static_cast<std::size_t>(floor);
        const double v0 = reference[i], v1 = reference[i + 1];
        if (std::isfinite(v0) && std::isfinite(v1)) r[j] = v0 + (a - floor) * (v1 - v0);
    }
    return r;
}

double DetailScale::camera(double value) const {
    if (flip) return -value;
    // Maps cameraLow to 0 and cameraHigh to hi. The divisor stays above zero through the defaults
    // 0 and 1 or the minimum gap set in detailScale.
    if (stretch) return (value - cameraLow) / (cameraHigh - cameraLow) * hi;
    return value;
}

double DetailScale::y(double value, double height) const {
    double q = (value - lo) / (hi - lo);
    if (!(q > 0)) q = 0;  // at or below lo, or no ratio at all
    q = std::min(q, 1.0);
    // In a chart 100 high, q = 0 gives 86 and q = 1 gives 10.
    return (height - 14) - (height - 24) * q;
}

DetailScale detailScale(const std::vector<double>& camera, const std::vector<double>& resampled,
                        const std::vector<double>& reference, double offset, ActivityAligner::MatchKind kind) {
    DetailScale scale;
    const auto finiteMax = [](const std::vector<double>& values, double floor) {
        double most = floor;
        for (const double v : values)
            if (std::isfinite(v)) most = std::max(most, v);
        return most;
    };
    switch (kind) {
    case ActivityAligner::MatchKind::speed:
        scale.lo = 0;
        // The floor of 1 keeps the range open when all values are zero or missing.
        scale.hi = std::max(finiteMax(camera, 1), finiteMax(resampled, 1));
        break;
    case ActivityAligner::MatchKind::turns: {
        const auto magnitudes = [](const std::vector<double>& values) {
            std::vector<double> result;
            result.reserve(values.size());
            for (const double v : values)
                if (std::isfinite(v)) result.push_back(std::abs(v));
            return result;
        };
        // Percentiles instead of maxima, so a few spikes don't flatten the rest of the curve; y()
        // clamps what lies beyond. The 0.05 keeps the range from collapsing on a clip without
        // turns.
        const double s = std::max({p98(magnitudes(resampled)), p98(magnitudes(camera)), 0.05});
        scale.lo = -s;
        scale.hi = s;
        // Takes the raw reference, not the resampled one, because the offset is passed along with
        // it. Without a correlation the curve stays unflipped.
        const auto correlation = ActivityAligner::correlation(camera, reference, offset);
        scale.flip = correlation && *correlation < 0;
        break;
    }
    case ActivityAligner::MatchKind::shake: {
        scale.lo = 0;
        scale.hi = finiteMax(resampled, 1);
        scale.stretch = true;
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (const double v : camera) {
            if (!std::isfinite(v)) continue;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // low is still infinite when no camera sample has a value; the default range then stays.
        if (std::isfinite(low)) {
            // A flat camera curve would otherwise divide by zero in camera().
            scale.cameraLow = low;
            scale.cameraHigh = std::max(high, low + 0.000001);
        }
        break;
    }
    }
    return scale;
}

DetailGeometry detailGeometry(const std::vector<double>* camera, const std::vector<double>& reference,
                              const std::optional<ActivityAligner::MatchKind>& kind, double offset, double duration,
                              double width, double height) {
    DetailGeometry geometry;
    geometry.grid = detailGrid(duration, width);
    if (!kind || !camera) return geometry;
    const std::size_t n = camera->size();
    const auto r = resampledReference(reference, offset, n);
    const auto scale = detailScale(*camera, r, reference, offset, *kind);
    const double count = double(std::max<std::size_t>(n, 1));
    // Each sample sits in the middle of its slot: 4 samples across 400 points stand at 50, 150,
    // 250 and 350. The reference uses the same positions, so equal indices line up vertically.
    geometry.camera = pieces(n, [&](std::size_t j) -> std::optional<ChartPoint> {
        const double v = (*camera)[j];
        if (!std::isfinite(v)) return std::nullopt;
        return ChartPoint{width * (double(j) + 0.5) / count, scale.y(scale.camera(v), height)};
    });
    geometry.reference = pieces(n, [&](std::size_t j) -> std::optional<ChartPoint> {
        if (!std::isfinite(r[j])) return std::nullopt;
        return ChartPoint{width * (double(j) + 0.5) / count, scale.y(r[j], height)};
    });
    return geometry;
}

}  // namespace quarrow::app
