#include "Support/AudioRing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace quarrow::app {
namespace {

using namespace std::chrono_literals;

class StepClock final : public media::PlaybackClock {
public:
    std::chrono::nanoseconds now() const override { return now_; }
    void waitUntil(std::chrono::nanoseconds, std::stop_token) const override {}
    void advance(std::chrono::nanoseconds by) { now_ += by; }

private:
    std::chrono::nanoseconds now_{1s};
};

// Stereo frames whose samples count up from `first`, so order and losses show.
std::vector<float> counting(int first, int frames) {
    std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
    std::iota(samples.begin(), samples.end(), static_cast<float>(first));
    return samples;
}

TEST(AudioRing, KeepsOrderAcrossTheWrapAndTakesWholeFramesUpToItsRoom) {
    AudioRing ring(5, std::make_shared<StepClock>());
    EXPECT_EQ(ring.write(counting(0, 3)), 3u);
    std::vector<float> out(4);
    EXPECT_EQ(ring.read(out), 2u);
    EXPECT_EQ(out, counting(0, 2));
    // Four more frames: two fit before the end of the storage, two wrap to its start.
    EXPECT_EQ(ring.write(counting(6, 4)), 4u);
    // Full: the rest of a write is left to the caller, and half a frame is never taken.
    EXPECT_EQ(ring.write(counting(100, 2)), 0u);
    EXPECT_EQ(ring.bufferedFrames(), 5u);
    out.assign(12, -1);
    EXPECT_EQ(ring.read(out), 5u);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 10), counting(4, 5));
    EXPECT_EQ(ring.read(out), 0u);
    EXPECT_EQ(ring.write(std::vector<float>{1.0f}), 0u);  // half a frame
}

TEST(AudioRing, CountsWhatTheDeviceHoldsAsItPlaysAway) {
    const auto clock = std::make_shared<StepClock>();
    AudioRing ring(48000, clock);
    ring.write(counting(0, 1000));
    EXPECT_EQ(ring.queuedFrames(), 1000u);
    std::vector<float> out(2 * 600);
    ring.read(out);
    ring.noteDeviceHolds(4800);  // the device holds a tenth of a second
    EXPECT_EQ(ring.queuedFrames(), 400u + 4800u);
    clock->advance(50ms);  // half of it played
    EXPECT_EQ(ring.queuedFrames(), 400u + 2400u);
    clock->advance(1s);  // all played: nothing below zero
    EXPECT_EQ(ring.queuedFrames(), 400u);
}

TEST(AudioRing, AFlushDropsEverythingAndIsRequestedOnceWhileStaleNewsOfTheDeviceIsIgnored) {
    const auto clock = std::make_shared<StepClock>();
    AudioRing ring(48000, clock);
    ring.write(counting(0, 1000));
    ring.noteDeviceHolds(3000);
    EXPECT_FALSE(ring.takeFlushRequest());

    ring.flush();
    EXPECT_EQ(ring.queuedFrames(), 0u);
    // The feeder read before the flush and reports the device full of the sound the flush dropped.
    ring.noteDeviceHolds(3000);
    EXPECT_EQ(ring.queuedFrames(), 0u);
    EXPECT_TRUE(ring.takeFlushRequest());
    EXPECT_FALSE(ring.takeFlushRequest());

    // After the feeder has dropped the device's sound, its news counts again.
    ring.write(counting(0, 10));
    ring.noteDeviceHolds(200);
    EXPECT_EQ(ring.queuedFrames(), 210u);
    std::vector<float> out(20);
    EXPECT_EQ(ring.read(out), 10u);
    EXPECT_EQ(out, counting(0, 10));
}

TEST(AudioRing, SixteenBitSamplesAreClampedAndRounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> input{0.0f, 1.0f,  -1.0f, 2.5f, -7.0f,
                                   0.5f, -0.5f, 1e-6f, nan,  std::numeric_limits<float>::infinity()};
    std::vector<std::int16_t> output(input.size());
    convertToInt16(input, output);
    EXPECT_THAT(output, ::testing::ElementsAre(0, 32767, -32767, 32767, -32767, 16384, -16384, 0, 0, 32767));
    std::vector<std::int16_t> shorter(2);
    EXPECT_THROW(convertToInt16(input, shorter), std::invalid_argument);
}

}  // namespace
}  // namespace quarrow::app
