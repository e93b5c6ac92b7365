#include "QuarrowKit/Rides/Montage/MontageAudio.h"

#include "Platform/Media/AudioMixer.h"
#include "Platform/Media/MediaError.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace quarrow {
namespace {

using quarrow::testing::ffmpegFile;

constexpr int kRate = media::AudioMixer::kSampleRate;
constexpr double kTone = 0.5;  // the amplitude of every generated sine

std::string sine(double hz, double seconds) {
    return "-f lavfi -i \"aevalsrc='0.5*sin(2*PI*" + std::to_string(hz) + "*t)':s=48000:d=" + std::to_string(seconds) +
           "\"";
}

media::AssetTrack cameraSound(double hz) {
    const auto path = ffmpegFile("ride-" + std::to_string(static_cast<int>(hz)) + ".mp4",
                                 "-f lavfi -i testsrc=size=64x36:rate=30:duration=7 " + sine(hz, 7) +
                                     " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 192k -shortest");
    return *media::AssetTrack::first(media::Asset::open(path), media::TrackKind::audio);
}

// A song as the mix reads it: its file, audio track and length (its beats play no part).
MusicBed song(double seconds) {
    MusicBed bed;
    bed.url = ffmpegFile("song-" + std::to_string(static_cast<int>(seconds)) + ".m4a",
                         sine(1000, seconds) + " -c:a aac -b:a 192k");
    bed.asset = media::Asset::open(bed.url);
    bed.track = *media::AssetTrack::first(bed.asset, media::TrackKind::audio);
    bed.duration = bed.asset->duration().seconds();
    return bed;
}

// The amplitude of the `hz` sine in the left side of `sound` over 40 ms around `at` seconds.
double amplitude(const std::vector<float>& sound, double at, double hz) {
    const auto centre = static_cast<std::ptrdiff_t>(std::llround(at * kRate));
    constexpr std::ptrdiff_t kHalf = kRate / 50;
    std::complex<double> sum;
    double weights = 0;
    for (std::ptrdiff_t i = centre - kHalf; i < centre + kHalf; ++i) {
        const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i - centre + kHalf) / kHalf);
        const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / kRate;
        sum += w * static_cast<double>(sound[2 * static_cast<std::size_t>(i)]) * std::polar(1.0, -phase);
        weights += w;
    }
    return 2 * std::abs(sum) / weights;
}

struct Level {
    double at;
    double music, first, second;  // gains of the 1 kHz song and the 440 Hz and 660 Hz camera sound
};

// Three clips of 4.5, 4 and 4.5 s joined by 1 s dissolves (starts 0, 3.5 and 6.5; 11 s in all), alternating
// between two lanes; clips 0 and 2 sound at 440 Hz, clip 1 at 660 Hz.
void expectLevels(const std::optional<MusicBed>& music, const MusicSettings& settings, const FrameFade& fade,
                  std::initializer_list<Level> levels) {
    const ClipTransition dissolve(TransitionKind::dissolve, 1);
    const MontageTiming timing({4.5, 4, 4.5}, {ClipTransition(), dissolve, dissolve});
    auto composition = std::make_shared<media::Composition>();
    std::vector<media::CompositionTrack*> lanes = {composition->addTrack(media::TrackKind::audio),
                                                   composition->addTrack(media::TrackKind::audio)};
    const media::AssetTrack sources[] = {cameraSound(440), cameraSound(660), cameraSound(440)};
    for (std::size_t k = 0; k < 3; ++k) {
        lanes[k % 2]->insertTimeRange(media::TimeRange(media::MediaTime::fromSeconds(2, 90000),
                                                       media::MediaTime::fromSeconds(timing.durations[k], 90000)),
                                      sources[k], media::MediaTime::fromSeconds(timing.starts[k], 90000));
    }
    const auto mix = CompositionFactory::montageAudio(*composition, {lanes[0]->trackID(), lanes[1]->trackID()}, timing,
                                                      timing.duration, fade, music, settings, {});
    ASSERT_NE(mix, nullptr);
    media::AudioMixer mixer(composition, mix);
    const std::vector<float> sound = mixer.render(media::TimeRange::fromStartEnd(
        media::MediaTime(0, 90000), media::MediaTime::fromSeconds(timing.duration, 90000)));
    for (const Level& level : levels) {
        SCOPED_TRACE(::testing::Message() << "at " << level.at << " s");
        EXPECT_NEAR(amplitude(sound, level.at, 1000), level.music * kTone, 0.012);
        EXPECT_NEAR(amplitude(sound, level.at, 440), level.first * kTone, 0.012);
        EXPECT_NEAR(amplitude(sound, level.at, 660), level.second * kTone, 0.012);
    }
}

TEST(MontageMix, TheSongFadesInAndOutOverTheDuckedCameraSound) {
    MusicSettings settings;
    settings.offset = 5;
    settings.volume = 0.8;
    settings.rideVolume = 0.25;
    settings.fadeIn = 1;
    settings.fadeOut = 2;
    expectLevels(song(16), settings, FrameFade(1, 1, 11),
                 {
                     {0.5, 0.4, 0.125, 0},    // both fading in
                     {2, 0.8, 0.25, 0},       // the camera sound ducked under the music
                     {4, 0.8, 0.125, 0.125},  // halfway through the dissolve
                     {5.5, 0.8, 0, 0.25},     // clip 1 alone
                     {10, 0.4, 0.25, 0},      // the song fading out, the film not yet
                     {10.5, 0.2, 0.125, 0},   // both fading out
                 });
}

TEST(MontageMix, TheCameraSoundComesBackAtOnceWhenASongWithoutFadeEnds) {
    MusicSettings settings;
    settings.volume = 0.8;
    settings.rideVolume = 0.25;
    settings.fadeOut = 0;
    expectLevels(song(6), settings, FrameFade(0, 0, 11),
                 {
                     {0.5, 0.8, 0.25, 0},  // from the song's start: no fade in
                     {5.5, 0.8, 0, 0.25},
                     {6.25, 0, 0, 1},  // the song is over and the camera sound at full level, not still rising
                     {9, 0, 1, 0},
                 });
}

TEST(MontageMix, ASongThatCannotBeInsertedFailsTheMix) {
    MusicBed broken = song(6);
    broken.track.trackID = 99;  // no such track in the file
    media::Composition composition;
    const MontageTiming timing({5}, {});
    EXPECT_THROW(
        CompositionFactory::montageAudio(composition, {}, timing, 5, FrameFade(0, 0, 5), broken, MusicSettings{}, {}),
        media::MediaError);
}

}  // namespace
}  // namespace quarrow
