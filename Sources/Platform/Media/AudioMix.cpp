/*
 * Turns volume settings and ramps into gains. Both are stored as ramps sorted by start, and a
 * lookup takes the last one starting at or before the asked time, so where ramps overlap the later
 * start wins. `volume` searches for a single time, while `volumes` walks the list once for a run
 * of frames.
 */
#include "Platform/Media/AudioMix.h"

#include <algorithm>

namespace quarrow::media {

void AudioMixInputParameters::setVolume(float volume, MediaTime time) { add({time, time, volume, volume}); }

void AudioMixInputParameters::setVolumeRamp(float startVolume, float endVolume, const TimeRange& range) {
    add({range.start, range.end(), startVolume, endVolume});
}

void AudioMixInputParameters::add(Ramp ramp) {
    // Searching past equal starts makes the setting added last the one that lookups find.
    const auto after = std::upper_bound(ramps_.begin(), ramps_.end(), ramp.start,
                                        [](MediaTime t, const Ramp& r) { return t < r.start; });
    ramps_.insert(after, ramp);
}

float AudioMixInputParameters::Ramp::gain(double seconds) const {
    const double startSeconds = start.seconds(), endSeconds = end.seconds();
    // Also catches an empty ramp asked at its start, where the division below would be by zero. A
    // ramp from 0 to 1 over 2 s to 4 s gives 0.5 at 3 s.
    if (!(seconds < endSeconds)) return to;
    return static_cast<float>(from + (to - from) * (seconds - startSeconds) / (endSeconds - startSeconds));
}

float AudioMixInputParameters::volume(MediaTime time) const {
    const auto after =
        std::upper_bound(ramps_.begin(), ramps_.end(), time, [](MediaTime t, const Ramp& r) { return t < r.start; });
    return after == ramps_.begin() ? 1.0f : std::prev(after)->gain(time.seconds());
}

void AudioMixInputParameters::volumes(std::int64_t firstFrame, int sampleRate, std::span<float> out) const {
    // The settings as frame positions: frame n lies at or after a time t when n ≥ ceil(t × rate).
    std::size_t next = 0;
    // Rounding up keeps a setting from acting early: a start at 1.5 frames takes effect at frame
    // 2.
    const auto startFrame = [&](const Ramp& r) { return r.start.convertedTo(sampleRate, Rounding::up).value; };
    const std::int64_t lastFrame = firstFrame + static_cast<std::int64_t>(out.size());
    while (next < ramps_.size() && startFrame(ramps_[next]) <= firstFrame) ++next;
    const Ramp* current = next > 0 ? &ramps_[next - 1] : nullptr;
    for (std::int64_t frame = firstFrame; frame < lastFrame; ++frame) {
        while (next < ramps_.size() && startFrame(ramps_[next]) <= frame) current = &ramps_[next++];
        out[static_cast<std::size_t>(frame - firstFrame)] =
            current ? current->gain(static_cast<double>(frame) / sampleRate) : 1.0f;
    }
}

const AudioMixInputParameters* AudioMix::parameters(int trackID) const {
    for (const AudioMixInputParameters& parameters : inputParameters) {
        if (parameters.trackID() == trackID) return &parameters;
    }
    return nullptr;
}

}  // namespace quarrow::media
