#include "QuarrowKit/Audio/MusicAnalyzer.h"

#include "MusicSound.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

namespace quarrow {
namespace {

using testing::kMusicRate;

// A click every half second from 0.3 s, and from the third click on a 55 Hz bass note on every fourth:
// 32.5 s of it, as the bar test of the beat detector has it (without the chords).
std::vector<float> barredClicks() {
    const std::vector<double> clicks = testing::beatTimes(120, 0.3, 64);
    std::vector<float> samples = testing::clickTrack(clicks, 32.5);
    for (std::size_t i = 2; i < clicks.size(); i += 4) testing::addTone(samples, 55, clicks[i], 0.4, 0.6);
    return samples;
}

// The same sound as long as asked, made a block at a time from one click and one bass note, so that
// hours of it cost no memory. From click `shiftAt` on, the bass note moves one click later, as when a mix
// goes on to a song whose bars start a beat later.
class LongClickSong {
public:
    static constexpr std::int64_t kFirst = kMusicRate * 3 / 10;
    static constexpr std::int64_t kSpacing = kMusicRate / 2;

    LongClickSong(std::int64_t samples, std::int64_t shiftAt) : length_(samples), shiftAt_(shiftAt) {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-1, 1);
        for (int k = 0; k < kMusicRate * 3 / 100; ++k) {
            click_.push_back(0.5f * noise(random) * std::exp(-static_cast<float>(k) / (kMusicRate * 0.006f)));
        }
        for (int k = 0; k < kMusicRate * 4 / 10; ++k) {
            const double t = static_cast<double>(k) / kMusicRate;
            bass_.push_back(static_cast<float>(0.6 * std::exp(-t / 0.4) * std::sin(2 * std::numbers::pi * 55 * t)));
        }
    }

    // The next block, empty at the end.
    std::span<const float> next() {
        block_.assign(static_cast<std::size_t>(std::min<std::int64_t>(4096, length_ - made_)), 0.0f);
        for (float& sample : block_) {
            const std::int64_t n = made_++ - kFirst;
            if (n < 0) continue;
            const std::int64_t click = n / kSpacing;
            const auto k = static_cast<std::size_t>(n % kSpacing);
            if (k < click_.size()) sample += click_[k];
            if (click % 4 == barClick(click) && k < bass_.size()) sample += bass_[k];
        }
        return block_;
    }

    // Which of every four clicks from the first carries the bass note, around click `click`.
    std::int64_t barClick(std::int64_t click) const { return click < shiftAt_ ? 2 : 3; }
    static double clickTime(std::int64_t click) { return static_cast<double>(kFirst + click * kSpacing) / kMusicRate; }
    static std::int64_t clickAt(double seconds) { return std::lround((seconds - clickTime(0)) / 0.5); }

private:
    std::int64_t length_;
    std::int64_t shiftAt_;
    std::int64_t made_ = 0;
    std::vector<float> click_;
    std::vector<float> bass_;
    std::vector<float> block_;
};

TEST(MusicAnalyzer, BlocksOfAnySizeGiveTheAnalysisOfTheWholeSong) {
    const std::vector<float> samples = barredClicks();

    // The stages over the whole song at once, as the analysis of a song within one window is described.
    const BeatDetector::OnsetEnvelopes envelopes = BeatDetector::onsetEnvelopes(samples);
    const BeatDetector::Beats whole = BeatDetector::beats(envelopes.all, envelopes.low, envelopes.chroma);
    ASSERT_GE(whole.frames.size(), 60u);
    std::vector<double> times;
    for (const int frame : whole.frames) times.push_back(BeatDetector::frameSeconds(frame));

    const MusicAnalysis once = BeatDetector::analyze(samples);
    EXPECT_EQ(once.beats, times);
    EXPECT_EQ(once.barPhase, whole.barPhase);
    EXPECT_EQ(once.bpm, BeatDetector::kTempoConstant / whole.period);
    EXPECT_EQ(once.envelope, BeatDetector::loudness(samples, 20));

    for (const std::size_t block : {1, 511, 512, 1103, 4097, 100000}) {
        SCOPED_TRACE(block);
        MusicAnalyzer analyzer;
        for (std::size_t at = 0; at < samples.size(); at += block) {
            analyzer.add(std::span<const float>(samples).subspan(at, std::min(block, samples.size() - at)));
        }
        EXPECT_EQ(analyzer.finish(), once);
    }
}

TEST(MusicAnalyzer, LongSongsAreAnalysedInWindowsOfBoundedSize) {
    constexpr std::size_t kWindow = 2 * 60 * kMusicRate / 512;  // two minutes of onset frames
    struct Case {
        const char* name;
        std::int64_t seconds;
        std::int64_t shiftAt;     // the click from which the bars start one click later
        double longestGapClicks;  // between beats
    };
    const Case cases[] = {
        {"two steady hours", 2 * 3600, std::numeric_limits<std::int64_t>::max(), 1},
        // Where the windows disagree on the bars, up to three beats go so that the bars follow the music.
        {"a mix whose bars move a beat", 20 * 60, 2 * 600, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LongClickSong song(c.seconds * kMusicRate, c.shiftAt);
        MusicAnalyzer analyzer(kWindow);
        for (std::span<const float> block = song.next(); !block.empty(); block = song.next()) analyzer.add(block);
        const MusicAnalysis analysis = analyzer.finish();

        // Held: one and a half windows of frames, and the samples of a frame and a loudness value to come.
        EXPECT_LE(analyzer.mostHeldFramesForTesting(), kWindow + kWindow / 2);
        EXPECT_LE(analyzer.mostHeldSamplesForTesting(), BeatDetector::OnsetStream::kMostHeldSamples + 1102);

        EXPECT_EQ(analysis.duration, c.seconds);
        EXPECT_EQ(analysis.envelope.size(), static_cast<std::size_t>(c.seconds * kMusicRate / 1102));
        EXPECT_NEAR(analysis.bpm, 120, 1.5);
        const std::vector<double>& beats = analysis.beats;
        ASSERT_GE(beats.size(), static_cast<std::size_t>(c.seconds * 2 * 98 / 100));
        EXPECT_LT(beats.front(), 1);
        EXPECT_GT(beats.back(), static_cast<double>(c.seconds) - 1);
        // Every beat lies on a click, and windows meet without a doubled beat.
        for (std::size_t i = 0; i < beats.size(); ++i) {
            ASSERT_NEAR(beats[i], LongClickSong::clickTime(LongClickSong::clickAt(beats[i])), 0.06) << "beat " << i;
            if (i > 0) {
                const double clicks = (beats[i] - beats[i - 1]) / 0.5;
                ASSERT_GE(clicks, 0.9) << "beat " << i;
                ASSERT_LE(clicks, c.longestGapClicks + 0.1) << "beat " << i;
            }
        }
        // Every bar starts on a bass note, in the last window as in the first; the windows that hear
        // the bars move may keep the old ones.
        const std::vector<double> bars = analysis.bars();
        ASSERT_GE(bars.size(), beats.size() / 4);
        const double shiftTime = LongClickSong::clickTime(std::min(c.shiftAt, LongClickSong::clickAt(1e9)));
        std::size_t checked = 0;
        for (const double bar : bars) {
            if (std::abs(bar - shiftTime) < 150) continue;  // a window and its context
            const std::int64_t click = LongClickSong::clickAt(bar);
            ASSERT_EQ(click % 4, song.barClick(click)) << "bar at " << bar << " s";
            ++checked;
        }
        EXPECT_GE(checked, bars.size() * 2 / 3);
    }
}

}  // namespace
}  // namespace quarrow
