/*
 * Passes stereo frames from a writer to a reader through a circular buffer, and estimates how much
 * of the sound already handed to the device is still unheard. The reader reports the device's fill
 * through `noteDeviceHolds`, and the clock ages that figure between reports. A flush empties both
 * counts and blocks new reports until `takeFlushRequest` collects it.
 */
#include "Support/AudioRing.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace quarrow::app {

AudioRing::AudioRing(std::size_t capacityFrames, std::shared_ptr<const media::PlaybackClock> clock)
    : clock_(std::move(clock)), capacity_(std::max<std::size_t>(1, capacityFrames)), samples_(capacity_ * kChannels) {
    if (!clock_) throw std::invalid_argument("an audio ring needs a clock");
}

std::size_t AudioRing::write(std::span<const float> samples) {
    const std::lock_guard lock(mutex_);
    // Counts whole frames, so an odd last sample is left out, and frames beyond the free room are
    // refused rather than overwriting older sound.
    const std::size_t frames = std::min(samples.size() / kChannels, capacity_ - count_);
    for (std::size_t done = 0; done < frames;) {
        const std::size_t at = (first_ + count_ + done) % capacity_;
        // A run stops at the end of the storage and the next one continues at 0. With capacity 8,
        // an empty ring and `first_` at 6, writing 4 frames copies 2 to index 6 and 2 to index 0.
        const std::size_t run = std::min(frames - done, capacity_ - at);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(done * kChannels), run * kChannels,
                    samples_.begin() + static_cast<std::ptrdiff_t>(at * kChannels));
        done += run;
    }
    count_ += frames;
    return frames;
}

std::size_t AudioRing::read(std::span<float> samples) {
    const std::lock_guard lock(mutex_);
    const std::size_t frames = std::min(samples.size() / kChannels, count_);
    for (std::size_t done = 0; done < frames;) {
        const std::size_t at = (first_ + done) % capacity_;
        const std::size_t run = std::min(frames - done, capacity_ - at);
        std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(at * kChannels), run * kChannels,
                    samples.begin() + static_cast<std::ptrdiff_t>(done * kChannels));
        done += run;
    }
    first_ = (first_ + frames) % capacity_;
    count_ -= frames;
    return frames;
}

std::size_t AudioRing::deviceFrames() const {
    if (deviceHeld_ == 0) return 0;
    // With 4800 frames held and 0.05 s gone by, 2400 have played and 2400 remain.
    const double played = std::chrono::duration<double>(clock_->now() - deviceSeen_).count() * kSampleRate;
    if (!(played < static_cast<double>(deviceHeld_))) return 0;
    return deviceHeld_ - static_cast<std::size_t>(std::max(0.0, played));
}

std::size_t AudioRing::queuedFrames() const {
    const std::lock_guard lock(mutex_);
    return count_ + deviceFrames();
}

std::size_t AudioRing::bufferedFrames() const {
    const std::lock_guard lock(mutex_);
    return count_;
}

void AudioRing::flush() {
    const std::lock_guard lock(mutex_);
    first_ = 0;
    count_ = 0;
    deviceHeld_ = 0;
    flushRequested_ = true;
}

bool AudioRing::takeFlushRequest() {
    const std::lock_guard lock(mutex_);
    return std::exchange(flushRequested_, false);
}

void AudioRing::noteDeviceHolds(std::size_t frames) {
    const std::lock_guard lock(mutex_);
    if (flushRequested_) return;
    deviceHeld_ = frames;
    deviceSeen_ = clock_->now();
}

void convertToInt16(std::span<const float> input, std::span<std::int16_t> output) {
    if (output.size() != input.size()) throw std::invalid_argument("convertToInt16 needs equal lengths");
    std::transform(input.begin(), input.end(), output.begin(), [](float sample) -> std::int16_t {
        if (std::isnan(sample)) return 0;
        // Rounds halves away from zero: 0.5 gives 16383.5 and so 16384, while -1 gives -32767.
        return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    });
}

}  // namespace quarrow::app
