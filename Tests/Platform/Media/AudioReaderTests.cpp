/*
 * Decodes whole sound files through AudioReader and measures the result: exact length, pitch,
 * level, progress reports, stopping and refusal of bad input. The helpers work on interleaved
 * float samples, so every measurement steps by the channel count. Expected lengths follow from the
 * source's frame count scaled to the requested rate, while pitch and level are compared within
 * tolerances.
 */
#include "Platform/Media/AudioReader.h"

#include "MediaFixtures.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/MediaError.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace quarrow::media {
namespace {

using testing::fixture;

constexpr std::int64_t kToneFrames = 66150;  // 1.5 s at 44.1 kHz

// A rate of 0 keeps the source's own rate.
std::vector<float> decoded(const std::filesystem::path& path, int channels, int rate) {
    AudioReader reader(Asset::open(path), {.channels = channels, .sampleRate = rate});
    return reader.readAll();
}

double rms(const std::vector<float>& samples, int channels, int channel) {
    double sum = 0;
    std::size_t count = 0;
    // Starts at the wanted channel and steps over the others; count advances with each sample
    // taken, so it ends as the number of frames.
    for (std::size_t i = channel; i < samples.size(); i += channels, ++count) sum += samples[i] * samples[i];
    return std::sqrt(sum / count);
}

// Rising zero crossings per second of one channel.
double frequency(const std::vector<float>& samples, int channels, int channel, int rate) {
    int crossings = 0;
    for (std::size_t i = channel + channels; i < samples.size(); i += channels) {
        if (samples[i - channels] < 0 && samples[i] >= 0) ++crossings;
    }
    // samples.size() / channels / rate is the length in seconds, so this is crossings divided by
    // seconds.
    return crossings * static_cast<double>(rate) * channels / samples.size();
}

TEST(AudioReader, KeepsTheLengthToTheSampleAtEveryRate) {
    testing::prepare({"tone.wav", "tone.aiff", "tone.caf", "tone.flac", "tone.m4a"});
    for (const char* extension : {"wav", "aiff", "caf", "flac", "m4a"}) {
        for (const int rate : {0, 48000, 22050, 16000, 8000}) {
            for (const int channels : {1, 2}) {
                SCOPED_TRACE(::testing::Message() << extension << " " << rate << " Hz " << channels << " ch");
                // 66150 frames come to 72000 at 48 kHz, 33075 at 22.05 kHz, 24000 at 16 kHz and
                // 12000 at 8 kHz. Each division is exact, so no rounding is involved here.
                const std::int64_t expected = rate == 0 ? kToneFrames : kToneFrames * rate / 44100;
                const auto samples = decoded(fixture(std::string("tone.") + extension), channels, rate);
                EXPECT_EQ(static_cast<std::int64_t>(samples.size()), expected * channels);
            }
        }
    }
    // A camera's track: 493 AAC frames of 1024 samples at 48 kHz, to 16 kHz mono.
    const auto camera = decoded(quarrow::testing::sharedFixture("camera/max-heromode.mp4"), 1, 16000);
    // 493 × 1024 = 504832 frames, and a third of that is 168277.33: the fraction is dropped.
    EXPECT_EQ(camera.size(), 168277u);
}

TEST(AudioReader, MixesDownAndResamplesTheSound) {
    testing::prepare({"tone.flac", "tone.mp3", "tone.aac"});
    const auto tone = fixture("tone.flac");
    const auto stereo = decoded(tone, 2, 48000);
    // Different pitches on the two sides would also reveal swapped channels.
    EXPECT_NEAR(frequency(stereo, 2, 0, 48000), 440, 3);
    EXPECT_NEAR(frequency(stereo, 2, 1, 48000), 660, 3);
    // lavfi's sine has an amplitude of 1/8.
    EXPECT_NEAR(rms(stereo, 2, 0), 0.125 / std::sqrt(2.0), 0.003);
    EXPECT_NEAR(rms(stereo, 2, 1), 0.125 / std::sqrt(2.0), 0.003);
    // The mono mix is the mean of the two sides.
    const auto mono = decoded(tone, 1, 8000);
    // Halving each side leaves two sines of amplitude 1/16. Their pitches differ, so their powers
    // add: √(2 × 0.0625² / 2) = 0.0625. A plain sum of the sides would give 0.125.
    EXPECT_NEAR(rms(mono, 1, 0), 0.0625, 0.002);

    const auto lossy = decoded(fixture("tone.mp3"), 2, 48000);
    EXPECT_NEAR(frequency(lossy, 2, 1, 48000), 660, 3);
    // Two floats make one frame, and 1.5 s at 48 kHz is 72000 frames. These lossy files are held
    // to a tolerance instead of the exact length.
    EXPECT_NEAR(static_cast<double>(lossy.size()) / 2, 72000, 1152);
    const auto adts = decoded(fixture("tone.aac"), 1, 0);
    EXPECT_NEAR(static_cast<double>(adts.size()), kToneFrames, 2048);
}

TEST(AudioReader, ReportsProgressHandsOnChunksAndStopsWhenAsked) {
    AudioReader reader(Asset::open(quarrow::testing::sharedFixture("camera/max-heromode.mp4")),
                       {.channels = 2, .sampleRate = 44100});
    std::vector<double> reports;
    std::size_t total = 0;
    int chunks = 0;
    reader.read(
        [&](std::span<const float> chunk) {
            // A chunk must not split a left and right pair.
            EXPECT_EQ(chunk.size() % 2, 0u);
            total += chunk.size();
            ++chunks;
        },
        {}, [&](double done) { reports.push_back(done); });
    EXPECT_GT(chunks, 10);
    // 504832 × 44100 / 48000 = 463814.4 frames, rounded down, with two samples each.
    EXPECT_EQ(total, 2u * 463814);  // 504832 samples at 48 kHz
    ASSERT_GT(reports.size(), 50u);
    // The upper limit keeps reports from growing with the number of chunks.
    EXPECT_LE(reports.size(), 102u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 1.0);

    // A second read starts again from the beginning.
    EXPECT_EQ(reader.readAll().size(), total);

    std::stop_source stop;
    double last = 0;
    EXPECT_THROW(reader.read([](std::span<const float>) {}, stop.get_token(),
                             [&](double done) {
                                 last = done;
                                 // Asking from inside the progress callback makes the moment
                                 // repeatable: the read has to give up before progress reaches
                                 // 0.4.
                                 if (done >= 0.3) stop.request_stop();
                             }),
                 base::CancellationError);
    EXPECT_LT(last, 0.4);
}

TEST(AudioReader, SaysClearlyWhenThereIsNoSound) {
    try {
        // The constructor itself must throw, before anything is read. The text is matched only at
        // its end because the message may begin with the folder of the fixture.
        AudioReader reader(Asset::open(fixture("count-5994.mp4")));
        FAIL();
    } catch (const MediaError& error) {
        EXPECT_THAT(error.what(), ::testing::EndsWith("count-5994.mp4: has no audio track"));
    }
    const auto tone = Asset::open(fixture("tone.wav"));
    EXPECT_THROW(AudioReader(tone, {.channels = 6}), std::invalid_argument);
    EXPECT_THROW(AudioReader(tone, {.sampleRate = -1}), std::invalid_argument);
}

}  // namespace
}  // namespace quarrow::media
