/*
 * Reads and writes a song's analysis through one field table, and works out the bar starts and
 * whether there is a steady beat from the stored values on each call, with nothing cached.
 */
#include "QuarrowKit/Audio/MusicAnalysis.h"

#include "QuarrowKit/Core/RecordFields.h"

#include <algorithm>

namespace quarrow {
namespace {

constexpr auto kFields = record::Fields<MusicAnalysis>()
                             .required("duration", &MusicAnalysis::duration)
                             .required("bpm", &MusicAnalysis::bpm)
                             .required("beats", &MusicAnalysis::beats)
                             .required("barPhase", &MusicAnalysis::barPhase)
                             .required("envelope", &MusicAnalysis::envelope)
                             .required("envelopeRate", &MusicAnalysis::envelopeRate);

}  // namespace

std::vector<double> MusicAnalysis::bars() const {
    std::vector<double> starts;
    if (beats.empty()) return starts;
    const std::size_t last = beats.size() - 1;
    // The clamp to 0 … `last` keeps the index valid: with 10 beats a phase of 2 gives beats 2 and
    // 6, and with 5 beats a phase of 7 gives only beat 4.
    for (std::size_t i = std::min(static_cast<std::size_t>(std::max(barPhase, 0)), last); i < beats.size(); i += 4) {
        starts.push_back(beats[i]);
    }
    return starts;
}

bool MusicAnalysis::hasBeat() const { return bpm > 0 && beats.size() > 7; }

MusicAnalysis MusicAnalysis::fromJson(const base::Json& object) { return kFields.read(object); }

base::Json MusicAnalysis::toJson() const { return kFields.write(*this); }

}  // namespace quarrow
