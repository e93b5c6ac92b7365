/*
 * Runs the stages of beat detection on synthetic sound and on hand-made envelopes, and the whole
 * analysis on top of them. Samples become onset envelopes, one value per frame of 512 samples,
 * with twelve pitch classes beside them; the normalised envelope yields candidate periods, a
 * period guides the beat tracker, and bass and chord changes decide which beat starts a bar.
 * Loudness is measured apart from this, on hops of its own length. Sound too short or too quiet
 * must come out as empty or zero at each stage, not as an error.
 */
#include "QuarrowKit/Audio/BeatDetector.h"

#include "MusicSound.h"
#include "Platform/Foundation/Cancellation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quarrow {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::IsEmpty;
using testing::kMusicRate;

// Onset frames of impulses every `spacing` frames from `first`.
std::vector<float> impulses(int frames, int first, int spacing) {
    // The spacing must be positive, or the loop below never ends, and the first frame must not be
    // negative.
    std::vector<float> onset(frames, 0.0f);
    for (int f = first; f < frames; f += spacing) onset[f] = 1;
    return onset;
}

// Whether every time lies within `tolerance` of one of `near`.
bool allNear(const std::vector<double>& times, const std::vector<double>& near, double tolerance) {
    // This looks one way only: a click without a beat goes unnoticed and an empty list of times
    // passes, so callers check the number of times as well.
    return std::all_of(times.begin(), times.end(), [&](double t) {
        return std::any_of(near.begin(), near.end(), [&](double n) { return std::abs(t - n) <= tolerance; });
    });
}

TEST(BeatDetector, SilenceHasNoBeat) {
    const std::vector<float> silence(10 * kMusicRate, 0.0f);
    const MusicAnalysis analysis = BeatDetector::analyze(silence);
    EXPECT_EQ(analysis.duration, 10);
    EXPECT_EQ(analysis.envelopeRate, 20);
    EXPECT_EQ(analysis.envelope.size(), 200u);  // hops of 1102 samples
    EXPECT_THAT(analysis.envelope, Each(0.0f));
    EXPECT_EQ(analysis.bpm, 0);
    EXPECT_THAT(analysis.beats, IsEmpty());
    EXPECT_EQ(analysis.barPhase, 0);
    EXPECT_FALSE(analysis.hasBeat());
}

TEST(BeatDetector, ShortSoundHasTooFewFramesForATempo) {
    // 2048 + 512 samples make the first two onset frames; 2048 + 176 × 512 the 177 frames a tempo needs.
    struct Case {
        std::size_t samples;
        std::size_t frames;
        bool candidates;
    };
    // The counts stand in pairs on either side of a limit. A single full frame, as in 2559
    // samples, gives no onset frames at all.
    const Case cases[] = {{0, 0, false}, {2559, 0, false}, {2560, 2, false}, {92159, 176, false}, {92160, 177, true}};
    for (const auto& [count, frames, candidates] : cases) {
        SCOPED_TRACE(count);
        std::vector<float> clicks = testing::clickTrack(testing::beatTimes(120, 0.1, 20), 5);
        // The 5 s track is longer than the largest count, so this only cuts and never pads with
        // silence.
        clicks.resize(count);
        const BeatDetector::OnsetEnvelopes envelopes = BeatDetector::onsetEnvelopes(clicks);
        EXPECT_EQ(envelopes.all.size(), frames);
        EXPECT_EQ(envelopes.low.size(), frames);
        EXPECT_EQ(envelopes.chroma.size(), 12 * frames);
        EXPECT_EQ(BeatDetector::tempoCandidates(BeatDetector::normalized(envelopes.all)).empty(), !candidates);
        if (!candidates) {
            const MusicAnalysis analysis = BeatDetector::analyze(clicks);
            EXPECT_EQ(analysis.bpm, 0);
            EXPECT_THAT(analysis.beats, IsEmpty());
        }
    }
}

TEST(BeatDetector, FindsTheTempoAndBeatsOfAClickTrack) {
    const std::vector<double> clicks = testing::beatTimes(120, 0.3, 60);
    const std::vector<float> samples = testing::clickTrack(clicks, 30.5);

    const auto candidates =
        BeatDetector::tempoCandidates(BeatDetector::normalized(BeatDetector::onsetEnvelopes(samples).all));
    ASSERT_FALSE(candidates.empty());
    // The constant is the number of onset frames in a minute, 60 × 22050 / 512, so dividing it by
    // a tempo gives the period in frames.
    EXPECT_NEAR(candidates.front().period, 2583.984375 / 120, 0.25);  // 21.53 frames

    const MusicAnalysis analysis = BeatDetector::analyze(samples);
    EXPECT_NEAR(analysis.bpm, 120, 1.5);
    EXPECT_TRUE(analysis.hasBeat());
    // Most of the 60 clicks must be found; the nearness check below would also pass with only a
    // few beats.
    EXPECT_GE(analysis.beats.size(), 55u);
    for (std::size_t i = 1; i < analysis.beats.size(); ++i) {
        // Beats stand on whole frames of about 0.0232 s, while the period is 21.53 frames. Gaps of
        // 21 or 22 frames (0.488 or 0.511 s) pass; 20 or 23 would not.
        EXPECT_NEAR(analysis.beats[i] - analysis.beats[i - 1], 0.5, 0.025) << "beat " << i;
    }
    // A beat stands at the centre of the frame that hears the click arrive, a frame or two before it.
    EXPECT_TRUE(allNear(analysis.beats, clicks, 0.06));
    EXPECT_EQ(analysis.envelope.size(), samples.size() / 1102);
    EXPECT_THAT(*std::max_element(analysis.envelope.begin(), analysis.envelope.end()), FloatEq(1));
}

TEST(BeatDetector, BarsStartOnTheBassAndTheChordChanges) {
    // Clicks at 120 BPM; from the third click on, every fourth click carries a bass note and a new chord.
    const std::vector<double> clicks = testing::beatTimes(120, 0.3, 64);
    std::vector<float> samples = testing::clickTrack(clicks, 32.5);
    // The two chords, C major and F sharp major, have no pitch class in common, so each change
    // alters the chroma clearly.
    const double chords[2][3] = {{261.6, 329.6, 392.0}, {370.0, 466.2, 554.4}};
    std::vector<double> barStarts;
    for (std::size_t i = 2; i < clicks.size(); i += 4) {
        barStarts.push_back(clicks[i]);
        testing::addTone(samples, 55, clicks[i], 0.4, 0.6);
        // i runs 2, 6, 10, so i / 4 runs 0, 1, 2 and the chords alternate from bar to bar.
        for (const double hz : chords[(i / 4) % 2]) testing::addTone(samples, hz, clicks[i], 2.0, 0.05);
    }
    const MusicAnalysis analysis = BeatDetector::analyze(samples);
    ASSERT_TRUE(analysis.hasBeat());
    const std::vector<double> bars = analysis.bars();
    // There are 16 bar starts among the 64 clicks, so a few bars may be missing at the ends.
    ASSERT_GE(bars.size(), 12u);
    EXPECT_TRUE(allNear(bars, barStarts, 0.06)) << "bar phase " << analysis.barPhase;
}

TEST(BeatDetector, OnsetEnvelopesSeparateBassAndPitch) {
    std::vector<float> samples(3 * kMusicRate, 0.0f);
    testing::addTone(samples, 440, 1.0, 100, 0.3);  // A4, held
    const BeatDetector::OnsetEnvelopes a4 = BeatDetector::onsetEnvelopes(samples);
    // The last frame is well past the tone's start at 1 s, so its chroma shows the steady pitch
    // and not the click of the onset.
    const std::size_t held = a4.all.size() - 1;
    const auto classes = a4.chroma.begin() + static_cast<std::ptrdiff_t>(held * 12);
    // Classes count semitones up from C at 0, and the chroma list holds twelve values in a row for
    // each frame.
    EXPECT_EQ(std::max_element(classes, classes + 12) - classes, 9);  // pitch class A

    std::vector<float> bass(3 * kMusicRate, 0.0f);
    testing::addTone(bass, 60, 1.0, 100, 0.3);
    std::vector<float> treble(3 * kMusicRate, 0.0f);
    testing::addTone(treble, 3000, 1.0, 100, 0.3);
    const auto low = BeatDetector::onsetEnvelopes(bass);
    const auto high = BeatDetector::onsetEnvelopes(treble);
    const auto total = [](const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
    EXPECT_GT(total(low.low), 0.9 * total(low.all));
    // Only the tone's abrupt start reaches the low bands.
    EXPECT_LT(total(high.low), 0.3 * total(high.all));
    EXPECT_EQ(low.all.front(), 0);
}

TEST(BeatDetector, NormalizedRemovesTheLocalMeanAndScales) {
    EXPECT_THAT(BeatDetector::normalized({}), IsEmpty());
    // A constant envelope equals its local mean, leaving nothing to scale by; the result must be
    // zeros, not a division by zero.
    EXPECT_THAT(BeatDetector::normalized(std::vector<float>(50, 3.0f)), Each(0.0f));

    std::vector<float> envelope(100, 1.0f);
    // The 43 frames are 42 ones and this 44, together 86, so the mean here is 2 and 42 remains.
    envelope[50] = 44;  // 43 frames around it average 2
    const std::vector<float> result = BeatDetector::normalized(envelope);
    double squares = 0;
    for (const float v : result) squares += v * v;
    EXPECT_NEAR(squares / 100, 1, 1e-5);
    EXPECT_NEAR(result[50], 10, 1e-4);  // 42 ÷ √(42² / 100)
    // This frame's window also averages 2, and 1 - 2 is cut to 0. Left negative, such frames would
    // add to the mean square and the peak would no longer be 10.
    EXPECT_EQ(result[49], 0);
}

TEST(BeatDetector, TempoCandidatesReachTheEndsOfTheirRange) {
    // Impulses every 12 or 44 frames: tempos at the very ends of what is proposed (215 and 59 BPM).
    for (const int spacing : {12, 44}) {
        SCOPED_TRACE(spacing);
        const auto candidates = BeatDetector::tempoCandidates(BeatDetector::normalized(impulses(600, 3, spacing)));
        // Any candidate may match, not just the best, since an even pulse also fits related
        // periods such as multiples of its spacing.
        EXPECT_TRUE(std::any_of(candidates.begin(), candidates.end(),
                                [&](const auto& c) { return std::abs(c.period - spacing) <= 0.5; }));
        EXPECT_LE(candidates.size(), 4u);
        for (std::size_t i = 1; i < candidates.size(); ++i) {
            // Candidates come best first, and those under half the best score are dropped.
            EXPECT_LE(candidates[i].score, candidates[i - 1].score);
            EXPECT_GE(candidates[i].score, 0.5 * candidates.front().score);
        }
    }
    EXPECT_THAT(BeatDetector::tempoCandidates(std::vector<float>(400, 0.0f)), IsEmpty());
}

TEST(BeatDetector, TrackerFollowsEvenlySpacedOnsets) {
    const BeatDetector::BeatTrack tracked = BeatDetector::track(impulses(200, 5, 20), 20, 100);
    // The beats must fall exactly on the impulses, including the first at 5 and the last at 185,
    // with none added in the 14 frames after it.
    EXPECT_THAT(tracked.beats, ElementsAre(5, 25, 45, 65, 85, 105, 125, 145, 165, 185));
    EXPECT_EQ(tracked.local.size(), 200u);

    // Two frames are too few to track, and a period of 0 gives no spacing to follow; both give an
    // empty track.
    EXPECT_THAT(BeatDetector::track(std::vector<float>{1, 1}, 20, 100).beats, IsEmpty());
    EXPECT_THAT(BeatDetector::track(impulses(200, 5, 20), 0, 100).beats, IsEmpty());
}

TEST(BeatDetector, BarPhaseNeedsEightBeatsAndPrefersTheEarliestOnTies) {
    const std::vector<int> seven = {0, 20, 40, 60, 80, 100, 120};
    std::vector<float> low(200, 0.0f);
    // Frame 60 is beat 3, which would win the phase if seven beats were enough.
    low[60] = 5;
    EXPECT_EQ(BeatDetector::barPhase(seven, low, std::vector<float>(200 * 12, 0.0f)), 0);

    // One held note: no chord ever changes.
    std::vector<float> held(240 * 12, 0.0f);
    for (std::size_t frame = 0; frame < 240; ++frame) held[frame * 12] = 1;
    const std::vector<int> twelve = {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220};
    // Bass is equal on every frame and the chord never changes, so all four phases tie and the
    // earliest wins.
    EXPECT_EQ(BeatDetector::barPhase(twelve, std::vector<float>(240, 1.0f), held), 0);

    // Bass onsets on beats 1, 5 and 9, near each beat (within two frames).
    std::vector<float> bass(240, 0.0f);
    // The frames are those of beats 1, 5 and 9, and the onset is set two frames late, at the edge
    // of what still counts for a beat.
    for (const int beat : {20, 100, 180}) bass[beat + 2] = 3;
    EXPECT_EQ(BeatDetector::barPhase(twelve, bass, held), 1);
}

TEST(BeatDetector, LoudnessIsScaledToTheLoudestHop) {
    // Two full hops of 1102 samples and a tail of 500, which makes no value of its own. Levels 0.5
    // and 0.25 become 1 and 0.5 when divided by the louder one.
    std::vector<float> samples(2 * 1102 + 500, 0.5f);
    std::fill(samples.begin() + 1102, samples.end(), 0.25f);
    EXPECT_THAT(BeatDetector::loudness(samples, 20), ElementsAre(FloatEq(1), FloatEq(0.5)));
    EXPECT_THAT(BeatDetector::loudness(std::vector<float>(1101, 0.5f), 20), IsEmpty());
    // With no loudest hop to divide by, silence stays 0; 4000 samples hold three full hops.
    EXPECT_THAT(BeatDetector::loudness(std::vector<float>(4000, 0.0f), 20), ElementsAre(0, 0, 0));
    // At 100 values a second a hop is 22050 / 100 samples, cut to 220.
    EXPECT_EQ(BeatDetector::loudness(samples, 100).size(), samples.size() / 220);
}

TEST(BeatDetector, AnalysisStopsWhenAsked) {
    std::stop_source stop;
    // Stopping before the call makes the outcome independent of how fast the analysis runs.
    stop.request_stop();
    const std::vector<float> samples = testing::clickTrack(testing::beatTimes(120, 0.3, 20), 10);
    EXPECT_THROW(BeatDetector::analyze(samples, stop.get_token()), base::CancellationError);
}

}  // namespace
}  // namespace quarrow
