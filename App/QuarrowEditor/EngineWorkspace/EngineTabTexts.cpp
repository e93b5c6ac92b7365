/*
 * Builds the Engine tab's labels, notes and help sentences from a reading, keeping nothing between
 * calls. Many branches turn on whether the reading's gears are named: until then lines go by their
 * position and the texts point to pinning a gear or adding gearing. Shares go through one rounding
 * helper, and the pin menu's header takes its line name from the same function as the list, so the
 * two agree. Line indices arrive as int and are checked against the reading's lines before use.
 */
#include "EngineWorkspace/EngineTabTexts.h"

#include "EngineWorkspace/EngineChartScales.h"
#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/Ordinal.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>

namespace quarrow::app {

std::string percentText(double fraction) { return std::to_string(base::clampedRound<long long>(fraction * 100)) + "%"; }

std::string sharesText(const EngineAnalysis::Summary& summary) {
    return "Heard " + percentText(summary.heard) + " · from gear " + percentText(summary.filled) + " · no reading " +
           percentText(std::max(0.0, 1 - summary.heard - summary.filled));
}

std::string evidenceProgressText(double progress) {
    return "Reading the sound so it can be tuned… " + percentText(progress);
}

// An index outside the lines is not an error: it falls through to the unnamed cases. With no gears
// named, index 2 gives "Gear 3".
std::string gearName(const EngineAnalysis& engine, int index) {
    if (index >= 0 && static_cast<size_t>(index) < engine.lines.size()) {
        if (const auto& gear = engine.lines[static_cast<size_t>(index)].gear) return ordinal(*gear);
    }
    if (engine.gearsNamed()) return "No gear";
    return "Gear " + std::to_string(index + 1);
}

std::string lineNote(const EngineAnalysis& engine, const GearLine& line) {
    // Tested before the offset, so a predicted line tells where it came from even when it has a
    // percentage.
    if (line.predicted) {
        if (line.guessed) return "guessed";
        const auto expected = engine.profile.expectedGears();
        return expected && expected->basis == ExpectedGears::Basis::learned ? "learned" : "from gearing";
    }
    // Only a line without an offset can read "pinned"; a pinned line that has one shows the
    // percentage instead.
    if (!line.offset) {
        if (line.pinned) return "pinned";
        return engine.gearsNamed() && line.gear ? "spacing" : "";
    }
    // The sign is printed for both directions: an offset of 0.04 gives "+4%", -0.03 gives "-3%".
    return base::formatted("%+.0f%%", *line.offset * 100);
}

std::string gearsExplanation(const EngineAnalysis& engine) {
    if (!engine.gearsNamed()) {
        return "Gears are numbered in order: pin one you know (Fixes ▸ Gear Here Is), or add the bike's gearing "
               "(Settings ▸ Bikes), to name them.";
    }
    const auto expected = engine.profile.expectedGears();
    if (!expected) {
        return "Numbered from the pinned gear by the lines' spacing: neighbouring gears are 10–60% apart, a bigger "
               "gap is a gear the ride skipped.";
    }
    if (expected->basis == ExpectedGears::Basis::learned) {
        return "Each gear is a line: RPM rises with speed at a fixed ratio. % = how far it sits from the gears "
               "learned from rides.";
    }
    std::string text =
        "Each gear is a line: RPM rises with speed at a fixed ratio. % = how far it sits from the gearing.";
    // Reached only when the expected gears come from gearing; the learned case has already
    // returned without this sentence.
    if (std::any_of(engine.lines.begin(), engine.lines.end(), [](const GearLine& l) { return l.pinned; })) {
        text += " A pinned gear wins over the gearing.";
    }
    return text;
}

std::string noSpeedText(bool projectHasActivities, bool activityHasGPS) {
    if (projectHasActivities && !activityHasGPS) {
        return "No GPS speed in this clip, so no gears: RPM only. A GPX or FIT file of the ride, lined up with the "
               "clip, can give it speed (the clip's GPS badge in the sidebar).";
    }
    return "No GPS speed in this clip, so no gears: RPM only.";
}

std::optional<std::string> speedText(const EngineAnalysis& engine, const SpeedNoteInputs& clip) {
    // The clip's current link names the activity first; the name kept in the reading serves when
    // that link is not found.
    if (engine.speedFrom) {
        return "Speed from " + clip.linkedActivity.value_or(engine.speedFrom->activity) +
               "'s GPS. The clip's GPS badge in the sidebar switches it.";
    }
    // Written as a negated comparison so that a share that is not a number also gives no note. A
    // share of 0.62 is reported as 62%, while exactly 0.9 counts as good enough to stay silent.
    if (!engine.hadSpeed() || !clip.activityHasGPS || !(clip.cameraGPSShare < 0.9) || !clip.linkedActivity) {
        return std::nullopt;
    }
    return "Speed from the camera's GPS, good for " + percentText(clip.cameraGPSShare) +
           " of the clip. The clip's GPS badge can switch it to " + *clip.linkedActivity + ".";
}

std::string saveGearsHelp(const EngineAnalysis& engine) {
    if (engine.learnedRide()) {
        return "Keep these gears' RPM per speed with " + engine.profile.name +
               " (Settings ▸ Bikes): rides combine, and bikes without gearing get later rides' gears named from them";
    }
    return "Pin a gear you know first (Fixes ▸ Gear Here Is), so the lines have their real gear numbers";
}

std::string savedGearsToast(const LearnedGears::Ride& ride, const EngineProfile& bike) {
    std::string gears;
    for (const int gear : ride.gears()) {
        if (!gears.empty()) gears += ", ";
        gears += ordinal(gear);
    }
    // A bike without learned gears counts as one ride, the one just saved.
    const size_t rides = bike.learned ? bike.learned->rides.size() : 1;
    std::string text = "Saved " + gears + " to " + bike.name + " (" + countText(rides, "ride") + ")";
    if (!bike.gearing && !bike.gearCount) text += ". Set its number of gears in Settings ▸ Bikes to guess the rest.";
    return text;
}

// The bike's own count wins even over a higher numbered line. Without it, lines up to 7th give 7,
// and lines up to 4th still give 6.
int spectrumGearCount(const EngineAnalysis& engine) {
    if (const auto count = engine.profile.numberOfGears()) return *count;
    int top = 0;
    for (const auto& line : engine.lines) top = std::max(top, line.gear.value_or(0));
    return top > 6 ? top : 6;
}

std::string gearPinMenuHelp(const EngineAnalysis& engine, bool hasLine) {
    if (hasLine) {
        return "Say which gear you were in here: this line takes it, and the other lines are numbered from it by "
               "their spacing";
    }
    if (engine.hadSpeed() && !engine.lines.empty()) return "Move the playhead to where the Gear lane shows a gear";
    return "Needs gear lines (GPS speed and clear engine sound)";
}

std::string gearPinMenuHeader(const EngineAnalysis& engine, int line, double playhead, UnitSystem units) {
    // The ratio below indexes the lines directly, so a line that is not there must end here with
    // an empty header.
    if (line < 0 || static_cast<size_t>(line) >= engine.lines.size()) return {};
    return "At " + TimeFormat::clock(playhead) + ": line now " + gearName(engine, line) + " (" +
           ratioText(engine.lines[static_cast<size_t>(line)].rpmPerMps, units) + ")";
}

}  // namespace quarrow::app
