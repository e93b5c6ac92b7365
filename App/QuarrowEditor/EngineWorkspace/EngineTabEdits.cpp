/*
 * Holds the edits behind the Engine tab's controls, most of them small changes made in place to a
 * tuning or profile the caller owns. The analysis passed beside it is read only and reflects the
 * tuning it was tracked with, so it can lag behind the working copy; pins are matched to its
 * checks by id, and gear lines are carried over as rpm-per-speed ratios rather than indexes.
 * Nothing here tracks the sound again. Only saveGearsToBike writes to the model and the settings.
 */
#include "EngineWorkspace/EngineTabEdits.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "EngineWorkspace/EngineChartScales.h"
#include "EngineWorkspace/EngineTabTexts.h"
#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Core/Ordinal.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app {

namespace {

template <class T>
void eraseID(std::vector<T>& list, const base::Uuid& id) {
    std::erase_if(list, [&](const T& entry) { return entry.id == id; });
}

}  // namespace

std::vector<FixRow> fixRows(const EngineTuning& tuning, const EngineAnalysis& engine) {
    std::vector<FixRow> rows;
    for (const auto& pin : tuning.pins) {
        rows.push_back(
            {pin.id, pin.time, "pin",
             TimeFormat::clock(pin.time, true) + " · " + std::to_string(base::clampedCast<long long>(pin.rpm)) + " rpm",
             false});
    }
    for (const auto& pin : tuning.gearPins) {
        // A pin the analysis has no check for, such as one added since it was tracked, is shown as
        // an ordinary pin; only a check that says unused marks it as left out.
        const auto check = std::find_if(engine.gearPins.begin(), engine.gearPins.end(),
                                        [&](const GearPinCheck& c) { return c.id == pin.id; });
        const bool leftOut = check != engine.gearPins.end() && !check->used;
        rows.push_back(
            {pin.id, pin.time, leftOut ? "exclamationmark.triangle" : "pin",
             TimeFormat::clock(pin.time, true) + " · " + ordinal(pin.gear) + " gear" + (leftOut ? " (left out)" : ""),
             leftOut});
    }
    for (const auto& span : tuning.spans) {
        std::string detail;
        if (!span.gear) {
            // A span without a gear marks a stretch where no engine is heard; the other branches
            // look up which line the span's ratio belongs to in this analysis.
            detail = "no engine";
        } else if (const auto line = engine.lineIndexFor(span); !line) {
            detail = "a gear line no longer found";
        } else if (const auto& gear = engine.lines[static_cast<size_t>(*line)].gear) {
            detail = ordinal(*gear) + " gear";
        } else {
            // Lines without a gear are numbered from one when the analysis names no gears, so
            // index 2 reads "gear 3".
            detail = engine.gearsNamed() ? "a line with no gear" : "gear " + std::to_string(*line + 1);
        }
        rows.push_back({span.id, span.start, span.gear ? "gearshape" : "speaker.slash",
                        TimeFormat::clock(span.start, true) + "–" + TimeFormat::clock(span.end, true) + " · " + detail,
                        false});
    }
    // The sort is stable, so fixes at the same time keep the order they were added in: RPM pins,
    // gear pins, then spans.
    std::stable_sort(rows.begin(), rows.end(), [](const FixRow& a, const FixRow& b) { return a.time < b.time; });
    return rows;
}

// A row carries only its id, not its kind, so all three lists are searched; an id found in none
// changes nothing.
void removeFix(EngineTuning& tuning, const base::Uuid& id) {
    eraseID(tuning.pins, id);
    eraseID(tuning.gearPins, id);
    eraseID(tuning.spans, id);
}

bool gearPinNoteShown(const EngineTuning& working, const EngineAnalysis& engine) {
    // The note speaks of the gear pins the analysis was tracked with, so it is hidden as soon as
    // the working pins differ from those.
    return engine.gearPinNote().has_value() && engine.tuning.gearPins == working.gearPins;
}

// The one-second margin keeps a trim that is nearly the whole ride from counting: in a 60 s ride,
// 0 to 59.5 does not, 0 to 50 does.
bool hasInOut(double clipStart, double clipEnd, double rideDuration) { return clipEnd - clipStart < rideDuration - 1; }

void addInOutSpan(EngineTuning& tuning, double clipStart, double clipEnd, std::optional<int> gear,
                  std::optional<double> rpmPerMps) {
    // The ends are put in order, so In and Out may come either way round; a ratio given without a
    // gear is dropped.
    tuning.spans.push_back(EngineTuning::Span::make(std::min(clipStart, clipEnd), std::max(clipStart, clipEnd), gear,
                                                    gear ? rpmPerMps : std::nullopt));
}

double pinEditorStart(const EngineAnalysis& engine, double playhead, const std::optional<EngineProfile>& profile) {
    // Falls back from the measured RPM to half the bike's maximum, 5000 for a bike that revs to
    // 10000, and to 4000 without a profile.
    const double rpm = engine.rpmAt(playhead).value_or(profile ? profile->maxRPM / 2 : 4000);
    return std::round(rpm);
}

bool canPinRPM(double rpm) { return std::isfinite(rpm) && rpm >= 300; }

bool addRPMPin(EngineTuning& tuning, double playhead, double rpm) {
    if (!canPinRPM(rpm) || !std::isfinite(playhead)) return false;
    tuning.pins.push_back(EngineTuning::Pin::make(playhead, rpm));
    return true;
}

std::optional<int> lineAtPlayhead(const EngineAnalysis& engine, double playhead) {
    if (!engine.hadSpeed()) return std::nullopt;
    return engine.lineIndexAt(playhead);
}

int gearChoices(const EngineAnalysis& engine) {
    const int count = engine.profile.numberOfGears().value_or(6);
    int top = 0;
    // A line can carry a higher gear than the bike's count, and that gear must stay on offer: 5
    // gears and a line named 6 give 6 choices.
    for (const auto& line : engine.lines) top = std::max(top, line.gear.value_or(0));
    // A bike whose gearing lists no gears still gets a first gear to offer.
    return std::clamp(std::max(count, top), 1, 10);
}

void addGearPin(EngineTuning& tuning, double playhead, int gear, const GearLine& line) {
    // A new pin replaces those less than half a second away: with one at 10.0 s, a pin at 10.4 s
    // takes its place, while one at 10.5 s is added beside it.
    std::erase_if(tuning.gearPins,
                  [&](const EngineTuning::GearPin& pin) { return std::abs(pin.time - playhead) < 0.5; });
    tuning.gearPins.push_back(EngineTuning::GearPin::make(playhead, gear, line.rpmPerMps));
}

bool addSpectrumPin(EngineTuning& tuning, const EngineAnalysis& engine, int line, int gear) {
    if (line < 0 || static_cast<size_t>(line) >= engine.lines.size()) return false;
    // The pin needs a moment when this line was ridden, and this is looked up before anything is
    // erased, so a refusal leaves the tuning untouched.
    const auto stretch = engine.longestStretchOnLine(line);
    if (!stretch) return false;
    // Earlier pins that the analysis placed on this line give way to the new one. Pins it has not
    // checked yet have no known line and stay.
    std::erase_if(tuning.gearPins, [&](const EngineTuning::GearPin& pin) {
        return std::any_of(engine.gearPins.begin(), engine.gearPins.end(),
                           [&](const GearPinCheck& check) { return check.id == pin.id && check.line == line; });
    });
    // The middle of the longest stretch is used, 25 s for one from 20 to 30 s, which keeps the pin
    // away from the gear changes at its ends.
    tuning.gearPins.push_back(EngineTuning::GearPin::make((stretch->first + stretch->second) / 2, gear,
                                                          engine.lines[static_cast<size_t>(line)].rpmPerMps));
    return true;
}

void setHidden(EngineTuning& tuning, double rpmPerMps, bool hidden) {
    // Matching entries are removed first in both cases, so hiding a line twice still leaves one
    // entry. isHiddenRatio decides what matches, rather than exact equality.
    std::erase_if(tuning.hiddenLines, [&](double h) { return isHiddenRatio({h}, rpmPerMps); });
    if (hidden) tuning.hiddenLines.push_back(rpmPerMps);
}

std::optional<EngineProfile> withRange(const EngineProfile& profile, RangeEnd end, double value) {
    if (!std::isfinite(value) || value <= 0) return std::nullopt;
    EngineProfile copy = profile;
    (end == RangeEnd::idle ? copy.idleRPM : copy.maxRPM) = value;
    // The maximum must be more than twice the idle: 1500 needs a maximum above 3000. Written as a
    // negation so that a NaN at the other end is refused too.
    if (!(copy.maxRPM > 2 * copy.idleRPM)) return std::nullopt;
    return copy;
}

void restoreDefaults(EngineTuning& tuning, std::optional<EngineProfile>& profile,
                     const std::vector<EngineProfile>& bikeChoices) {
    // Only the five settings below go back to their defaults; pins, spans and hidden lines are the
    // user's own work and stay.
    const EngineTuning defaults;
    tuning.smoothing = defaults.smoothing;
    tuning.gearTrust = defaults.gearTrust;
    tuning.readings = defaults.readings;
    tuning.fillFromGears = defaults.fillFromGears;
    tuning.leaveOutTalking = defaults.leaveOutTalking;
    if (!profile) return;
    const auto saved = std::find_if(bikeChoices.begin(), bikeChoices.end(),
                                    [&](const EngineProfile& bike) { return bike.id == profile->id; });
    // The rev range goes back to the saved bike's values; a bike that is not among the choices has
    // none to return to and keeps its range.
    if (saved == bikeChoices.end()) return;
    profile->idleRPM = saved->idleRPM;
    profile->maxRPM = saved->maxRPM;
}

SpeedNoteInputs speedNoteInputs(const AppModel& model, const RideItem& item) {
    SpeedNoteInputs inputs;
    if (item.link()) {
        if (const auto activity = model.activity(item.link()->activityID)) {
            inputs.linkedActivity = activity->url().filename().string();
        }
    }
    inputs.activityHasGPS = item.activityHasGPS();
    inputs.cameraGPSShare = item.cameraGPSShare();
    return inputs;
}

bool saveGearsToBike(AppModel& model, const EngineAnalysis& engine, const std::vector<EngineProfile>& bikeChoices,
                     std::optional<EngineProfile>& profile) {
    const auto ride = engine.learnedRide();
    if (!ride) return false;
    const auto chosen = std::find_if(bikeChoices.begin(), bikeChoices.end(),
                                     [&](const EngineProfile& bike) { return bike.id == engine.profile.id; });
    // The copy from before learning is kept because saveBikeChanges takes both states, which lets
    // it tell what this ride changed.
    const EngineProfile before = chosen != bikeChoices.end() ? *chosen : engine.profile;
    EngineProfile bike = before;
    bike.learnGears(engine);
    // Only the ride learned here goes into the bike as the stored list holds it: what another editor changed
    // in it since this one read it stays.
    auto& settings = model.settings();
    settings.saveBikeChanges(before, bike);
    // Read only after the save, so that the entry found already holds the merged result.
    const auto& listed = settings.bikes();
    for (std::size_t index = 0; index < listed.size(); ++index) {
        if (listed[index].id != bike.id) continue;
        // As stored, with what another editor learned; a bike a newer version changed keeps its own copy here.
        if (settings.unreadBikeKeys(index).empty()) bike = listed[index];
        break;
    }
    if (model.projectBike() && model.projectBike()->id == bike.id) model.setProjectBike(bike);
    if (profile) {
        // Only what was learned is copied over, so a rev range being edited in the working profile
        // is not overwritten.
        profile->learned = bike.learned;
        if (bike.gearCount) profile->gearCount = bike.gearCount;
    }
    model.showToast(savedGearsToast(*ride, bike));
    return true;
}

}  // namespace quarrow::app
