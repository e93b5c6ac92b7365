/*
 * Stands in for a sound device by counting frames; the samples themselves are dropped. No thread
 * drains the buffer: every public call after construction takes the lock and first runs `play`,
 * which books the clock time since the last call as frames heard.
 */
#include "Platform/Media/AudioOutput.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quarrow::media {

SilentAudioOutput::SilentAudioOutput(std::shared_ptr<const PlaybackClock> clock, MediaTime bufferLength)
    : clock_(std::move(clock)),
      capacity_(static_cast<std::size_t>(std::max<std::int64_t>(1, bufferLength.convertedTo(kSampleRate).value))) {
    if (!clock_) throw std::invalid_argument("a silent output needs a clock");
    since_ = clock_->now();
}

// Needs `mutex_` held. At 48 kHz, 0.01 ms is 0.48 frames, which `fraction_` carries over so that
// frequent calls lose no time.
void SilentAudioOutput::play() const {
    const std::chrono::nanoseconds now = clock_->now();
    const double heard = std::chrono::duration<double>(now - since_).count() * kSampleRate + fraction_;
    since_ = now;
    const double whole = std::floor(heard);
    fraction_ = heard - whole;
    // Capped at the queue, as `queued_` is unsigned and would wrap below zero.
    const auto frames = static_cast<std::size_t>(std::min(whole, static_cast<double>(queued_)));
    queued_ -= frames;
    played_ += static_cast<std::int64_t>(frames);
    // Time with nothing to play is not saved up for later.
    if (queued_ == 0) fraction_ = 0;
}

std::size_t SilentAudioOutput::write(std::span<const float> samples) {
    const std::lock_guard lock(mutex_);
    play();
    const std::size_t taken = std::min(samples.size() / kChannels, capacity_ - queued_);
    queued_ += taken;
    return taken;
}

std::size_t SilentAudioOutput::queuedFrames() const {
    const std::lock_guard lock(mutex_);
    play();
    return queued_;
}

void SilentAudioOutput::flush() {
    const std::lock_guard lock(mutex_);
    play();
    queued_ = 0;
    fraction_ = 0;
}

std::int64_t SilentAudioOutput::playedFrames() const {
    const std::lock_guard lock(mutex_);
    play();
    return played_;
}

}  // namespace quarrow::media
