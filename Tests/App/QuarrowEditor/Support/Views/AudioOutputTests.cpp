/*
 * Checks the output that makeAudioOutput gives when there is no sound device: it accepts frames up
 * to a limit and lets them go as the clock moves, so playback keeps its pace in silence. A
 * hand-driven clock makes the counts exact.
 */
#include "Support/Views/QtAudioOutput.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarrow::app {
namespace {

using namespace std::chrono_literals;

// Time moves only through advance, and waitUntil returns at once, so no test really waits.
class StepClock final : public media::PlaybackClock {
public:
    std::chrono::nanoseconds now() const override { return now_; }
    void waitUntil(std::chrono::nanoseconds, std::stop_token) const override {}
    void advance(std::chrono::nanoseconds by) { now_ += by; }

private:
    std::chrono::nanoseconds now_{0};
};

TEST(AudioOutput, WithoutASoundDeviceTheSoundGoesAtTheClocksPace) {
    EXPECT_EQ(QtAudioOutput::formatFor(QAudioDevice()), std::nullopt);
    const auto clock = std::make_shared<StepClock>();
    const std::shared_ptr<media::AudioOutput> output = makeAudioOutput(QAudioDevice(), clock);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(dynamic_cast<QtAudioOutput*>(output.get()), nullptr);

    const std::vector<float> second(2 * 48000, 0.25f);
    // It holds a tenth of a second and takes more only as the clock lets the sound go.
    EXPECT_EQ(output->write(second), 4800u);
    EXPECT_EQ(output->write(second), 0u);
    // At 48 000 frames a second, 25 ms is 1200 frames: 4800 - 1200 leaves 3600, and the next write
    // fills just that gap.
    clock->advance(25ms);
    EXPECT_EQ(output->queuedFrames(), 3600u);
    EXPECT_EQ(output->write(second), 1200u);
    clock->advance(1s);
    EXPECT_EQ(output->queuedFrames(), 0u);
    EXPECT_EQ(output->write(second), 4800u);
    output->flush();
    EXPECT_EQ(output->queuedFrames(), 0u);
}

}  // namespace
}  // namespace quarrow::app
