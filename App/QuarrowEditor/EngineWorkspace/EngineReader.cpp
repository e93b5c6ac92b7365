/*
 * Binds the three reading calls to the engine library's own functions through lambdas that capture
 * nothing, so copies of this reader share no state and a caller may replace one call while keeping
 * the other two.
 */
#include "EngineWorkspace/EngineReader.h"

#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/EngineSound.h"

namespace quarrow::app {

EngineReader EngineReader::library() {
    EngineReader reader;
    reader.readEvidence = [](const Ride& ride, const EngineProfile& bike, bool useGPS,
                             const std::optional<EngineAnalysis::SpeedSource>& speedFrom, const Progress& progress,
                             std::stop_token stop) {
        return EngineSound::readEvidence(ride, bike, useGPS, speedFrom, progress, std::move(stop));
    };
    reader.track = [](const EngineEvidence& evidence, const EngineProfile& bike, const EngineTuning& tuning) {
        return EngineAnalysis::track(evidence, bike, tuning);
    };
    reader.clip = [](const Ride& ride) { return EngineSound::clipOf(ride); };
    return reader;
}

}  // namespace quarrow::app
