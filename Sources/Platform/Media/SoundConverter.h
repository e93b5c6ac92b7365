#pragma once

// Internal to Platform/Media (see FfmpegSupport.h).

#include "Platform/Media/FfmpegSupport.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quarrow::media::detail {

/// The format of decoded sound: sample format, rate and channel layout. A change mid-stream (rare, but
/// allowed in ADTS and MP3) needs a new conversion.
struct SoundFormat {
    int format = -1;
    int rate = 0;
    AVChannelLayout layout{};  // always in native order, which owns no memory

    /// A frame's format; unordered channels (WAV without a channel mask) and exotic orders take the usual
    /// layout of their count.
    static SoundFormat of(const AVFrame& frame);
    bool operator==(const SoundFormat& other) const;
};

/// Converts decoded sound of one format to interleaved 32-bit float with a chosen channel count (1 or 2)
/// and rate, through libswresample. A mix down keeps the level of sound that is the same on every side
/// (stereo to mono is the mean of left and right) rather than the louder −3 dB mix that can exceed full
/// scale. Not thread-safe.
class SoundConverter {
public:
    /// Throws `MediaError` naming `path` when the conversion cannot be set up.
    SoundConverter(const SoundFormat& input, int channels, int rate, const std::filesystem::path& path);

    const SoundFormat& input() const { return input_; }

    /// Converts `frames` frames of `data` (null: what the converter still holds) and appends the result to
    /// `out`.
    void convert(const std::uint8_t* const* data, int frames, std::vector<float>& out);

private:
    SoundFormat input_;
    int channels_;
    std::filesystem::path path_;
    ResamplerPtr resampler_;
};

}  // namespace quarrow::media::detail
