/*
 * Runs the developer options as a chain in which each step receives the next one as a callback:
 * pins at times, then the spectrum pin, then the printed reading. A step that does not apply calls
 * the next at once; one that edits the tuning first waits until the ride's reading carries the
 * same pins as the working copy. The generation number, raised by each new run and by cancelling,
 * tells a waiting step whether it may still pause. A wait can also run out, so what follows it
 * must cope with a reading that is absent or not yet re-tuned.
 */
#include "EngineWorkspace/EngineDevRun.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "EngineWorkspace/EngineChartScales.h"
#include "EngineWorkspace/EngineDevOptions.h"
#include "EngineWorkspace/EngineTabEdits.h"
#include "EngineWorkspace/EngineTabState.h"
#include "Support/Output.h"
#include "Support/Scheduler.h"

#include <algorithm>

namespace quarrow::app {

// The state and the output are held by reference and must outlive this object; the arguments and
// hooks are its own.
EngineDevRun::EngineDevRun(EngineTabState& state, Output& output, LaunchArguments arguments, Hooks hooks,
                           QObject* parent)
    : QObject(parent), state_(state), output_(output), arguments_(std::move(arguments)), hooks_(std::move(hooks)) {}

void EngineDevRun::run() {
    const auto generation = ++generation_;
    gearPins(generation,
             [this, generation] { spectrumPin(generation, [this, generation] { printEngine(generation); }); });
}

// Removes no timer: a check already scheduled still fires, finds its generation outdated and goes
// through its remaining checks without pausing.
void EngineDevRun::cancel() { ++generation_; }

bool EngineDevRun::pinsStored() const {
    // A ride without a reading counts as not stored, so the wait goes on until one arrives.
    const auto& engine = state_.item()->engine();
    return engine && engine->tuning.gearPins == state_.tuning().gearPins;
}

void EngineDevRun::waitUntil(std::uint64_t generation, std::function<bool()> condition, Next next, int checks) {
    // Once this run is superseded its pauses end: the remaining checks follow at once.
    while (checks > 0) {
        // Counted down before the test, so 300 checks have at most 299 pauses between them, about
        // 29.9 s in all; the last failed check goes straight on.
        --checks;
        if (condition()) break;
        if (checks == 0) break;
        if (current(generation)) {
            // The lambda copies the condition, the callback and the count, because this call
            // returns before the timer fires.
            state_.model().scheduler().after(0.1, this, [this, generation, condition, next, checks] {
                waitUntil(generation, condition, next, checks);
            });
            return;
        }
    }
    // Reached when the condition held and also when the checks ran out, so the callback cannot
    // take the condition for granted.
    next();
}

void EngineDevRun::gearPins(std::uint64_t generation, Next next) {
    const auto value = arguments_.joinedValue("--pin-gear");
    if (!state_.ready() || !value || !state_.item()->engine()) return next();
    // Taken by value before the edit, so each item is matched against the lines of the same
    // reading.
    const auto reading = state_.item()->engine();
    // All items go into one edit. An item that is malformed or has no line at its time is reported
    // and skipped, and the others still apply.
    state_.editTuning([&](EngineTuning& tuning) {
        for (const auto& text : pinGearItems(*value)) {
            const auto item = parsePinGearItem(text);
            const auto line = item ? reading->lineIndexAt(item->time) : std::nullopt;
            if (!line) {
                output_.line("ENGINE no gear line for " + text);
                continue;
            }
            tuning.gearPins.push_back(EngineTuning::GearPin::make(
                item->time, item->gear, reading->lines[static_cast<size_t>(*line)].rpmPerMps));
        }
    });
    waitUntil(
        generation, [this] { return pinsStored(); },
        [this, next] {
            // Fetched again because the reading taken before the wait still has the old tuning.
            const auto stored = state_.item()->engine();
            if (!stored) {
                output_.flush();
                return next();
            }
            if (hooks_.showFixes) hooks_.showFixes();
            output_.line(gearSummaryLine(*stored, state_.tuning().gearPins));
            if (arguments_.present("--save-gears")) {
                // A local copy is passed to the save and then handed back to the state. This
                // happens before the spectrum pin step, so a pin from that option is not part of
                // what is saved in this run.
                std::optional<EngineProfile> profile = state_.profile();
                const auto choices = hooks_.bikeChoices ? hooks_.bikeChoices() : std::vector<EngineProfile>{};
                saveGearsToBike(state_.model(), *stored, choices, profile);
                state_.setProfile(std::move(profile));
                // Looked up after the save, so the printed line shows the bike as the settings now
                // hold it; without a bike of that id nothing is printed.
                const auto& bikes = state_.model().settings().bikes();
                const auto bike = std::find_if(bikes.begin(), bikes.end(),
                                               [&](const EngineProfile& b) { return b.id == stored->profile.id; });
                if (bike != bikes.end()) output_.line(bikeLine(*bike));
            }
            output_.flush();
            next();
        });
}

void EngineDevRun::spectrumPin(std::uint64_t generation, Next next) {
    const auto value = arguments_.joinedValue("--spectrum-pin");
    if (!state_.ready() || !value || !state_.item()->engine()) return next();
    const auto reading = state_.item()->engine();
    const auto pin = parseSpectrumPin(*value);
    // The option gives RPM per mph but lines hold RPM per m/s, so 27 is looked up as about 60.4.
    const auto line = pin ? reading->foundLineNear(pin->rpmPerMph / 0.44704, kGearPeakTolerance) : std::nullopt;
    if (!line) {
        output_.line("ENGINE no gear line for --spectrum-pin=" + *value);
        output_.flush();
        return next();
    }
    state_.editTuning([&](EngineTuning& tuning) { addSpectrumPin(tuning, *reading, *line, pin->gear); });
    // Holds back the printing step so that it can report the reading with this pin in it.
    waitUntil(
        generation, [this] { return pinsStored(); }, std::move(next));
}

void EngineDevRun::printEngine(std::uint64_t generation) {
    // Does not ask for a reading yet, unlike the two pin steps, since one may still arrive during
    // the wait.
    if (!state_.ready() || !arguments_.present("--print-engine")) return;
    const auto sameSource = [this] {
        const auto& engine = state_.item()->engine();
        const auto source = state_.item()->speedSource();
        // Without a reading there is nothing to wait for if the ride has no speed source either;
        // with a source, the checks continue.
        if (!engine) return !source.has_value();
        return EngineAnalysis::SpeedSource::same(engine->speedFrom, source);
    };
    waitUntil(generation, sameSource, [this] {
        const auto& engine = state_.item()->engine();
        if (!engine) return;
        const auto note = speedText(*engine, speedNoteInputs(state_.model(), *state_.item()));
        output_.line(printEngineLine(state_.item()->ride()->name(), *engine, note));
        output_.flush();
    });
}

}  // namespace quarrow::app
