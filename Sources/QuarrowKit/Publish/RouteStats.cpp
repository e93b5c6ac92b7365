/*
 * Measures one stretch of a telemetry series. `stats` clamps the range to the ride, collects the
 * altitudes and positions of samples with a fix, and takes distance and moving time as differences
 * between the range's two ends. `climbing` then turns the altitudes into gain and, fed them
 * negated, into loss.
 */
#include "QuarrowKit/Publish/RouteStats.h"

#include "QuarrowKit/Telemetry/TelemetrySeries.h"

#include <algorithm>
#include <functional>

namespace quarrow {

std::vector<double> RouteStats::movingAverage(const std::vector<double>& values, int window) {
    return TelemetrySeries::movingAverage(values, window);
}

std::optional<double> RouteStats::climbing(const std::vector<double>& altitudes, int smoothing) {
    if (altitudes.size() < 2) return std::nullopt;
    const auto smoothed = movingAverage(altitudes, smoothing);
    double base = smoothed.front();
    double sum = 0;
    for (const double v : smoothed) {
        // A rise counts only once it reaches the step, so small wobbles add nothing, while any
        // drop lowers the base at once. With a step of 2, heights 10, 11, 12.5, 12, 14.5 add 2.5
        // twice, giving 5.
        if (v - base >= kClimbStep) {
            sum += v - base;
            base = v;
        } else if (v < base) {
            base = v;
        }
    }
    return sum;
}

RouteStats stats(const TelemetrySeries& series, ClosedRange in) {
    RouteStats result;
    const double upper = std::min(series.duration(), in.upper);
    const double lower = std::max(in.lower, 0.0);
    // Set before the early returns, so a stretch without GPS still has its length; a range outside
    // the ride gives 0.
    result.duration = std::max(upper - lower, 0.0);
    if (!series.isValid() || series.count() < 2) return result;
    const auto indices = series.indexRange(lower, upper);
    if (indices.lower >= indices.upper) return result;

    std::vector<double> altitudes;
    double topSpeed = 0;
    // The upper index is inclusive.
    for (size_t i = indices.lower; i <= indices.upper; ++i) {
        if (!series.hasFix()[i]) continue;
        topSpeed = std::max(topSpeed, series.speed()[i]);
        altitudes.push_back(series.alt()[i]);
        const RideFacts::Coordinate position{series.lat()[i], series.lon()[i]};
        if (!result.start) result.start = position;
        result.end = position;
    }
    if (altitudes.empty()) return result;

    const auto smoothing = static_cast<int>(RouteStats::kClimbSmoothing * TelemetrySeries::kRate);
    result.hasGPS = true;
    result.distance = series.distance()[indices.upper] - series.distance()[indices.lower];
    result.movingTime = series.movingTime()[indices.upper] - series.movingTime()[indices.lower];
    result.topSpeed = topSpeed;
    result.elevationGain = RouteStats::climbing(altitudes, smoothing);
    // Negated, a descent from 100 to 95 is a climb from -100 to -95, so loss follows the same step
    // rule as gain.
    std::vector<double> depths(altitudes.size());
    std::transform(altitudes.begin(), altitudes.end(), depths.begin(), std::negate<>());
    result.elevationLoss = RouteStats::climbing(depths, smoothing);
    const auto smoothed = RouteStats::movingAverage(altitudes, smoothing);
    result.highestPoint = *std::max_element(smoothed.begin(), smoothed.end());
    return result;
}

}  // namespace quarrow
