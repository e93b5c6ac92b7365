#pragma once

#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Widgets/WidgetSlot.h"

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string_view>

namespace quarrow {

/// The kinds of widget the overlay draws. The case order is `allCases`; the stored text (also the `id`) is
/// case-sensitive.
enum class WidgetKind {
    speedometer,
    odometer,
    averageSpeed,
    timer,
    map,
    gap,
    label,
    power,
    heartRate,
    cadence,
    temperature,
    elevation,
    gradient,
    lean,
    gForce,
    trace,
    tachometer,
    rpm,
    gear,
    revDial,
    barDash,
};

inline constexpr std::size_t kWidgetKindCount = 21;

constexpr std::array<base::EnumCase<WidgetKind>, kWidgetKindCount> enumCases(WidgetKind) {
    return {{{WidgetKind::speedometer, "speedometer", "Speedometer"},
             {WidgetKind::odometer, "odometer", "Distance"},
             {WidgetKind::averageSpeed, "averageSpeed", "Average speed"},
             {WidgetKind::timer, "timer", "Timer"},
             {WidgetKind::map, "map", "Route map"},
             {WidgetKind::gap, "gap", "Time gap"},
             {WidgetKind::label, "label", "Rider label"},
             {WidgetKind::power, "power", "Power"},
             {WidgetKind::heartRate, "heartRate", "Heart rate"},
             {WidgetKind::cadence, "cadence", "Cadence"},
             {WidgetKind::temperature, "temperature", "Temperature"},
             {WidgetKind::elevation, "elevation", "Elevation profile"},
             {WidgetKind::gradient, "gradient", "Gradient"},
             {WidgetKind::lean, "lean", "Lean angle"},
             {WidgetKind::gForce, "gForce", "G-force"},
             {WidgetKind::trace, "trace", "Data trace"},
             {WidgetKind::tachometer, "tachometer", "Tachometer"},
             {WidgetKind::rpm, "rpm", "RPM"},
             {WidgetKind::gear, "gear", "Gear"},
             {WidgetKind::revDial, "revDial", "Rev dial"},
             {WidgetKind::barDash, "barDash", "Bar dash"}}};
}

/// The inspector's sections; the stored text is the section title.
enum class WidgetGroup { ride, rider, motion, engine, compare };

constexpr std::array<base::EnumCase<WidgetGroup>, 5> enumCases(WidgetGroup) {
    return {{{WidgetGroup::ride, "Speed and route"},
             {WidgetGroup::rider, "Rider (activity file)"},
             {WidgetGroup::motion, "Motion (camera sensors)"},
             {WidgetGroup::engine, "Engine (from sound)"},
             {WidgetGroup::compare, "Compare"}}};
}

WidgetGroup group(WidgetKind kind);
/// Drawn from the clip's GPS positions and speeds.
bool needsGPS(WidgetKind kind);
/// Where the kind sits while the user has not placed it.
WidgetSlot defaultSlot(WidgetKind kind);
/// The kind a command-line text names, in any letter case ("HR", "Rev-Counter", "bar").
std::optional<WidgetKind> widgetKindFromCliName(std::string_view text);

/// The 19 kinds offered for a single ride (all but `gap` and `label`), in the inspector's order.
extern const std::array<WidgetKind, 19> kSingleWidgetKinds;

/// The ranking of widgets within their default slots; `gap` and `label` are not in it and rank after all
/// of these, `gap` first.
extern const std::array<WidgetKind, 19> kWidgetDefaultOrder;

/// The two ready-made widget sets; choosing one replaces the overlay's widgets. Never stored.
enum class WidgetPreset { cycling, motorcycling };

constexpr std::array<base::EnumCase<WidgetPreset>, 2> enumCases(WidgetPreset) {
    return {
        {{WidgetPreset::cycling, "cycling", "Cycling"}, {WidgetPreset::motorcycling, "motorcycling", "Motorcycling"}}};
}

std::set<WidgetKind> widgets(WidgetPreset preset);

}  // namespace quarrow
