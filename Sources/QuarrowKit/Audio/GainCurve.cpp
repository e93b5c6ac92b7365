#include "QuarrowKit/Audio/GainCurve.h"

#include "Platform/Media/AudioMix.h"

#include <algorithm>

namespace quarrow {
namespace {

// Neighbouring points closer than this are a jump when read.
constexpr double kShortestSegment = 1e-9;
// Neighbouring points closer than this get no ramp in the mixer.
constexpr double kShortestRamp = 1e-4;
constexpr std::int32_t kTimescale = 90000;

media::MediaTime mediaTime(double seconds) { return media::MediaTime::fromSeconds(seconds, kTimescale); }

}  // namespace

double GainCurve::value(double at) const {
    if (points.empty()) return 1;
    if (at <= points.front().t) return points.front().g;
    const auto next =
        std::lower_bound(points.begin() + 1, points.end(), at, [](const Point& p, double t) { return p.t < t; });
    if (next == points.end()) return points.back().g;
    if (next->t == at) return next->g;
    const Point& before = *std::prev(next);
    if (next->t - before.t < kShortestSegment) return next->g;
    return before.g + (at - before.t) * (next->g - before.g) / (next->t - before.t);
}

double GainCurve::valueAfter(double at) const {
    const auto after =
        std::upper_bound(points.begin(), points.end(), at, [](double t, const Point& p) { return t < p.t; });
    // Past the last point at `at` the curve goes on from that point; between points it has no jump.
    if (after != points.begin() && std::prev(after)->t == at) return std::prev(after)->g;
    return value(at);
}

GainCurve GainCurve::multiplied(const GainCurve& other) const {
    std::vector<double> times;
    times.reserve(points.size() + other.points.size());
    for (const Point& p : points) times.push_back(p.t);
    for (const Point& p : other.points) times.push_back(p.t);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    GainCurve product;
    product.points.reserve(times.size());
    for (const double t : times) {
        const double reached = value(t) * other.value(t);
        const double after = valueAfter(t) * other.valueAfter(t);
        product.points.push_back({t, reached});
        if (after != reached) product.points.push_back({t, after});
    }
    return product;
}

void GainCurve::apply(media::AudioMixInputParameters& parameters) const {
    if (points.empty()) return;
    parameters.setVolume(static_cast<float>(points.front().g), media::MediaTime(0, kTimescale));
    for (std::size_t k = 1; k < points.size(); ++k) {
        const Point& from = points[k - 1];
        const Point& to = points[k];
        if (to.t - from.t > kShortestRamp) {
            parameters.setVolumeRamp(static_cast<float>(from.g), static_cast<float>(to.g),
                                     media::TimeRange::fromStartEnd(mediaTime(from.t), mediaTime(to.t)));
        } else if (to.g != from.g) {
            // Without this a jump as the last change would never be heard: a ramp's end gain holds.
            parameters.setVolume(static_cast<float>(to.g), mediaTime(to.t));
        }
    }
}

}  // namespace quarrow
