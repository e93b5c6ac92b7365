#pragma once

// Internal to Platform/Media: the sound of one source track as the mixer reads it.

#include "Platform/Media/AssetTrack.h"

#include <cstdint>
#include <memory>
#include <span>

namespace quarrow::media::detail {

/// The sound of one audio track as 48 kHz stereo float on the track's own time line, read from any frame
/// on: frame n plays at n / 48000 s. A mono track plays at full level on both sides. Reading on from where
/// the last read ended, or a little ahead, decodes forward; anything else seeks. Before the track's sound
/// starts and after it ends, and where a damaged file gives none, reads give silence. Not thread-safe.
class AudioSource {
public:
    static constexpr int kRate = 48000;

    /// Throws `MediaError` when the track cannot be decoded.
    explicit AudioSource(const AssetTrack& track);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    /// The frame the next read starts at.
    std::int64_t position() const;
    void seek(std::int64_t frame);
    /// Fills `out` with out.size() / 2 frames (interleaved left, right) from the position on, and moves
    /// the position past them.
    void read(std::span<float> out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quarrow::media::detail
