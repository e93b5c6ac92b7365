#pragma once

#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Engine/EngineEvidence.h"
#include "QuarrowKit/Engine/EngineProfile.h"
#include "QuarrowKit/Engine/EngineTuning.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace quarrow {
class Ride;
}  // namespace quarrow

namespace quarrow::app {

/// The three calls that read a ride's engine sound, as values, so that tests can script them: the slow
/// reading of the evidence (decoding and scoring, with progress 0 … 1 and a stop), the fast tracking of
/// that evidence, and the identity of the ride that was read. `library()` gives the real ones. Each call
/// runs on a worker thread and reads only its arguments; a copy of the reader goes with every task.
struct EngineReader {
    using Progress = std::function<void(double)>;
    using ReadEvidence = std::function<std::shared_ptr<const EngineEvidence>(
        const Ride& ride, const EngineProfile& bike, bool useGPS,
        const std::optional<EngineAnalysis::SpeedSource>& speedFrom, const Progress& progress, std::stop_token stop)>;
    using Track = std::function<EngineAnalysis(const EngineEvidence& evidence, const EngineProfile& bike,
                                               const EngineTuning& tuning)>;
    using Clip = std::function<EngineAnalysis::Clip(const Ride& ride)>;

    ReadEvidence readEvidence;
    Track track;
    Clip clip;

    /// `EngineSound::readEvidence`, `EngineAnalysis::track` and the clip of the ride's chapter files.
    static EngineReader library();
};

}  // namespace quarrow::app
