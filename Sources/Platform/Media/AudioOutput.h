#pragma once

#include "Platform/Media/MediaTime.h"
#include "Platform/Media/PlaybackClock.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>

namespace quarrow::media {

/// Where a player's sound goes: a sound device, which the application implements, or `SilentAudioOutput`.
/// The sound is 48 kHz stereo float, interleaved left, right. The player's sound thread calls every member;
/// none may block, so the device never holds up the picture: the player's clock leads, and the player
/// writes only as much as the output takes.
class AudioOutput {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    virtual ~AudioOutput() = default;
    /// Takes sound to play after what it holds; returns the number of frames taken, fewer (or none) when
    /// its buffer is full.
    virtual std::size_t write(std::span<const float> samples) = 0;
    /// Frames taken and not yet heard.
    virtual std::size_t queuedFrames() const = 0;
    /// Drops the sound not yet heard (on pause, seek and rate changes).
    virtual void flush() = 0;
};

/// An output for a machine without a sound device: it holds up to `bufferLength` of sound and lets it go
/// at real-time pace by the player's clock, so that playback behaves as with a device. Thread-safe.
class SilentAudioOutput final : public AudioOutput {
public:
    explicit SilentAudioOutput(std::shared_ptr<const PlaybackClock> clock, MediaTime bufferLength = MediaTime(1, 10));

    std::size_t write(std::span<const float> samples) override;
    std::size_t queuedFrames() const override;
    void flush() override;

    /// Frames heard so far.
    std::int64_t playedFrames() const;

private:
    // Lets go of what has been heard by now.
    void play() const;

    const std::shared_ptr<const PlaybackClock> clock_;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    mutable std::size_t queued_ = 0;          // guarded by mutex_
    mutable std::int64_t played_ = 0;         // guarded by mutex_
    mutable std::chrono::nanoseconds since_;  // guarded by mutex_: when `queued_` was last brought up to date
    mutable double fraction_ = 0;             // guarded by mutex_: part of a frame heard, not yet counted
};

}  // namespace quarrow::media
