/*
 * Builds the elevation curve of a ride and reads it at a given time. make() collects time, height
 * and distance per instant in parallel lists, smooths the heights, and derives climb and
 * normalised positions from the result. at() finds the two samples around a time by binary search,
 * which relies on the times being ascending.
 */
#include "QuarrowKit/Widgets/ElevationProfile.h"

#include <algorithm>
#include <cmath>

namespace quarrow {

std::optional<ElevationProfile> ElevationProfile::make(const TelemetrySeries& series, const RideExtras& extras,
                                                       std::pair<double, double> range, int samples) {
    const auto [a, b] = range;
    // No intervals would put every instant at 0 / 0.
    if (!(std::isfinite(a) && std::isfinite(b) && a < b) || samples < 1) return std::nullopt;

    std::vector<double> times;
    std::vector<double> raw;
    std::vector<double> distances;
    // Both ends are included: 10 s to 20 s with 4 intervals samples 10, 12.5, 15, 17.5 and 20 s.
    for (int i = 0; i <= samples; ++i) {
        const double t = a + (b - a) * i / samples;
        const TelemetryState state = series.state(t);
        std::optional<double> elevation = extras.value(ActivityMetric::altitude, t);
        // The fix is checked because the series interpolates an altitude across gaps as well.
        if (!elevation && series.isValid() && state.hasFix) elevation = state.alt;
        if (!elevation) continue;
        // Distances are later scaled to their own span, so seconds can stand in for metres and
        // spread the samples by time.
        double distance = t;
        if (series.isValid()) {
            distance = state.distance;
        } else if (extras.activity) {
            distance = extras.value(ActivityMetric::distance, t).value_or(t);
        }
        // The three lists grow together, so one index means the same instant in each.
        times.push_back(t);
        raw.push_back(*elevation);
        distances.push_back(distance);
    }
    const std::size_t count = times.size();
    if (count < 2) return std::nullopt;

    ElevationProfile profile;
    profile.elevations.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Mean of up to five samples, fewer at the ends: the first uses itself and the two after
        // it, if there are that many.
        const std::size_t from = i >= 2 ? i - 2 : 0;
        const std::size_t to = std::min(i + 2, count - 1);
        double sum = 0;
        for (std::size_t j = from; j <= to; ++j) sum += raw[j];
        profile.elevations[i] = sum / static_cast<double>(to - from + 1);
    }
    profile.gain.assign(count, 0);
    // Only rises add up: smoothed heights 100, 103, 101, 104 give gains 0, 3, 3, 6.
    for (std::size_t k = 0; k + 1 < count; ++k) {
        profile.gain[k + 1] = profile.gain[k] + std::max(profile.elevations[k + 1] - profile.elevations[k], 0.0);
    }
    // The floor keeps a ride that covers no distance from dividing 0 by 0; its samples all get
    // position 0.
    const double span = std::max(distances.back() - distances.front(), 1e-6);
    profile.x.resize(count);
    for (std::size_t i = 0; i < count; ++i) profile.x[i] = (distances[i] - distances.front()) / span;
    const auto [lo, hi] = std::minmax_element(profile.elevations.begin(), profile.elevations.end());
    const double low = *lo;
    const double rise = *hi - *lo;
    profile.y.resize(count);
    // A rise under 1 m is drawn as a level line at half height instead of being stretched to the
    // full height. From 200 m to 250 m, 210 m gives 0.2.
    for (std::size_t i = 0; i < count; ++i) profile.y[i] = rise < 1 ? 0.5 : (profile.elevations[i] - low) / rise;
    profile.times = std::move(times);
    return profile;
}

ElevationProfile::Reading ElevationProfile::at(double at) const {
    if (times.empty()) return {};
    if (!(at > times.front())) return {0, elevations.front(), 0};  // NaN reads as the start
    if (at >= times.back()) return {1, elevations.back(), gain.back()};
    // The first sample i with times[i] < at ≤ times[i + 1].
    const std::size_t next = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), at) - times.begin());
    // The early returns leave a time after the first sample and before the last, so next is at
    // least 1 and in range. With times 10, 12.5 and 15, reading 12.5 gives i = 0 and f = 1, which
    // is sample 1 itself.
    const std::size_t i = next - 1;
    const double f = (at - times[i]) / std::max(times[next] - times[i], 1e-9);
    // lerp lands exactly on a sample at its own time.
    const auto blend = [&](const std::vector<double>& values) { return std::lerp(values[i], values[next], f); };
    return {blend(x), blend(elevations), blend(gain)};
}

}  // namespace quarrow
