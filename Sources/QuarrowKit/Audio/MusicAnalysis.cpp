#include "QuarrowKit/Audio/MusicAnalysis.h"

#include "Platform/Foundation/Json.h"

#include <algorithm>

namespace quarrow {

std::vector<double> MusicAnalysis::bars() const {
    std::vector<double> starts;
    if (beats.empty()) return starts;
    const std::size_t last = beats.size() - 1;
    for (std::size_t i = std::min(static_cast<std::size_t>(std::max(barPhase, 0)), last); i < beats.size(); i += 4) {
        starts.push_back(beats[i]);
    }
    return starts;
}

bool MusicAnalysis::hasBeat() const { return bpm > 0 && beats.size() > 7; }

MusicAnalysis MusicAnalysis::fromJson(const base::Json& object) {
    using base::json::required;
    MusicAnalysis analysis;
    analysis.duration = required<double>(object, "duration");
    analysis.bpm = required<double>(object, "bpm");
    analysis.beats = required<std::vector<double>>(object, "beats");
    analysis.barPhase = required<int>(object, "barPhase");
    analysis.envelope = required<std::vector<float>>(object, "envelope");
    analysis.envelopeRate = required<double>(object, "envelopeRate");
    return analysis;
}

base::Json MusicAnalysis::toJson() const {
    base::Json object = base::Json::object();
    base::json::put(object, "duration", duration);
    base::json::put(object, "bpm", bpm);
    base::json::put(object, "beats", beats);
    base::json::put(object, "barPhase", barPhase);
    base::json::put(object, "envelope", envelope);
    base::json::put(object, "envelopeRate", envelopeRate);
    return object;
}

}  // namespace quarrow
