#pragma once

#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"

#include <optional>
#include <string>

namespace quarrow::app {

// The Engine tab's texts: pure functions of the stored reading and what the tab knows of the clip.

/// A fraction as a whole percent, halves away from zero: 0.625 → "63%".
std::string percentText(double fraction);
/// "Heard 63% · from gear 20% · no reading 18%"; the third share never below 0%.
std::string sharesText(const EngineAnalysis::Summary& summary);
/// "Reading the sound so it can be tuned… 42%".
std::string evidenceProgressText(double progress);

/// A line's name in the list: its gear as an ordinal, "No gear" when others are named, else "Gear 3".
std::string gearName(const EngineAnalysis& engine, int index);
/// The note at the end of a line's row: where a predicted line came from, "pinned", "spacing", or the
/// signed percentage off the expected gear.
std::string lineNote(const EngineAnalysis& engine, const GearLine& line);
/// The sentence under the gear lines on how they were numbered.
std::string gearsExplanation(const EngineAnalysis& engine);
/// The text shown instead of the charts when the reading has no road speed.
std::string noSpeedText(bool projectHasActivities, bool activityHasGPS);

/// What the speed note needs of the clip: the linked activity's name when it is found.
struct SpeedNoteInputs {
    std::optional<std::string> linkedActivity;
    bool activityHasGPS = false;
    double cameraGPSShare = 1;
};
/// Where the reading's road speed comes from, when worth saying.
std::optional<std::string> speedText(const EngineAnalysis& engine, const SpeedNoteInputs& clip);

/// "Save Gears to Bike"'s hover help.
std::string saveGearsHelp(const EngineAnalysis& engine);
/// The toast after saving: "Saved 2nd, 3rd, 4th to Trail (3 rides)".
std::string savedGearsToast(const LearnedGears::Ride& ride, const EngineProfile& bike);
/// How many gears the spectrum chart's pin menu offers: the bike's, else the highest numbered line above
/// 6, else 6.
int spectrumGearCount(const EngineAnalysis& engine);

/// "Gear Here Is"'s help text, with or without a line at the playhead.
std::string gearPinMenuHelp(const EngineAnalysis& engine, bool hasLine);
/// "At 1:23: line now 3rd (100 rpm per km/h)".
std::string gearPinMenuHeader(const EngineAnalysis& engine, int line, double playhead, UnitSystem units);

}  // namespace quarrow::app
