#pragma once

#include "Platform/Foundation/StoredEnum.h"

#include <array>
#include <optional>
#include <string_view>

namespace quarrow {

/// What the data-trace widget plots. Power, heart rate and cadence come from a lined-up activity; lean and
/// g-force from the camera's motion sensors; RPM from an engine-sound reading.
enum class TraceChannel { speed, power, heartRate, cadence, lean, gForce, rpm };

constexpr std::array<base::EnumCase<TraceChannel>, 7> enumCases(TraceChannel) {
    return {{{TraceChannel::speed, "speed", "Speed"},
             {TraceChannel::power, "power", "Power"},
             {TraceChannel::heartRate, "heartRate", "Heart rate"},
             {TraceChannel::cadence, "cadence", "Cadence"},
             {TraceChannel::lean, "lean", "Lean angle"},
             {TraceChannel::gForce, "gForce", "G-force"},
             {TraceChannel::rpm, "rpm", "Engine RPM"}}};
}

/// Plotted from the camera's motion sensors.
constexpr bool needsMotion(TraceChannel channel) {
    return channel == TraceChannel::lean || channel == TraceChannel::gForce;
}
/// Plotted from an engine-sound reading.
constexpr bool needsEngine(TraceChannel channel) { return channel == TraceChannel::rpm; }

/// The channel a command-line text names, in any letter case ("HR", "watts", "g-force").
std::optional<TraceChannel> traceChannelFromCliName(std::string_view text);

}  // namespace quarrow
