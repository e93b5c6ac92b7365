#pragma once

// An engine reader whose calls follow a script per ride (by the ride's name): the progress it reports,
// whether it holds until released or stopped, whether it fails; it records what it was asked, so that the
// queue's and the evidence slot's rules are tested without decoding sound.

#include "EngineWorkspace/EngineReader.h"
#include "Platform/Foundation/Cancellation.h"
#include "QuarrowKit/Project/Ride.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow::app::testing {

/// A bike whose scores `evidenceFor` makes cheaply: a four-stroke single.
inline EngineProfile testBike(const char* name = "Bike", double maxRPM = 12000) {
    EngineProfile bike;
    bike.id = base::Uuid::random();
    bike.name = name;
    bike.idleRPM = 1500;
    bike.maxRPM = maxRPM;
    return bike;
}

/// Evidence of one silent second scored for `bike`, with its speeds from `from`.
inline std::shared_ptr<const EngineEvidence> evidenceFor(const EngineProfile& bike,
                                                         std::optional<EngineAnalysis::SpeedSource> from = {}) {
    return EngineEvidence::scored({}, 1, {}, bike)->withSpeed(std::nullopt, std::move(from));
}

class ScriptedEngineReader {
public:
    struct Script {
        std::vector<double> reports;  // the reading's shares, reported in order before anything else
        bool hold = false;            // waits for `release` (or a stop, when it honours stops)
        bool honourStop = true;       // a stop ends a held reading with a cancellation
        std::string failure;          // non-empty: the reading throws this message

        static Script holding(bool honourStop = true) {
            Script script;
            script.hold = true;
            script.honourStop = honourStop;
            return script;
        }
        static Script failing(std::string message) {
            Script script;
            script.failure = std::move(message);
            return script;
        }
        static Script reporting(std::vector<double> shares) {
            Script script = holding();
            script.reports = std::move(shares);
            return script;
        }
    };

    void script(const std::string& ride, Script script) {
        std::lock_guard lock(state_->mutex);
        state_->scripts[ride] = std::move(script);
    }
    /// Lets the held reading of `ride` (or the held tracking, with `trackings`) go on.
    void release(const std::string& ride) {
        std::lock_guard lock(state_->mutex);
        state_->released.push_back(ride);
        state_->changed.notify_all();
    }
    void holdTracking(bool hold) {
        std::lock_guard lock(state_->mutex);
        state_->holdTracking = hold;
        state_->changed.notify_all();
    }

    /// The rides whose reading started, in order, and the readings running at once at most.
    std::vector<std::string> started() const {
        std::lock_guard lock(state_->mutex);
        return state_->started;
    }
    bool hasStarted(const std::string& ride) const {
        const auto all = started();
        return std::find(all.begin(), all.end(), ride) != all.end();
    }
    int mostAtOnce() const {
        std::lock_guard lock(state_->mutex);
        return state_->mostAtOnce;
    }
    bool sawStop(const std::string& ride) const {
        std::lock_guard lock(state_->mutex);
        return std::find(state_->stopped.begin(), state_->stopped.end(), ride) != state_->stopped.end();
    }
    /// The tunings tracking was asked for, in order, and whether a tracking is held now.
    std::vector<EngineTuning> trackedTunings() const {
        std::lock_guard lock(state_->mutex);
        return state_->tunings;
    }
    bool trackingWaits() const {
        std::lock_guard lock(state_->mutex);
        return state_->trackingWaits;
    }

    EngineReader reader() const {
        EngineReader reader;
        reader.readEvidence = [state = state_](const Ride& ride, const EngineProfile& bike, bool,
                                               const std::optional<EngineAnalysis::SpeedSource>& speedFrom,
                                               const EngineReader::Progress& progress, std::stop_token stop) {
            Script script;
            {
                std::unique_lock lock(state->mutex);
                state->started.push_back(ride.name());
                state->mostAtOnce = std::max(state->mostAtOnce, ++state->running);
                if (const auto found = state->scripts.find(ride.name()); found != state->scripts.end())
                    script = found->second;
            }
            struct Leave {
                State& state;
                ~Leave() {
                    std::lock_guard lock(state.mutex);
                    --state.running;
                }
            } leave{*state};
            for (const double share : script.reports) progress(share);
            if (script.hold) {
                std::unique_lock lock(state->mutex);
                const auto released = [&] {
                    return std::find(state->released.begin(), state->released.end(), ride.name()) !=
                           state->released.end();
                };
                if (script.honourStop) {
                    if (!state->changed.wait(lock, stop, released)) {
                        state->stopped.push_back(ride.name());
                        throw base::CancellationError();
                    }
                } else {
                    state->changed.wait(lock, released);
                    if (stop.stop_requested()) state->stopped.push_back(ride.name());
                }
            }
            if (!script.failure.empty()) throw std::runtime_error(script.failure);
            return evidenceFor(bike, speedFrom);
        };
        reader.track = [state = state_](const EngineEvidence&, const EngineProfile& bike, const EngineTuning& tuning) {
            double stamp = 0;
            {
                std::unique_lock lock(state->mutex);
                state->tunings.push_back(tuning);
                stamp = static_cast<double>(state->tunings.size());
                state->trackingWaits = state->holdTracking;
                state->changed.wait(lock, [&] { return !state->holdTracking; });
                state->trackingWaits = false;
            }
            EngineAnalysis analysis;
            // Each reading its own time, as undo tells readings apart by it.
            analysis.analyzedAt = base::Date{1'700'000'000.0 + stamp};
            analysis.profile = bike;
            analysis.tuning = tuning;
            analysis.rate = 10;
            analysis.rpm = {5000};
            analysis.confidence = {80};
            analysis.source = {1};
            analysis.line = {-1};
            return analysis;
        };
        reader.clip = [](const Ride& ride) { return EngineAnalysis::Clip{{ride.name() + ".MP4"}, 7, ride.duration()}; };
        return reader;
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable_any changed;
        std::map<std::string, Script> scripts;
        std::vector<std::string> released;
        std::vector<std::string> started;
        std::vector<std::string> stopped;
        std::vector<EngineTuning> tunings;
        int running = 0;
        int mostAtOnce = 0;
        bool holdTracking = false;
        bool trackingWaits = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quarrow::app::testing
