#pragma once

#include "EngineWorkspace/EngineTabTexts.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;
class RideItem;

// The Engine tab's edits of its working copy (the bike `profile` and the `tuning` being edited) and the
// rules its controls follow. Pure functions, except `saveGearsToBike`, which writes the user's bikes.

/// One listed fix: an RPM pin, a gear pin or a span.
struct FixRow {
    base::Uuid id;
    double time = 0;     // what the rows are sorted by
    std::string symbol;  // "pin", "exclamationmark.triangle", "speaker.slash" or "gearshape"
    std::string text;
    bool leftOut = false;  // the stored reading left this gear pin out
    bool operator==(const FixRow&) const = default;
};

/// Pins, then gear pins, then spans, each in stored order, sorted stably by time.
std::vector<FixRow> fixRows(const EngineTuning& tuning, const EngineAnalysis& engine);
/// Removes the pin, gear pin or span with that id.
void removeFix(EngineTuning& tuning, const base::Uuid& id);
/// Whether the gear pin note of the stored reading speaks of the pins being edited.
bool gearPinNoteShown(const EngineTuning& working, const EngineAnalysis& engine);

/// Whether the clip's in and out points cut more than one second off the ride.
bool hasInOut(double clipStart, double clipEnd, double rideDuration);
/// Appends a span over the clip's in–out range: no engine without a gear, else that gear's line.
void addInOutSpan(EngineTuning& tuning, double clipStart, double clipEnd, std::optional<int> gear,
                  std::optional<double> rpmPerMps);

/// The RPM the pin editor opens with: the reading's at the playhead, else half the bike's top, else 4000,
/// rounded.
double pinEditorStart(const EngineAnalysis& engine, double playhead, const std::optional<EngineProfile>& profile);
/// Whether a typed pin RPM can be pinned: finite and at least 300.
bool canPinRPM(double rpm);
/// Appends an RPM pin at the playhead; false, and nothing changed, for an RPM `canPinRPM` refuses or a
/// playhead that is not finite.
bool addRPMPin(EngineTuning& tuning, double playhead, double rpm);
/// The gear line under the playhead when the reading has road speed.
std::optional<int> lineAtPlayhead(const EngineAnalysis& engine, double playhead);
/// How many gears "Gear Here Is" offers: the bike's (6 when unknown) or the highest numbered line, at
/// most 10 and at least 1.
int gearChoices(const EngineAnalysis& engine);
/// Replaces the gear pins within 0.5 s of the playhead by one on that line.
void addGearPin(EngineTuning& tuning, double playhead, int gear, const GearLine& line);
/// Names a found line as a gear from the spectrum chart: the pins on that line give way to one at the
/// middle of its longest stretch. False, and nothing changed, for a line that is not there or has no frames.
bool addSpectrumPin(EngineTuning& tuning, const EngineAnalysis& engine, int line, int gear);

/// Turns the line at a ratio off or on: every hidden ratio within 2 % of it goes, then it is added when off.
void setHidden(EngineTuning& tuning, double rpmPerMps, bool hidden);

enum class RangeEnd { idle, top };
/// The profile with the idle or top RPM typed; none when the value is not finite, 0 or less, or would
/// leave the top at or below twice the idle.
std::optional<EngineProfile> withRange(const EngineProfile& profile, RangeEnd end, double value);
/// The five reading settings back to their defaults (the fixes stay) and the RPM range back to the bike of
/// the same id among the choices, when there is one.
void restoreDefaults(EngineTuning& tuning, std::optional<EngineProfile>& profile,
                     const std::vector<EngineProfile>& bikeChoices);

/// What the speed note needs of the clip and its linked activity.
SpeedNoteInputs speedNoteInputs(const AppModel& model, const RideItem& item);

/// Keeps the reading's numbered gears with its bike: the bike of the same id among the choices (else the
/// reading's own) learns them, and that ride alone is saved into the user's bike as stored
/// (`AppSettings::saveBikeChanges`: a bike another editor removed is not added back unasked); the project's
/// bike follows when it is the same, and the working profile takes the learned gears. Shows the toast.
/// Nothing without numbered gears; false then.
bool saveGearsToBike(AppModel& model, const EngineAnalysis& engine, const std::vector<EngineProfile>& bikeChoices,
                     std::optional<EngineProfile>& profile);

}  // namespace quarrow::app
