/*
 * Samples one channel of a ride at evenly spaced instants and scales the result for drawing.
 * `make` asks `value` for each instant, notes the extremes, chooses a vertical range that suits
 * the channel and only then maps the samples into it. `format`, `unit` and `baseline` work from
 * the finished trace and depend on its stored channel, so the channel has to be set before they
 * are used.
 */
#include "QuarrowKit/Widgets/TraceData.h"

#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Widgets/GroupedNumber.h"

#include <algorithm>
#include <cmath>

namespace quarrow {
namespace {

// A ride without the lane and a lane without a value at this time both give nothing, so callers
// can't tell them apart.
std::optional<double> laneValue(const RideExtras& extras, DataLaneKind kind, double at) {
    const auto lane = extras.motion.find(kind);
    if (lane == extras.motion.end()) return std::nullopt;
    if (const auto value = lane->second.value(at)) return *value;
    return std::nullopt;
}

}  // namespace

// Checks only that the source of the data is present. `make` can still return nothing when fewer
// than two samples in its range have a value.
bool TraceData::available(TraceChannel channel, const TelemetrySeries& series, const RideExtras& extras) {
    switch (channel) {
    case TraceChannel::speed:
        return series.isValid();
    case TraceChannel::power:
        return extras.has(ActivityMetric::power);
    case TraceChannel::heartRate:
        return extras.has(ActivityMetric::heartRate);
    case TraceChannel::cadence:
        return extras.has(ActivityMetric::cadence);
    case TraceChannel::lean:
        return extras.motion.contains(DataLaneKind::lean);
    case TraceChannel::gForce:
        return extras.motion.contains(DataLaneKind::gForce);
    case TraceChannel::rpm:
        return extras.engine != nullptr;
    }
    return false;
}

std::optional<double> TraceData::value(TraceChannel channel, const TelemetrySeries& series, const RideExtras& extras,
                                       double at) {
    switch (channel) {
    case TraceChannel::speed:
        return series.speed(at);
    case TraceChannel::power:
        // Power is read through `power3s`, unlike heart rate and cadence, which are read as plain
        // activity values.
        return extras.power3s(at);
    case TraceChannel::heartRate:
        return extras.value(ActivityMetric::heartRate, at);
    case TraceChannel::cadence:
        return extras.value(ActivityMetric::cadence, at);
    case TraceChannel::lean:
        return laneValue(extras, DataLaneKind::lean, at);
    case TraceChannel::gForce:
        return laneValue(extras, DataLaneKind::gForce, at);
    case TraceChannel::rpm:
        return extras.rpm(at);
    }
    return std::nullopt;
}

std::optional<TraceData> TraceData::make(TraceChannel channel, const TelemetrySeries& series, const RideExtras& extras,
                                         std::pair<double, double> range, int samples) {
    const auto [b, c] = range;
    // No intervals would put every instant at 0 / 0.
    if (!(std::isfinite(b) && std::isfinite(c) && b < c) || samples < 1) return std::nullopt;

    TraceData trace;
    trace.channel = channel;
    std::vector<std::optional<double>> values;
    std::optional<std::size_t> lowIndex;
    std::optional<std::size_t> highIndex;
    for (int k = 0; k <= samples; ++k) {
        // Both ends are included: a range of 10 to 20 with 4 intervals gives 10, 12.5, 15, 17.5
        // and 20. `times` and `values` grow together, gaps included, so one index fits both.
        const double t = b + (c - b) * k / samples;
        trace.times.push_back(t);
        const std::optional<double> v = value(channel, series, extras, t);
        values.push_back(v);
        if (!v) continue;
        // Strict comparisons keep the first of equal extremes.
        if (!lowIndex || *v < *values[*lowIndex]) lowIndex = values.size() - 1;
        if (!highIndex || *v > *values[*highIndex]) highIndex = values.size() - 1;
    }
    // From here on both extreme indexes are set, which the dereferences below rely on.
    if (std::count_if(values.begin(), values.end(), [](const auto& v) { return v.has_value(); }) < 2) {
        return std::nullopt;
    }
    trace.low = *values[*lowIndex];
    trace.high = *values[*highIndex];

    switch (channel) {
    case TraceChannel::heartRate: {
        // Heart rate doesn't start at zero, which would flatten the curve. For 120 to 170 the pad
        // is 4, giving 116 to 174; a constant 150 still gets 148 to 152.
        const double pad = std::max((trace.high - trace.low) * 0.08, 2.0);
        trace.yMin = trace.low - pad;
        trace.yMax = trace.high + pad;
        break;
    }
    case TraceChannel::lean: {
        // Equal reach on both sides keeps upright in the middle: -32 to 20 becomes -32 to 32. The
        // minimum of 5 degrees stops small wobbles from filling the height.
        const double reach = std::max({std::abs(trace.low), std::abs(trace.high), 5.0});
        trace.yMin = -reach;
        trace.yMax = reach;
        break;
    }
    default:
        // Zero is kept in the range, so power from 100 to 300 is drawn over 0 to 300.
        trace.yMin = std::min(trace.low, 0.0);
        trace.yMax = trace.high;
        break;
    }
    // A trace that is zero throughout has no height, and `point` would divide by zero. The heart
    // rate and lean ranges always span at least 4 and 10, so they don't need this.
    if (trace.yMax - trace.yMin < 1e-6) trace.yMax = trace.yMin + 1;

    // Call this only for an index that has a value, and only once the vertical range is final.
    const auto point = [&](std::size_t k) {
        return base::Point{static_cast<double>(k) / samples, (*values[k] - trace.yMin) / (trace.yMax - trace.yMin)};
    };
    for (std::size_t k = 0; k < values.size(); ++k) {
        trace.points.push_back(values[k] ? std::optional(point(k)) : std::nullopt);
    }
    // With a low of -41 and a high of 38 the low is marked. Equal leans mark the high one.
    const bool leansFurther = channel == TraceChannel::lean && std::abs(trace.low) > std::abs(trace.high);
    trace.highPoint = point(leansFurther ? *lowIndex : *highIndex);
    return trace;
}

std::string TraceData::format(double value, UnitSystem units) const {
    switch (channel) {
    case TraceChannel::speed:
        return base::formatted("%.0f", speed(units, value));
    case TraceChannel::lean:
        // The sign is dropped, so a lean of -32 reads "32°" and the text doesn't tell the side.
        return base::formatted("%.0f°", std::abs(value));
    case TraceChannel::gForce:
        return base::formatted("%.2f", value);
    case TraceChannel::rpm:
        // Rounded to the nearest 50, so 6320 becomes 6300 and the figure doesn't flicker with
        // small changes.
        return grouped(std::round(value / 50) * 50);
    case TraceChannel::power:
    case TraceChannel::heartRate:
    case TraceChannel::cadence:
        return grouped(value);
    }
    return {};
}

std::string TraceData::unit(UnitSystem units) const {
    switch (channel) {
    case TraceChannel::speed:
        return std::string(speedUnit(units));
    case TraceChannel::power:
        return "W";
    case TraceChannel::heartRate:
        return "BPM";
    case TraceChannel::cadence:
    case TraceChannel::rpm:
        return "RPM";
    case TraceChannel::lean:
        return "";
    case TraceChannel::gForce:
        return "G";
    }
    return {};
}

double TraceData::baseline() const {
    if (channel != TraceChannel::lean) return 0;
    // For a range of -32 to 32 this is 32 / 64 = 0.5.
    return std::max(std::min((0 - yMin) / (yMax - yMin), 1.0), 0.0);
}

}  // namespace quarrow
