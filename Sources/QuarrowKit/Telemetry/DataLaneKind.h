#pragma once

#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Activity/ActivityMetric.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace quarrow {

/// What a data lane measures. The case order is the order in which lanes are listed and built; the
/// stored text (also the kind's `id`) is how the visible lanes are remembered.
enum class DataLaneKind {
    lean,
    gForce,
    audio,
    scene,
    brightness,
    power,
    heartRate,
    cadence,
    elevation,
    gradient,
    temperature,
    rpm,
    gear,
    sounds,
};

inline constexpr std::size_t kDataLaneKindCount = 14;

constexpr std::array<base::EnumCase<DataLaneKind>, kDataLaneKindCount> enumCases(DataLaneKind) {
    return {{{DataLaneKind::lean, "lean", "Lean"},
             {DataLaneKind::gForce, "gForce", "G-force"},
             {DataLaneKind::audio, "audio", "Sound level"},
             {DataLaneKind::scene, "scene", "Scene"},
             {DataLaneKind::brightness, "brightness", "Brightness"},
             {DataLaneKind::power, "power", "Power"},
             {DataLaneKind::heartRate, "heartRate", "Heart rate"},
             {DataLaneKind::cadence, "cadence", "Cadence"},
             {DataLaneKind::elevation, "elevation", "Elevation"},
             {DataLaneKind::gradient, "gradient", "Gradient"},
             {DataLaneKind::temperature, "temperature", "Temperature"},
             {DataLaneKind::rpm, "rpm", "RPM"},
             {DataLaneKind::gear, "gear", "Gear"},
             {DataLaneKind::sounds, "sounds", "Sounds"}}};
}

/// The heading a kind is listed under: "Motion", "Audio", "Content", "Activity" or "Engine".
std::string_view group(DataLaneKind kind);
/// Made from a lined-up activity recording.
bool fromActivity(DataLaneKind kind);
/// Made from the engine reading of the ride's soundtrack.
bool fromEngine(DataLaneKind kind);
/// The activity channel the kind is made from; nothing for the camera and engine kinds.
std::optional<ActivityMetric> metric(DataLaneKind kind);
/// The camera stream keys the kind is made from ("GRAV"); empty for the activity and engine kinds.
std::span<const std::string_view> sources(DataLaneKind kind);
/// One sentence shown as the lane's tooltip.
std::string_view help(DataLaneKind kind);

}  // namespace quarrow
