/*
 * Gathers the facts of a ride from its stretches and sampled data. `add` folds one stretch at a
 * time into running totals, maxima and end points, and `averageSpeed` is derived from those
 * totals. Stretches must be added in ride order, since the first position found becomes `start`
 * and the latest becomes `end`. `stats` and `largest` instead measure a metric or a lane over
 * ranges of ride time, and return none rather than zero when they find no value.
 */
#include "QuarrowKit/Publish/RideFacts.h"

#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/RecordFields.h"
#include "QuarrowKit/Publish/RouteStats.h"
#include "QuarrowKit/Telemetry/DataLane.h"
#include "QuarrowKit/Widgets/RideExtras.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarrow {
namespace {

// How far beyond an activity's first and last sample `Activity::value` still gives a value.
constexpr double kActivityReach = 1.5;

// One table serves both reading and writing, so the two cannot drift apart in their keys.
constexpr auto kCoordinateFields = record::Fields<RideFacts::Coordinate>()
                                       .required("lat", &RideFacts::Coordinate::lat)
                                       .required("lon", &RideFacts::Coordinate::lon);

}  // namespace

RideFacts::Coordinate RideFacts::Coordinate::fromJson(const base::Json& object) {
    return kCoordinateFields.read(object);
}

base::Json RideFacts::Coordinate::toJson() const { return kCoordinateFields.write(*this); }

void RideFacts::add(const RouteStats& stats) {
    // Returning here leaves `distance` and `movingTime` unset rather than 0 when no stretch had
    // GPS.
    if (!stats.hasGPS) {
        rideTime = rideTime.value_or(0) + stats.duration;
        return;
    }
    distance = distance.value_or(0) + stats.distance;
    movingTime = movingTime.value_or(0) + stats.movingTime;
    rideTime = rideTime.value_or(0) + stats.duration;
    if (stats.topSpeed) topSpeed = std::max(topSpeed.value_or(0), *stats.topSpeed);
    if (stats.elevationGain) elevationGain = elevationGain.value_or(0) + *stats.elevationGain;
    if (stats.elevationLoss) elevationLoss = elevationLoss.value_or(0) + *stats.elevationLoss;
    if (stats.highestPoint) {
        // Starts from minus infinity so that a ride wholly below sea level keeps its negative
        // height; starting from 0 would report 0.
        highestPoint = std::max(highestPoint.value_or(-std::numeric_limits<double>::infinity()), *stats.highestPoint);
    }
    if (!start) start = stats.start;
    if (stats.end) end = stats.end;
}

std::optional<double> RideFacts::averageSpeed() const {
    // The comparisons are negated so that NaN fails them too.
    if (!distance || !movingTime || !(*movingTime > 1) || !(*distance > 0)) return std::nullopt;
    return *distance / *movingTime;
}

std::optional<std::string> RideFacts::cameraName(const std::optional<std::string>& deviceName) {
    if (!deviceName) return std::nullopt;
    const std::string name(base::trimmingSpaces(*deviceName));
    if (name.empty()) return std::nullopt;
    // Uppercasing serves the test only: "hero9" becomes "GoPro hero9".
    if (base::uppercased(name).starts_with("HERO")) return "GoPro " + name;
    return name;
}

std::optional<MetricStats> stats(const RideExtras& extras, ActivityMetric metric, const std::vector<ClosedRange>& in) {
    if (!extras.has(metric)) return std::nullopt;
    // Outside these ride times the activity has no value, so no range is walked beyond them (nor forever,
    // for a range without end).
    const double first = extras.activity->times.front() - extras.activityOffset - kActivityReach;
    // Subtracting the offset turns activity times into ride times. Times 10 to 70 with offset 5
    // and a reach of 1.5 give 3.5 to 66.5.
    const double last = extras.activity->times.back() - extras.activityOffset + kActivityReach;
    double sum = 0;
    double largestValue = -std::numeric_limits<double>::infinity();
    long long count = 0;
    for (const auto& range : in) {
        if (!std::isfinite(range.lower)) continue;
        // Samples stay whole seconds from the range's own lower end. With `first` at 3.5, a range
        // from 0.25 to 10 starts at step 4 and ends at step 9, sampling 4.25 to 9.25.
        const double firstStep = std::max(0.0, std::ceil(first - range.lower));
        const double lastStep = std::floor(std::min(range.upper, last) - range.lower);
        for (double step = firstStep; step <= lastStep; ++step) {
            const auto value = extras.value(metric, range.lower + step);
            if (!value || !std::isfinite(*value)) continue;
            sum += *value;
            largestValue = std::max(largestValue, *value);
            // Counts only samples that had a value, so gaps do not pull the average down; a second
            // covered by two ranges counts twice.
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return MetricStats{sum / static_cast<double>(count), largestValue};
}

std::optional<double> largest(const DataLane& lane, const std::vector<ClosedRange>& in) {
    std::optional<double> result;
    for (const auto& range : in) {
        const auto extent = lane.extent(range.lower, range.upper);
        if (!extent) continue;
        // An extent of -42 to 30 gives 42.
        const double magnitude = std::max(std::abs(extent->first), std::abs(extent->second));
        result = std::max(result.value_or(0), magnitude);
    }
    return result;
}

}  // namespace quarrow
