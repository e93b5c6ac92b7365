/*
 * Checks how an engine pitch tracker turns 8 kHz audio into one frequency candidate per frame. The
 * grid and spectrum figures come first, then scores, which whitens a log spectrum and multiplies
 * it by a comb matrix to rate the candidates of a frame. The later tests skip the audio and hand
 * small score tables to track, addPrior and salience, so that the expected paths and values can be
 * worked out by hand. Frames start 400 samples apart, and a score table holds one frame after
 * another, with a frame's candidates side by side.
 */
#include "QuarrowKit/Engine/EngineTracker.h"

#include "Platform/DSP/HarmonicComb.h"
#include "Platform/DSP/RealFFT.h"
#include "Platform/DSP/Window.h"
#include "Platform/Foundation/Cancellation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>

namespace quarrow {
namespace {

// A tone with `harmonics` equal harmonics of f0 (a pulse train's spectrum), at 8 kHz.
std::vector<float> harmonicTone(double f0, int harmonics, double seconds) {
    std::vector<float> samples(static_cast<size_t>(seconds * EngineTracker::kSampleRate));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / EngineTracker::kSampleRate;
        double v = 0;
        // The phase term h starts the harmonics at different points, so they don't all rise
        // together at t = 0. Harmonics from 3900 Hz up are left out, because anything above 4000
        // Hz would fold back to a false lower frequency at this rate.
        for (int h = 1; h <= harmonics && h * f0 < 3900; ++h) v += std::sin(2 * std::numbers::pi * h * f0 * t + h);
        samples[i] = static_cast<float>(0.05 * v);
    }
    return samples;
}

// Scores of `frames` frames over `count` candidates, every value `fill`.
EngineTracker::Scores flatScores(int frames, int count, float fill = 0) {
    return {frames, count, std::vector<float>(static_cast<size_t>(frames * count), fill),
            std::vector<float>(static_cast<size_t>(frames), -20)};
}

// The candidate must stay below count, or the write lands in the next frame's row.
float& cell(EngineTracker::Scores& scores, int frame, int candidate) {
    return scores.values[static_cast<size_t>(frame * scores.count + candidate)];
}

TEST(EngineTracker, GridsSpanTheBandInEvenLogSteps) {
    struct Case {
        double minHz, maxHz;
        size_t count;
        double first, last, logStep;
    };
    const Case cases[] = {
        {15, 250, 387, 15, 250, 0.0072886},
        {7.5, 135.42, 398, 7.5, 135.42, 0.0072884},
        {0.5, 0.6, 16, 1, 2, std::log(2.0) / 15},        // at least one octave, from at least 1 Hz
        {100, 100.5, 16, 100, 200, std::log(2.0) / 15},  // a band narrower than the fewest candidates
        {1, 1e9, 1000, 1, 1e9, std::log(1e9) / 999},     // never more than 1000 candidates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minHz);
        // The 0.0073 is the wanted step in natural-log frequency, and the number of steps is
        // rounded up: ln(250 / 15) = 2.8134 needs 385.4 steps, so it gets 386, which makes 387
        // candidates 0.0072886 apart. The limits on the count can make the step coarser instead:
        // 16 candidates over an octave lie 0.046 apart.
        const EngineTracker tracker(c.minHz, c.maxHz, 0.0073, 1024);
        ASSERT_EQ(tracker.candidates.size(), c.count);
        EXPECT_NEAR(tracker.candidates.front(), c.first, 1e-9);
        EXPECT_NEAR(tracker.candidates.back(), c.last, c.last * 1e-9);
        EXPECT_NEAR(tracker.logStep, c.logStep, 1e-7);
        EXPECT_NEAR(std::log(tracker.candidates[5] / tracker.candidates[4]), tracker.logStep, 1e-12);
    }
}

TEST(EngineTracker, WindowsFixTheSpectrumFigures) {
    struct Case {
        int window, nfft;
        double binWidth;
        int bins, halfWidth, lowCut;
    };
    // Doubling the window halves the bin width, so widths counted in bins double to cover the same
    // hertz: 15 * 1.953125 and 30 * 0.9765625 are both about 29.3 Hz. The bins reach just past
    // 2500 Hz: that is bin 1280 for the short window, and 1282 are kept.
    for (const Case& c : {Case{1024, 4096, 1.953125, 1282, 15, 6}, Case{2048, 8192, 0.9765625, 2562, 30, 12}}) {
        SCOPED_TRACE(c.window);
        const EngineTracker tracker(15, 250, 0.0073, c.window);
        EXPECT_EQ(tracker.nfft, c.nfft);
        EXPECT_DOUBLE_EQ(tracker.binWidth(), c.binWidth);
        EXPECT_EQ(tracker.bins(), c.bins);
        EXPECT_EQ(tracker.whiteningHalfWidth(), c.halfWidth);
        EXPECT_EQ(tracker.lowCut(), c.lowCut);
    }
}

TEST(EngineTracker, FramesNeedAWholeWindowEveryHop) {
    const EngineTracker tracker(15, 250, 0.0073, 1024);
    // Below one window there is no frame; after that the count is 1 + (samples - 1024) / 400,
    // rounded down. So 1423 is one sample short of a second frame, and a minute gives 1 + 1197 =
    // 1198.
    const std::pair<size_t, int> cases[] = {{0, 0}, {1023, 0}, {1024, 1}, {1423, 1}, {1424, 2}, {8000 * 60, 1198}};
    for (const auto& [samples, frames] : cases) {
        SCOPED_TRACE(samples);
        EXPECT_EQ(tracker.frameCount(samples), frames);
        const auto scores = tracker.scores(std::vector<float>(samples, 0.0f));
        EXPECT_EQ(scores.frames, frames);
        EXPECT_EQ(scores.values.size(), static_cast<size_t>(frames) * tracker.candidates.size());
        EXPECT_EQ(scores.level.size(), static_cast<size_t>(frames));
    }
    // A frame's time is the middle of its window: 512 / 8000 = 0.064 s. Each hop adds 0.05 s,
    // which puts frame 3 at 0.214 s.
    EXPECT_DOUBLE_EQ(tracker.frameTime(0), 0.064);
    EXPECT_DOUBLE_EQ(tracker.frameTime(3), 0.214);
}

TEST(EngineTracker, BandsBecomeCandidateRangesInsideTheGrid) {
    const EngineTracker tracker(15, 250, 0.0073, 1024);
    const int last = static_cast<int>(tracker.candidates.size()) - 1;
    struct Case {
        double minHz, maxHz;
        EngineTracker::Band band;
    };
    // 30 Hz is an octave above 15 Hz, at ln 2 / 0.0072886 = 95.1, and 60 Hz lies at 190.2. As an
    // upper end 60 Hz becomes 191, as a lower end 190. With the ends swapped, 30 Hz would give an
    // upper end of 96, below 190, so the range closes to one candidate.
    const Case cases[] = {
        {15, 250, {0, last}},     {10, 300, {0, last}},  // reaching past both ends
        {5, 8, {0, 0}},                                  // wholly below
        {400, 900, {last, last}},                        // wholly above: clamped onto the grid, never past it
        {30, 60, {95, 191}},                             // floor of the lower end, ceiling of the upper
        {60, 30, {190, 190}},                            // ends the wrong way round give the lower end alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minHz);
        EXPECT_EQ(tracker.indices(c.minHz, c.maxHz), c.band);
    }
}

TEST(EngineTracker, CombWeighsHarmonicsAgainstTheirMidpoints) {
    const EngineTracker tracker(50, 250, 0.0073, 1024);  // candidate 0 lies at 50 Hz
    const int count = static_cast<int>(tracker.candidates.size());
    const std::vector<float> matrix = tracker.combMatrix();
    ASSERT_EQ(matrix.size(), static_cast<size_t>(tracker.bins() * count));
    // A harmonic seldom falls right on a bin: 50 Hz lies at bin 25.6, so its weight is shared
    // between bins 25 and 26. Adding both neighbours gives the whole weight, whatever the split.
    const auto weightNear = [&](int candidate, double hz) {
        const int bin = static_cast<int>(hz / tracker.binWidth());
        return matrix[static_cast<size_t>(bin * count + candidate)] +
               matrix[static_cast<size_t>((bin + 1) * count + candidate)];
    };
    // With 20 harmonics each one weighs 1 / 20 = 0.05, and the midpoint below it takes away half
    // as much. The first midpoint is at 25 Hz, under the fundamental.
    for (int h = 1; h <= 20; ++h) {
        SCOPED_TRACE(h);
        EXPECT_NEAR(weightNear(0, 50.0 * h), 0.05, 1e-6);
        EXPECT_NEAR(weightNear(0, 50.0 * (h - 0.5)), -0.025, 1e-6);
    }
    EXPECT_NEAR(weightNear(0, 1050), 0, 1e-9);  // no 21st harmonic

    // The top candidate (250 Hz) has 10 harmonics, the last at 2500 Hz.
    double positive = 0, negative = 0, highestHz = 0;
    // The harmonics sum to 1 here with 10 of them, just as 20 * 0.05 does above, so a candidate
    // gains nothing from having more harmonics in range.
    for (int bin = 0; bin < tracker.bins(); ++bin) {
        const float w = matrix[static_cast<size_t>(bin * count + count - 1)];
        (w > 0 ? positive : negative) += w;
        if (w != 0) highestHz = bin * tracker.binWidth();
    }
    EXPECT_NEAR(positive, 1, 1e-5);
    EXPECT_NEAR(negative, -0.5, 1e-5);
    EXPECT_NEAR(highestHz, 2500, 2);
}

TEST(EngineTracker, HarmonicToneBeatsHalfAndDoubleFrequency) {
    const EngineTracker tracker(15, 250, 0.0073, 1024);
    for (const int index : {120, 200, 260}) {
        SCOPED_TRACE(index);
        const double f0 = tracker.candidates[static_cast<size_t>(index)];
        const auto scores = tracker.scores(harmonicTone(f0, 20, 1.0));
        // An octave is 95 candidates, from 0.6931 / 0.0072886 = 95.1, so index 120 is set against
        // 25 and 215.
        const auto octave = static_cast<int>(std::lround(std::log(2.0) / tracker.logStep));
        ASSERT_GT(scores.frames, 0);
        for (int frame = 0; frame < scores.frames; ++frame) {
            // Half and double the frequency share harmonics with the tone, which makes them the
            // likeliest mistakes, so a clear margin is asked for and not a bare win.
            EXPECT_GT(scores.at(frame, index), scores.at(frame, index - octave) + 0.1f);
            if (index + octave < scores.count) {
                EXPECT_GT(scores.at(frame, index), scores.at(frame, index + octave) + 0.1f);
            }
            const auto best = std::max_element(scores.values.begin() + frame * scores.count,
                                               scores.values.begin() + (frame + 1) * scores.count);
            // One candidate of slack is allowed because the grid is finer than the spectrum: at
            // index 120, near 36 Hz, neighbours are 0.26 Hz apart while a bin is 1.95 Hz wide.
            EXPECT_NEAR(best - (scores.values.begin() + frame * scores.count), index, 1);
        }
    }
}

// The scores of every frame, wherever its batch fell among the threads, are those of the frame alone.
TEST(EngineTracker, ParallelScoresMatchEachFrameScoredAlone) {
    const EngineTracker tracker(7.5, 135.42, 0.0073, 2048);
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 0.05f);
    std::vector<float> samples = harmonicTone(40, 20, 40);
    for (float& v : samples) v += noise(random);
    const auto scores = tracker.scores(samples);
    ASSERT_EQ(scores.frames, 795);

    // The same steps are done here by hand, one frame at a time. The 2500 Hz and 20 harmonics must
    // match the tracker's own, or the scores differ.
    const auto fft = *dsp::RealFFT::make(tracker.nfft);
    const auto window = dsp::hannWindow(tracker.window);
    const auto comb = dsp::harmonicComb(tracker.candidates, tracker.binWidth(), tracker.bins(), 2500, 20);
    std::vector<float> magnitudes(static_cast<size_t>(fft.binCount())), whitened(static_cast<size_t>(tracker.bins()));
    std::vector<float> expected(tracker.candidates.size());
    // Frames 0 and 794 are the two ends, and 255, 256 and 511 lie beside multiples of 256. The
    // last one covers samples 317600 to 319648 of the 320000 made.
    for (const int frame : {0, 255, 256, 511, 700, 794}) {
        SCOPED_TRACE(frame);
        const std::span<const float> raw(samples.data() + 400 * frame, static_cast<size_t>(tracker.window));
        fft.magnitudes(raw, window, magnitudes);
        dsp::whitenedLogSpectrum(magnitudes, tracker.whiteningHalfWidth(), tracker.lowCut(), whitened);
        comb.multiply(whitened, 1, expected);
        for (size_t c = 0; c < expected.size(); c += 37)
            EXPECT_FLOAT_EQ(scores.at(frame, static_cast<int>(c)), expected[c]);
        // The level comes from the raw samples, before the window tapers them.
        const double meanSquare = std::inner_product(raw.begin(), raw.end(), raw.begin(), 0.0) / raw.size();
        EXPECT_NEAR(scores.level[static_cast<size_t>(frame)], 10 * std::log10(meanSquare), 1e-3);
    }
}

TEST(EngineTracker, SilenceScoresNothingAtTheLevelFloor) {
    const EngineTracker tracker(15, 250, 0.0073, 1024);
    const auto scores = tracker.scores(std::vector<float>(4000, 0.0f));
    ASSERT_EQ(scores.frames, 8);
    // The logarithm of a zero mean square is minus infinity, so the level has to stop at exactly
    // -120. The zero scores below also rule out not-a-number values, which compare unequal to 0.
    EXPECT_TRUE(std::all_of(scores.level.begin(), scores.level.end(), [](float l) { return l == -120; }));
    EXPECT_TRUE(std::all_of(scores.values.begin(), scores.values.end(), [](float v) { return v == 0; }));
}

TEST(EngineTracker, ScoringStopsWhenAsked) {
    const EngineTracker tracker(15, 250, 0.0073, 1024);
    std::stop_source stop;
    stop.request_stop();
    // The stop is requested before the call, so the outcome doesn't hang on timing.
    EXPECT_THROW(tracker.scores(std::vector<float>(80000, 0.1f), {}, stop.get_token()), base::CancellationError);

    std::vector<double> reports;
    // The callback appends to a plain vector without a lock, so its calls must not overlap. Since
    // the shares have to rise in order, checking that the last is at most 1 bounds them all.
    tracker.scores(std::vector<float>(8000 * 30, 0.1f), [&](double share) { reports.push_back(share); });
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_GT(reports.back(), 0);
    EXPECT_LE(reports.back(), 1);
}

TEST(EngineTracker, JumpCostTradesScoreAgainstSteps) {
    const EngineTracker tracker(15, 250, 0.0073, 1024);
    const int count = static_cast<int>(tracker.candidates.size());
    auto scores = flatScores(6, count);
    const int best[] = {10, 200, 30, 300, 50, 120};
    for (int f = 0; f < 6; ++f) cell(scores, f, best[f]) = 1;

    // With jumps free, each frame takes its own best candidate.
    EXPECT_EQ(tracker.track(scores, 0, std::nullopt), std::vector<int>(std::begin(best), std::end(best)));
    // A path can earn at most 6 over the six frames, so a cost of 1000 makes staying put the
    // better choice. Where it stays is left open, as the six winners each earn 1 in total.
    const auto still = tracker.track(scores, 1000, std::nullopt);
    EXPECT_TRUE(std::all_of(still.begin(), still.end(), [&](int c) { return c == still.front(); }));

    // Inside an allowed band the path never leaves it, even for a far better candidate outside.
    const EngineTracker::Band band{100, 150};
    // Candidate 125 now earns 0.5 in each frame and wins inside the band, except in the last
    // frame, where 120 scores 1.
    for (int f = 0; f < 6; ++f) cell(scores, f, 125) = 0.5f;
    const auto inside = tracker.track(scores, 0, band);
    EXPECT_TRUE(
        std::all_of(inside.begin(), inside.end(), [&](int c) { return band.contains(c) && (c == 125 || c == 120); }));
    EXPECT_EQ(EngineTracker::salience(scores, inside, band).size(), inside.size());
}

TEST(EngineTracker, TiesGoToTheLowerCandidate) {
    const EngineTracker tracker(15, 250, 0.0073, 1024);
    auto scores = flatScores(3, static_cast<int>(tracker.candidates.size()));
    for (int f = 0; f < 3; ++f) {
        cell(scores, f, 40) = 1;
        cell(scores, f, 80) = 1;
    }
    // Staying on 40 or on 80 earns 3 either way, so the tie rule alone decides.
    EXPECT_EQ(tracker.track(scores, 0.3f, std::nullopt), (std::vector<int>{40, 40, 40}));
    EXPECT_EQ(tracker.track(flatScores(4, 1), 1, std::nullopt), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(tracker.track(flatScores(0, 20), 1, std::nullopt).empty());
}

TEST(EngineTracker, PriorsAreGaussianBumpsKeptByTheirMaximum) {
    const EngineTracker tracker(15, 250, 0.0073, 1024);
    const int count = static_cast<int>(tracker.candidates.size());
    const double f = tracker.candidates[100];
    auto scores = flatScores(2, count);
    // The second centre is only 0.001 away in log frequency, so its bump is also almost 2 at
    // candidate 100, and a sum would come to nearly 4.
    tracker.addPrior(scores, 0, {f, f * std::exp(0.001)}, 2, 0.03);
    EXPECT_NEAR(scores.at(0, 100), 2, 1e-3);  // two overlapping bumps: the larger, not the sum
    // The width 0.03 is a standard deviation in log frequency. Five steps are 0.0364, which gives
    // 2 * exp(-0.738) = 0.956.
    const double d = 5 * tracker.logStep;
    EXPECT_NEAR(scores.at(0, 95), 2 * std::exp(-d * d / (2 * 0.03 * 0.03)), 1e-4);
    // This is 13 + 2 = 15 candidates up, where a full Gaussian would still be about 0.003. The
    // exact 0 shows that the bump is cut off before that.
    EXPECT_EQ(scores.at(0, 100 + static_cast<int>(std::ceil(0.09 / tracker.logStep)) + 2), 0);
    EXPECT_EQ(scores.at(1, 100), 0);  // other frames untouched

    tracker.addPrior(scores, 0, {f}, 2, 0.03);  // a second call adds up
    EXPECT_NEAR(scores.at(0, 100), 4, 1e-3);

    auto untouched = flatScores(1, count);
    // Zero and negative frequencies have no logarithm, and 5000 Hz and 1 Hz lie far outside the
    // grid, so none of them may change a score.
    tracker.addPrior(untouched, 0, {0, -30, 5000, 1}, 3, 0.015);
    EXPECT_EQ(untouched, flatScores(1, count));
}

TEST(EngineTracker, SalienceIsThePathScoreOverTheBandMean) {
    auto scores = flatScores(2, 20, 0.5f);
    cell(scores, 1, 4) = 2.5f;
    const auto all = EngineTracker::salience(scores, {3, 4}, std::nullopt);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_FLOAT_EQ(all[0], 0);  // the best of a flat frame
    // The mean includes the path's own candidate: (19 * 0.5 + 2.5) / 20 = 0.6, and 2.5 - 0.6 =
    // 1.9.
    EXPECT_FLOAT_EQ(all[1], 1.9f);
    // Both ends of the band count, so the mean is (2.5 + 3 * 0.5) / 4 = 1. Candidate 3 lies
    // outside the band, so just the second frame is checked.
    const auto band = EngineTracker::salience(scores, {3, 4}, EngineTracker::Band{4, 7});
    EXPECT_FLOAT_EQ(band[1], 1.5f);
}

}  // namespace
}  // namespace quarrow
