/*
 * Checks how a stretch of source video and its effects become a warp: pieces laid end to end, each
 * with a source span and a playing span. The time map, sound level, flashes and duration are
 * checked against those pieces. forRange takes a source range and lets the playing time follow,
 * while forPlaying takes a playing length and finds how much source it uses. Eased speed changes
 * are compared with a slower calculation written out here.
 */
#include "QuarrowKit/Render/ClipWarp.h"

#include "RecordTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace quarrow {
namespace {

using testing::kNaN;

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Piece = ClipWarp::Piece;

// Source 2 to 6 s at half speed plays for 8 s, and the frame at 8 s is held for 1.5 s. Both
// helpers below work on warps built from this or similar effects.
ClipEffects slowWithFreeze(double ease) {
    ClipEffects effects;
    effects.speeds = {SpeedChange(base::Uuid::random(), 2, 6, 0.5, ease)};
    effects.freezes = {FreezeFrame(base::Uuid::random(), 8, 1.5, true)};
    return effects;
}

void expectPieces(const ClipWarp& warp, const std::vector<Piece>& expected) {
    // The sizes have to agree before the loop indexes both lists; a failure here ends this helper,
    // not the test that called it.
    ASSERT_EQ(warp.pieces().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Piece& piece = warp.pieces()[i];
        EXPECT_NEAR(piece.source, expected[i].source, 1e-9);
        EXPECT_NEAR(piece.sourceLength, expected[i].sourceLength, 1e-9);
        EXPECT_NEAR(piece.at, expected[i].at, 1e-9);
        EXPECT_NEAR(piece.length, expected[i].length, 1e-9);
        EXPECT_EQ(piece.flash, expected[i].flash);
    }
}

// The warp's pieces lie end to end, never go back in the source, and its map follows them.
void expectConsistent(const ClipWarp& warp) {
    double at = 0;
    double source = warp.start();
    for (const auto& piece : warp.pieces()) {
        EXPECT_NEAR(piece.at, at, 1e-9);
        // A held frame has no source length, so the next piece may start at the same source time,
        // but not before it.
        EXPECT_GE(piece.source, source - 1e-9);
        at = piece.end();
        source = piece.sourceEnd();
    }
    EXPECT_NEAR(warp.duration(), at, 1e-9);
    // The map has one point at each border between pieces and one at either end, hence one more
    // than there are pieces.
    EXPECT_EQ(warp.map().comp.size(), warp.pieces().size() + 1);
    EXPECT_EQ(warp.map().src.back(), warp.end());
}

TEST(ClipWarp, WithoutEffectsTheClipPlaysAsItIs) {
    const auto warp = ClipWarp::forRange(5, 12, ClipEffects::none(), 60);
    expectPieces(warp, {{5, 7, 0, 7}});
    EXPECT_EQ(warp.duration(), 7);
    EXPECT_EQ(warp.map(), TimeMap({0, 7}, {5, 12}));
    EXPECT_TRUE(warp.isRealTime());
    EXPECT_FALSE(warp.hasSlowMotion());
    EXPECT_EQ(warp.soundLevel(), std::nullopt);
    EXPECT_THAT(warp.flashes(), IsEmpty());
}

TEST(ClipWarp, SlowMotionAndAFlashingFreeze) {
    const auto warp = ClipWarp::forRange(0, 10, slowWithFreeze(0), 20);
    // The first 2 s play as they are, the next 4 s take 8, and 2 more reach 12, where the hold
    // begins. In all 10 s of source, 4 s of slowing and 1.5 s of hold make 15.5 s.
    expectPieces(warp, {{0, 2, 0, 2}, {2, 4, 2, 8}, {6, 2, 10, 2}, {8, 0, 12, 1.5, true}, {8, 2, 13.5, 2}});
    expectConsistent(warp);
    EXPECT_EQ(warp.duration(), 15.5);
    // Source 8 appears twice, at 12 and 13.5: between these points time runs on while the picture
    // stands still.
    EXPECT_EQ(warp.map(), TimeMap({0, 2, 10, 12, 13.5, 15.5}, {0, 2, 6, 8, 8, 10}));
    EXPECT_THAT(warp.flashes(), ElementsAre(12));
    EXPECT_TRUE(warp.hasSlowMotion());
    EXPECT_FALSE(warp.isRealTime());
    EXPECT_EQ(warp.clipTime(7), 11);
    EXPECT_EQ(warp.clipTime(8), 12);  // the first instant of the hold
    EXPECT_EQ(warp.clipTime(10.5), std::nullopt);
    const auto level = warp.soundLevel();
    ASSERT_TRUE(level);
    // The sound fades over 0.08 s on either side of the hold, from 11.92 to 12 and from 13.5 to
    // 13.58. Slow motion adds no points, as its level stays 1.
    const std::vector<ClipWarp::LevelPoint> expected = {{0, 1}, {11.92, 1}, {12, 0}, {13.5, 0}, {13.58, 1}, {15.5, 1}};
    ASSERT_EQ(level->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR((*level)[i].t, expected[i].t, 1e-9) << i;
        EXPECT_EQ((*level)[i].g, expected[i].g) << i;
    }
}

TEST(ClipWarp, PlayingFormStopsWhenTheLengthIsUsedUp) {
    // The 5 is playing time: 2 s pass at normal speed, and the other 3 s at half speed use 1.5 s
    // of source, which ends at 3.5.
    const auto slowed = ClipWarp::forPlaying(0, 5, slowWithFreeze(0), 20);
    expectPieces(slowed, {{0, 2, 0, 2}, {2, 1.5, 2, 3}});
    EXPECT_EQ(slowed.duration(), 5);
    EXPECT_EQ(slowed.end(), 3.5);

    expectPieces(ClipWarp::forPlaying(3, 5, ClipEffects::none(), 100), {{3, 5, 0, 5}});
    // The source ends at 6, so only 3 of the 5 s asked for can be played.
    const auto runsOut = ClipWarp::forPlaying(3, 5, ClipEffects::none(), 6);
    expectPieces(runsOut, {{3, 3, 0, 3}});
    EXPECT_EQ(runsOut.duration(), 3);

    // A freeze that does not fit is cut to what is left.
    const auto intoTheHold = ClipWarp::forPlaying(0, 13, slowWithFreeze(0), 20);
    // The hold starts after 12 s of playing, which leaves 1 s of its 1.5.
    expectPieces(intoTheHold, {{0, 2, 0, 2}, {2, 4, 2, 8}, {6, 2, 10, 2}, {8, 0, 12, 1, true}});
    EXPECT_THAT(ClipWarp::forPlaying(0, 0, slowWithFreeze(0), 20).pieces(), IsEmpty());
    EXPECT_THAT(ClipWarp::forPlaying(0, kNaN, slowWithFreeze(0), 20).pieces(), IsEmpty());
}

TEST(ClipWarp, EasedRampsReachTheTargetSpeedSmoothly) {
    ClipEffects effects;
    effects.speeds = {SpeedChange(base::Uuid::random(), 2, 6, 0.5, 0.4)};
    const auto warp = ClipWarp::forRange(0, 10, effects, 20);
    expectConsistent(warp);
    // 1 run before, 17 steps in, the middle, 17 steps out, 1 run after.
    ASSERT_EQ(warp.pieces().size(), 37u);
    // Piece 0 is the run before the change and 1 to 17 are the ramp in, so the middle is piece 18.
    // The ramp covers about 0.275 s of source, and 60 steps a second make that 17.
    const Piece& middle = warp.pieces()[18];
    EXPECT_NEAR(middle.source, 2.275, 0.002);
    EXPECT_NEAR(middle.sourceEnd(), 5.725, 0.002);
    EXPECT_NEAR(middle.speed(), 0.5, 1e-12);
    EXPECT_NEAR(warp.pieces()[18].at - warp.pieces()[1].at, 0.4, 1e-4);  // the ramp in lasts 0.4 s
    EXPECT_NEAR(warp.duration() - 6, 7.70, 0.01);                        // 2 s before and 4 s after run at speed 1
    for (std::size_t i = 1; i < 18; ++i) {
        EXPECT_LT(warp.pieces()[i + 1].speed(), warp.pieces()[i].speed()) << i;  // slowing down steadily
    }

    ClipEffects steep;
    // An ease of 2 s does not fit into 0.5 s of source, so each ramp is held to half of it, 0.25 s
    // or 15 steps, and they meet at 2.25.
    steep.speeds = {SpeedChange(base::Uuid::random(), 2, 2.5, 0.25, 2)};
    const auto shortChange = ClipWarp::forRange(0, 4, steep, 20);
    expectConsistent(shortChange);
    ASSERT_EQ(shortChange.pieces().size(), 32u);  // 15 steps each way, no middle
    EXPECT_NEAR(shortChange.pieces()[15].sourceEnd(), 2.25, 1e-9);
}

// The ramps' runs as first written: a pow at every point and a Simpson's rule of 17 points for every step of
// either ramp; each run's source stretch and speed.
std::vector<std::pair<double, double>> literalEasedRuns(const SpeedChange& change) {
    const double k = change.speed();
    // Playing time per source second along the ramp: 1 at its start and 1 / k at its end, with a
    // smooth curve between them in the exponent.
    const auto f = [k](double u) {
        const double x = std::clamp(u, 0.0, 1.0);
        return std::pow(k, -(x * x * (3 - 2 * x)));
    };
    const auto simpson = [](const auto& g, double from, double to) {
        const double h = (to - from) / 16;
        double sum = g(from) + g(to);
        for (int i = 1; i < 16; ++i) sum += (i % 2 == 1 ? 4 : 2) * g(from + i * h);
        return sum * h / 3;
    };
    // The source length whose ramp plays for the ease time: ease divided by the mean of f. At half
    // speed that mean is about 1.45, so 0.4 s needs about 0.275 s. Two ramps must fit, hence the
    // limit of half the length.
    const double span = std::min(change.ease() / std::max(simpson(f, 0, 1), 1e-6), change.length() / 2);
    // A ramp this short is left out, and the whole change runs at one speed.
    if (span <= 0.005) return {{change.length(), k}};
    const int steps = std::clamp(static_cast<int>(std::ceil(60 * span)), 4, 90);
    std::vector<std::pair<double, double>> runs;
    for (int i = 0; i < steps; ++i) {
        const double u0 = static_cast<double>(i) / steps, u1 = static_cast<double>(i + 1) / steps;
        // A step's speed is its source share divided by its playing time, so the steps together
        // last as long as the curve itself.
        runs.emplace_back(span * (u1 - u0), (u1 - u0) / simpson(f, u0, u1));
    }
    if (change.length() - 2 * span > 1e-6) runs.emplace_back(change.length() - 2 * span, k);
    // The way out is the way in run backwards, from speed k to 1.
    const auto mirrored = [&](double u) { return f(1 - u); };
    for (int j = 0; j < steps; ++j) {
        const double u0 = static_cast<double>(j) / steps, u1 = static_cast<double>(j + 1) / steps;
        runs.emplace_back(span * (u1 - u0), (u1 - u0) / simpson(mirrored, u0, u1));
    }
    return runs;
}

TEST(ClipWarp, EasedRampsMatchTheirLiteralWorking) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> speed(0.25, 8);
    std::uniform_real_distribution<double> ease(0, 2);
    std::uniform_real_distribution<double> length(0.1, 30);
    for (int round = 0; round < 200; ++round) {
        ClipEffects effects;
        effects.speeds = {SpeedChange(base::Uuid::random(), 1, 1 + length(random), speed(random), ease(random))};
        const auto& change = effects.speeds[0];
        SCOPED_TRACE(::testing::PrintToString(std::vector{change.speed(), change.ease(), change.length()}));
        // The range is just the change itself, so there are no runs around it and pieces and runs
        // pair up by index.
        const auto warp = ClipWarp::forRange(1, change.end(), effects, 100);
        const auto runs = literalEasedRuns(change);
        ASSERT_EQ(warp.pieces().size(), runs.size());
        double duration = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_NEAR(warp.pieces()[i].sourceLength, runs[i].first, 1e-12) << i;
            // The tolerance grows with the speed, which can be anything from 0.25 to 8.
            EXPECT_NEAR(warp.pieces()[i].speed(), runs[i].second, 1e-12 * runs[i].second) << i;
            duration += runs[i].first / runs[i].second;
        }
        EXPECT_NEAR(warp.duration(), duration, 1e-9);
    }
}

TEST(ClipWarp, FreezesAtTheEdgesOfTheRange) {
    ClipEffects effects;
    // The later freeze is listed first, so the outcome cannot rest on the order of the list.
    effects.freezes = {FreezeFrame(base::Uuid::random(), 10, 1, false), FreezeFrame(base::Uuid::random(), 4, 2, false)};
    const auto warp = ClipWarp::forRange(4, 10, effects, 20);
    expectPieces(warp, {{4, 0, 0, 2}, {4, 6, 2, 6}});  // the one at the start comes first, the one at the end not
    EXPECT_EQ(warp.soundLevel()->front().g, 0);
}

TEST(ClipWarp, SoundFollowsTheSpeed) {
    const auto levelAt = [](double factor) {
        ClipEffects effects;
        effects.speeds = {SpeedChange(base::Uuid::random(), 0, 10, factor, 0)};
        return ClipWarp::forRange(0, 10, effects, 10).soundLevel();
    };
    // Four times the speed is silent and 2.5 times is at half level. Up to twice the speed the
    // sound is untouched, and no level is given at all.
    EXPECT_EQ(levelAt(4)->front().g, 0);
    EXPECT_EQ(levelAt(2.5)->front().g, 0.5);
    EXPECT_EQ(levelAt(2), std::nullopt);
    EXPECT_EQ(levelAt(0.25), std::nullopt);  // slow motion keeps its sound
}

TEST(ClipWarp, DegenerateRangesGiveNothingToPlay) {
    const auto backwards = ClipWarp::forRange(8, 3, ClipEffects::none(), 20);
    EXPECT_THAT(backwards.pieces(), IsEmpty());
    EXPECT_EQ(backwards.duration(), 0);
    // A reversed range closes at its start, so the map keeps a single point, 0 to 8.
    EXPECT_EQ(backwards.end(), 8);
    EXPECT_EQ(backwards.map(), TimeMap({0}, {8}));
    // A negative or NaN limit counts as no source at all, which pulls the start from 2 back to 0.
    for (const double limit : {-5.0, kNaN}) {
        const auto empty = ClipWarp::forRange(2, 10, ClipEffects::none(), limit);
        EXPECT_THAT(empty.pieces(), IsEmpty());
        EXPECT_EQ(empty.start(), 0);
    }
    EXPECT_THAT(ClipWarp::forRange(2, kNaN, ClipEffects::none(), 10).pieces(), IsEmpty());
}

TEST(ClipWarp, StartingInsideASpeedChangeBeginsPartWayThroughIt) {
    ClipEffects effects;
    effects.speeds = {SpeedChange(base::Uuid::random(), 2, 6, 0.5, 0)};
    // Entering at 4 leaves 2 s of the slowed source, which play for 4 s; the rest, from 6 to 8,
    // runs at normal speed.
    const auto warp = ClipWarp::forRange(4, 8, effects, 20);
    expectPieces(warp, {{4, 2, 0, 4}, {6, 2, 4, 2}});
}

}  // namespace
}  // namespace quarrow
