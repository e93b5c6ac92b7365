#include "Platform/Media/AudioMixer.h"

#include "MediaFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quarrow::media {
namespace {

using testing::fixture;

constexpr int kRate = AudioMixer::kSampleRate;
// The fixtures' sines are drawn at an eighth of full scale: their level is that over √2.
constexpr double kSineLevel = 0.125 / std::numbers::sqrt2;

MediaTime s(double seconds) { return MediaTime::fromSeconds(seconds, 90000); }
TimeRange range(double start, double end) { return TimeRange::fromStartEnd(s(start), s(end)); }

// The root mean square of one side of `sound` over 20 ms around `at` seconds (frame 0 at time `start`).
double level(const std::vector<float>& sound, double at, double start = 0, int side = 0) {
    const auto centre = static_cast<std::ptrdiff_t>(std::llround((at - start) * kRate));
    double sum = 0;
    int count = 0;
    for (std::ptrdiff_t i = centre - 480; i < centre + 480; ++i) {
        if (i < 0 || 2 * i + 1 >= static_cast<std::ptrdiff_t>(sound.size())) continue;
        sum += sound[2 * i + side] * sound[2 * i + side];
        ++count;
    }
    return count ? std::sqrt(sum / count) : 0;
}

// The frequency of one side of `sound` between two times, from its rising zero crossings.
double frequency(const std::vector<float>& sound, double from, double to, int side = 0) {
    const auto first = static_cast<std::size_t>(from * kRate), last = static_cast<std::size_t>(to * kRate);
    std::vector<double> crossings;
    for (std::size_t i = first + 1; i < last; ++i) {
        const float a = sound[2 * (i - 1) + side], b = sound[2 * i + side];
        if (a < 0 && b >= 0) crossings.push_back(static_cast<double>(i - 1) + a / (a - b));
    }
    if (crossings.size() < 2) return 0;
    return (crossings.size() - 1) * static_cast<double>(kRate) / (crossings.back() - crossings.front());
}

std::shared_ptr<Composition> soundOf(const std::string& name,
                                     std::initializer_list<std::pair<TimeRange, double>> pieces,
                                     CompositionTrack** track = nullptr) {
    auto composition = std::make_shared<Composition>();
    CompositionTrack& audio = *composition->addTrack(TrackKind::audio);
    const auto source = *AssetTrack::first(Asset::open(fixture(name)), TrackKind::audio);
    for (const auto& [sourceRange, at] : pieces) audio.insertTimeRange(sourceRange, source, s(at));
    if (track) *track = &audio;
    return composition;
}

TEST(AudioMixer, PlaysEachTrackAtItsRampedVolumeAndGapsSilently) {
    // A mono sine plays at full level on both sides, silent between its two pieces; a second track
    // fades in over it.
    auto composition = soundOf("sine-1000.m4a", {{range(0, 1), 0}, {range(1, 2), 1.5}});
    CompositionTrack& second = *composition->addTrack(TrackKind::audio);
    second.insertTimeRange(range(0, 2), *AssetTrack::first(Asset::open(fixture("sine-1000.m4a")), TrackKind::audio),
                           s(1.5));
    auto mix = std::make_shared<AudioMix>();
    AudioMixInputParameters& fade = mix->inputParameters.emplace_back(second.trackID());
    fade.setVolume(0, s(0));
    fade.setVolumeRamp(0, 1, range(1.5, 2.5));
    AudioMixer mixer(composition, mix);
    const std::vector<float> sound = mixer.render(range(0, 4));
    ASSERT_EQ(sound.size(), 4u * kRate * 2);

    struct Case {
        double at;
        double level;  // in sine levels
    };
    // The two sines come from the same source time on, so they add in phase.
    const Case cases[] = {{0.5, 1}, {1.25, 0}, {1.75, 1.25}, {2.0, 1.5}, {2.25, 1.75}, {2.75, 1}, {3.25, 1}, {3.75, 0}};
    for (const auto& [at, expected] : cases) {
        SCOPED_TRACE(at);
        EXPECT_NEAR(level(sound, at, 0, 0), expected * kSineLevel, 0.02 * kSineLevel);
        EXPECT_NEAR(level(sound, at, 0, 1), expected * kSineLevel, 0.02 * kSineLevel);
    }
    // The gap is exactly silent, to the frame.
    for (int i = kRate + 1; i < kRate * 3 / 2; ++i) ASSERT_EQ(sound[2 * i], 0.0f) << i;
    for (int i = kRate * 7 / 2 + 1; i < 4 * kRate; ++i) ASSERT_EQ(sound[2 * i], 0.0f) << i;
    EXPECT_NE(sound[2 * (kRate * 3 / 2 + 20)], 0.0f);
}

TEST(AudioMixer, StretchesScaledSoundToItsLengthWithoutChangingItsPitch) {
    for (const double speed : {0.5, 0.25, 2.0}) {
        SCOPED_TRACE(speed);
        CompositionTrack* track = nullptr;
        auto composition = soundOf("sine-1000.m4a", {{range(0.5, 1.5), 0}}, &track);
        const double length = 1.0 / speed;
        track->scaleTimeRange(range(0, 1), s(length));
        AudioMixer mixer(composition);
        const std::vector<float> sound = mixer.render(range(0, length + 0.5));
        EXPECT_NEAR(frequency(sound, 0.05, length - 0.05), 1000, 5);
        // Sound all the way to the end of the stretched stretch, silence after it.
        EXPECT_NEAR(level(sound, 0.05), kSineLevel, 0.1 * kSineLevel);
        EXPECT_NEAR(level(sound, length - 0.011), kSineLevel, 0.15 * kSineLevel);
        EXPECT_EQ(level(sound, length + 0.011), 0.0);
    }
}

TEST(AudioMixer, RendersTheSameSoundInChunksAsInOneGoAndAfterASeek) {
    CompositionTrack* track = nullptr;
    auto composition = soundOf("tone.m4a", {{range(0.1, 0.9), 0.2}, {range(0.2, 1.2), 1.0}}, &track);
    track->scaleTimeRange(range(1.0, 2.0), s(1.5));
    const TimeRange whole = range(0, 2.5);
    const std::vector<float> oneGo = AudioMixer(composition).render(whole);

    AudioMixer chunked(composition);
    std::vector<float> pieces;
    for (std::int64_t frame = 0; frame < 2 * kRate + kRate / 2; frame += 1000) {
        std::vector<float> chunk(2 * std::min<std::int64_t>(1000, 2 * kRate + kRate / 2 - frame));
        chunked.render(frame, chunk);
        pieces.insert(pieces.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(pieces, oneGo);

    // A render elsewhere seeks; decoding after the seek gives the sound that continuous decoding gave
    // (a 48 kHz source, so that no resampling phase differs).
    auto plain = soundOf("sine-1000.m4a", {{range(0.1, 0.9), 0.2}, {range(0.2, 1.2), 1.0}});
    const std::vector<float> continuous = AudioMixer(plain).render(whole);
    AudioMixer seeking(plain);
    for (const double at : {0.7, 0.3, 1.1, 1.9}) {
        SCOPED_TRACE(at);
        std::vector<float> part(2 * 4800);
        seeking.render(AudioMixer::frameAt(s(at)), part);
        const std::size_t offset = 2 * static_cast<std::size_t>(AudioMixer::frameAt(s(at)));
        double worst = 0;
        for (std::size_t i = 0; i < part.size(); ++i) {
            worst = std::max<double>(worst, std::abs(part[i] - continuous[offset + i]));
        }
        EXPECT_LT(worst, 1e-4);
    }
}

TEST(AudioMixer, PlacesSourceSoundAtItsExactTimeAfterResampling) {
    // tone.wav is 44.1 kHz: 440 Hz left, 660 Hz right, both starting at phase 0. The source time of every
    // mixed frame is known; fitting a sine there finds how far the sound is off.
    auto composition = soundOf("tone.wav", {{range(0.5, 1.4), 0.25}});
    const std::vector<float> sound = AudioMixer(composition).render(range(0, 1.5));
    for (const auto& [side, hertz] : {std::pair{0, 440.0}, std::pair{1, 660.0}}) {
        SCOPED_TRACE(hertz);
        double sine = 0, cosine = 0;
        for (int i = kRate / 2; i < kRate; ++i) {
            const double source = 0.5 + (static_cast<double>(i) / kRate - 0.25);
            sine += sound[2 * i + side] * std::sin(2 * std::numbers::pi * hertz * source);
            cosine += sound[2 * i + side] * std::cos(2 * std::numbers::pi * hertz * source);
        }
        const double offsetFrames = std::atan2(cosine, sine) / (2 * std::numbers::pi * hertz) * kRate;
        EXPECT_NEAR(offsetFrames, 0, 1.0);
        EXPECT_NEAR(std::hypot(sine, cosine) / (kRate / 2) * 2, 0.125, 0.005);
    }
}

}  // namespace
}  // namespace quarrow::media
