#pragma once

#include "Platform/Foundation/JsonFwd.h"

#include <vector>

namespace quarrow {

/// A song's tempo, beats, bar phase and loudness envelope, as the beat detector finds them. Computed again
/// every time a song is loaded; never stored by the program.
struct MusicAnalysis {
    double duration = 0;          // seconds of decoded sound
    double bpm = 0;               // beats per minute; 0 when no tempo was found or fewer than 2 beats tracked
    std::vector<double> beats;    // beat times in seconds from the song's start, ascending
    int barPhase = 0;             // 0 … 3: the index into `beats` of the first beat that starts a bar
    std::vector<float> envelope;  // loudness, one value per 1102 samples, the loudest 1 (all 0 stay 0)
    double envelopeRate = 20;     // nominal `envelope` values per second

    /// The beats that start bars: every fourth beat from `barPhase` (capped at the last beat).
    std::vector<double> bars() const;
    /// Whether the song has a steady beat: a tempo and at least 8 beats. Everything that follows the beat
    /// (grids, snapping, the tempo in messages) asks this first.
    bool hasBeat() const;

    /// All six keys are written and all six are required when read; a missing key or a value of the
    /// wrong type throws `base::DataError`.
    static MusicAnalysis fromJson(const base::Json& object);
    base::Json toJson() const;

    friend bool operator==(const MusicAnalysis&, const MusicAnalysis&) = default;
};

}  // namespace quarrow
