#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"

#include <string>

namespace quarrow::app {

class AppModel;

/// The sidebar's engine badge of a ride with a reading: what it says, its help, and what a click does.
namespace EngineBadge {

inline constexpr const char* kSymbol = "gauge.with.dots.needle.67percent";

/// "RPM" with the gears found: "RPM · gears 1–5" when the gear lines carry numbers, "RPM · 4 gears" when
/// they do not, "RPM" without gears, "RPM · no GPS" when the ride had no road speed to find gears with.
std::string text(const EngineAnalysis& reading);
/// "Engine sound read for <bike>. Click to tune it."
std::string help(const EngineAnalysis& reading);
/// Selects the ride and shows it in the edit workspace on the Engine tab, writing the workspace and the
/// tab only when they differ.
void open(AppModel& model, const base::Uuid& ride);

}  // namespace EngineBadge
}  // namespace quarrow::app
