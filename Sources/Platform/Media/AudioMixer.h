#pragma once

#include "Platform/Media/AudioMix.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/TimeRange.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quarrow::media {

/// The sound of a composition as 48 kHz stereo float, for any stretch of its time line: every audio
/// track's segments decoded from their sources, each scaled segment time-stretched to its length without
/// changing its pitch (libavfilter's `atempo`), weighted by the audio mix's volumes and summed. Empty
/// stretches, and everything outside the tracks, are silent. Sums are not limited to ±1.
///
/// Frame n of the output plays at composition time n / 48000 s. A render that continues where the last
/// one ended goes on decoding without seeking, so playback and export decode each source once. Used from
/// one thread at a time.
class AudioMixer {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    /// `mix` may be null: every track at its natural level.
    explicit AudioMixer(std::shared_ptr<const Composition> composition, std::shared_ptr<const AudioMix> mix = nullptr);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    /// The frame that plays at `time`, rounded to the nearest.
    static std::int64_t frameAt(MediaTime time);

    /// Fills `out` with out.size() / 2 frames from frame `firstFrame` on, interleaved left, right. Throws
    /// `MediaError` when a source cannot be decoded.
    void render(std::int64_t firstFrame, std::span<float> out);
    /// The frames from `range`'s start for its length, each end rounded to the nearest frame.
    std::vector<float> render(const TimeRange& range);

private:
    struct TrackMixer;

    std::shared_ptr<const Composition> composition_;
    std::shared_ptr<const AudioMix> mix_;
    std::vector<std::unique_ptr<TrackMixer>> tracks_;
    std::vector<float> trackSound_;  // scratch for one track's share of a render
    std::vector<float> gains_;       // scratch
};

}  // namespace quarrow::media
