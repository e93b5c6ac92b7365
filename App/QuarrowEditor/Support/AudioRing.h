#pragma once

#include "Platform/Media/PlaybackClock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace quarrow::app {

/// The sound between the player's sound thread and the thread that feeds the sound device: a bounded ring
/// of interleaved stereo float frames, and what the device was last seen to hold, so that the player can
/// tell how much it has handed over and not yet heard. Without a true count the player would think its
/// sound drifts from the picture and start it over again and again.
///
/// Thread-safe; no member waits for anything but the short lock.
class AudioRing {
public:
    static constexpr int kChannels = 2;
    static constexpr int kSampleRate = 48000;

    /// A ring of `capacityFrames` (at least 1); `clock` tells how much of the device's sound has been heard
    /// since the device was last seen.
    AudioRing(std::size_t capacityFrames, std::shared_ptr<const media::PlaybackClock> clock);

    /// Takes whole frames of `samples` up to the free room; returns the frames taken.
    std::size_t write(std::span<const float> samples);
    /// Moves up to `samples.size() / 2` frames, oldest first, into `samples`; returns the frames moved.
    std::size_t read(std::span<float> samples);

    /// Frames written and not yet heard: those in the ring and what the device holds by now (what it held
    /// when last seen, less what has played since at 48 kHz).
    std::size_t queuedFrames() const;
    /// Frames in the ring alone.
    std::size_t bufferedFrames() const;

    /// Drops the ring's sound, counts the device's sound as gone and asks the feeder to drop it there too.
    void flush();
    /// True once after each `flush`: the feeder should drop what the device holds.
    bool takeFlushRequest();
    /// The feeder saw the device hold `frames` just now. Ignored while a flush waits for the feeder, whose
    /// device still holds the sound that the flush dropped.
    void noteDeviceHolds(std::size_t frames);

private:
    std::size_t deviceFrames() const;  // needs mutex_

    const std::shared_ptr<const media::PlaybackClock> clock_;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::vector<float> samples_;              // guarded by mutex_: capacity_ frames
    std::size_t first_ = 0;                   // guarded by mutex_: the oldest frame's index
    std::size_t count_ = 0;                   // guarded by mutex_
    std::size_t deviceHeld_ = 0;              // guarded by mutex_
    std::chrono::nanoseconds deviceSeen_{0};  // guarded by mutex_
    bool flushRequested_ = false;             // guarded by mutex_
};

/// Float samples as signed 16-bit ones for a device that refuses float: clamped to −1 … 1, scaled by
/// 32767 and rounded to the nearest; NaN gives 0. `output` must be as long as `input`.
void convertToInt16(std::span<const float> input, std::span<std::int16_t> output);

}  // namespace quarrow::app
