#pragma once

#include "Platform/Foundation/StoredEnum.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace quarrow {

/// The channels an activity can carry. The case order is the metric order used wherever channels are
/// listed; the stored text is the channel's identifier.
enum class ActivityMetric {
    speed,        // metres per second
    distance,     // metres from the recording's start, cumulative
    altitude,     // metres
    heartRate,    // beats per minute
    cadence,      // revolutions per minute
    power,        // watts
    temperature,  // degrees Celsius
    grade,        // percent, rise over run × 100
};

inline constexpr std::size_t kActivityMetricCount = 8;

constexpr std::array<base::EnumCase<ActivityMetric>, kActivityMetricCount> enumCases(ActivityMetric) {
    return {{{ActivityMetric::speed, "speed", "Speed"},
             {ActivityMetric::distance, "distance", "Distance"},
             {ActivityMetric::altitude, "altitude", "Elevation"},
             {ActivityMetric::heartRate, "heartRate", "Heart rate"},
             {ActivityMetric::cadence, "cadence", "Cadence"},
             {ActivityMetric::power, "power", "Power"},
             {ActivityMetric::temperature, "temperature", "Temperature"},
             {ActivityMetric::grade, "grade", "Gradient"}}};
}

/// The short name used inside running text: "speed", "elevation", "HR", …
constexpr std::string_view shortName(ActivityMetric metric) {
    constexpr std::array<std::string_view, kActivityMetricCount> kNames = {
        "speed", "distance", "elevation", "HR", "cadence", "power", "temperature", "gradient"};
    return kNames[static_cast<std::size_t>(metric)];
}

}  // namespace quarrow
