/*
 * Checks the volume automation of an audio mix, from single settings up to whole sample buffers.
 * The first test fixes expected volumes by hand. The second holds the buffer-filling volumes()
 * against volume(), so the two ways of asking cannot drift apart. The last one looks a track's
 * parameters up by ID.
 */
#include "Platform/Media/AudioMix.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarrow::media {
namespace {

MediaTime s(double seconds) { return MediaTime::fromSeconds(seconds, 90000); }

TEST(AudioMix, VolumesHoldFromTheirTimeAndRampInStraightLines) {
    AudioMixInputParameters parameters(3);
    parameters.setVolume(0.9f, s(0));
    parameters.setVolumeRamp(0.9f, 0.3f, TimeRange::fromStartEnd(s(2), s(4)));
    parameters.setVolumeRamp(1.0f, 0.0f, TimeRange::fromStartEnd(s(4), s(5)));  // starts with a jump
    parameters.setVolume(0.5f, s(7));
    struct Case {
        double at;
        float volume;
    };
    const Case cases[] = {
        {-1, 1.0f}, {0, 0.9f},   {1.99, 0.9f}, {2, 0.9f},   {3, 0.6f}, {3.999, 0.3003f},
        {4, 1.0f},  {4.5, 0.5f}, {5, 0.0f},    {6.9, 0.0f}, {7, 0.5f}, {100, 0.5f},
    };
    for (const auto& [at, volume] : cases) {
        SCOPED_TRACE(at);
        EXPECT_NEAR(parameters.volume(s(at)), volume, 1e-6);
    }
    // Before any setting a track plays at its natural level.
    EXPECT_FLOAT_EQ(AudioMixInputParameters(1).volume(s(5)), 1.0f);
}

TEST(AudioMix, SampleVolumesAgreeWithTheVolumeAtEachSampleTime) {
    AudioMixInputParameters parameters(1);
    parameters.setVolumeRamp(0, 1, TimeRange::fromStartEnd(MediaTime(1, 1000), MediaTime(3, 1000)));
    parameters.setVolume(0.25f, MediaTime(1, 300));  // between samples at 48 kHz: 160 frames
    parameters.setVolumeRamp(0.25f, 0.75f, TimeRange::fromStartEnd(MediaTime(4, 1000), MediaTime(9, 1000)));
    const int rate = 48000;
    std::vector<float> volumes(500);
    // Entry i belongs to frame i − 20, so the buffer also covers negative times.
    parameters.volumes(-20, rate, volumes);
    for (int i = 0; i < 500; ++i) {
        SCOPED_TRACE(i - 20);
        EXPECT_NEAR(volumes[i], parameters.volume(MediaTime(i - 20, rate)), 1e-6);
    }
    EXPECT_FLOAT_EQ(volumes[20 + 48], 0.0f);
    EXPECT_FLOAT_EQ(volumes[20 + 96], 0.5f);
    // The first ramp ends at frame 144 (3 ms), and its end value holds up to the new setting at
    // frame 160.
    EXPECT_FLOAT_EQ(volumes[20 + 159], 1.0f);
    EXPECT_FLOAT_EQ(volumes[20 + 160], 0.25f);
}

TEST(AudioMix, FindsTheParametersOfATrack) {
    AudioMix mix;
    mix.inputParameters.emplace_back(4);
    mix.inputParameters.emplace_back(2);
    // Index 1 holds track 2: the lookup must go by ID and not by position.
    mix.inputParameters[1].setVolume(0.5f, MediaTime());
    ASSERT_NE(mix.parameters(2), nullptr);
    EXPECT_FLOAT_EQ(mix.parameters(2)->volume(MediaTime(1, 1)), 0.5f);
    EXPECT_EQ(mix.parameters(3), nullptr);
}

}  // namespace
}  // namespace quarrow::media
