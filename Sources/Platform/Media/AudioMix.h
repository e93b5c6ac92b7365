#pragma once

#include "Platform/Media/MediaTime.h"
#include "Platform/Media/TimeRange.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quarrow::media {

/// The volume of one composition track over composition time: settings from a time on and linear ramps
/// over time ranges. Before the first setting the volume is 1; after a ramp its end volume holds until the
/// next setting, so a ramp that starts at another volume than the last one ended at makes a jump.
class AudioMixInputParameters {
public:
    explicit AudioMixInputParameters(int trackID) : trackID_(trackID) {}

    int trackID() const { return trackID_; }

    /// The volume is `volume` from `time` on.
    void setVolume(float volume, MediaTime time);
    /// The volume goes in a straight line from `startVolume` at the range's start to `endVolume` at its
    /// end, and stays there.
    void setVolumeRamp(float startVolume, float endVolume, const TimeRange& range);

    /// The linear gain at `time`.
    float volume(MediaTime time) const;
    /// The gains of the frames `firstFrame` … + out.size() at `sampleRate`: frame n at n / sampleRate s.
    void volumes(std::int64_t firstFrame, int sampleRate, std::span<float> out) const;

private:
    // A setting is a ramp whose range may be empty.
    struct Ramp {
        MediaTime start;
        MediaTime end;
        float from = 1;
        float to = 1;
        /// The gain at a time at or after the start.
        float gain(double seconds) const;
    };
    void add(Ramp ramp);

    int trackID_;
    std::vector<Ramp> ramps_;  // by start; a later setting at the same start comes after
};

/// The volume automation of a composition: one set of parameters per track that needs any; tracks
/// without play at their natural level.
struct AudioMix {
    std::vector<AudioMixInputParameters> inputParameters;

    /// The parameters of `trackID` (the first, when several name it), or null.
    const AudioMixInputParameters* parameters(int trackID) const;
};

}  // namespace quarrow::media
