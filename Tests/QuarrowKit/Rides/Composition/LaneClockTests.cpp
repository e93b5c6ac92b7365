/*
 * Checks the effects a lane has at a given output time (punches, flashes, rushes and slow motion
 * positions), then the tracks an instruction asks for and the opacity of timed overlays. The clock
 * tests start from a clock without effects, append entries with their times on the film, and
 * compare the answers with tables. Many of the times sit on ramp ends and midpoints, where a
 * shifted boundary or a changed curve shows.
 */
#include "QuarrowKit/Rides/Composition/LaneClock.h"
#include "QuarrowKit/Rides/Composition/OverlayInstruction.h"
#include "QuarrowKit/Rides/Composition/RenderPlan.h"
#include "QuarrowKit/Rides/Composition/SlowMotionFrames.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

LaneClock emptyClock() { return LaneClock(TimeMap::linear(0, 20), nullptr, std::nullopt); }

SpeedRush rush(double strength, double zoom = 1.2) {
    return SpeedRush(base::Uuid::random(), 0, 1, strength, zoom, 0.3, 0, 0, 0);
}

// The zoom of 2 is reached in 0.22 s, held, and let go over the last 0.35 s. Halfway up, at 10.11,
// a cubic ease-out gives 1 + (1 − 0.5³) = 1.875; halfway down it is 1.5. At either end the scale
// is 1 and nothing is returned.
TEST(LaneClock, PunchRampsInHoldsAndEases) {
    LaneClock clock = emptyClock();
    clock.punches.push_back({10, PunchIn(base::Uuid::random(), 0, 1, 2, 0, 0)});
    const struct {
        double at;
        std::optional<double> scale;
    } rows[] = {{9.99, std::nullopt}, {10, std::nullopt}, {10.11, 1.875},    {10.22, 2}, {10.4, 2},
                {10.65, 2},           {10.825, 1.5},      {11, std::nullopt}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at);
        const auto punch = clock.punch(row.at);
        ASSERT_EQ(punch.has_value(), row.scale.has_value());
        if (row.scale) {
            EXPECT_NEAR(punch->scale, *row.scale, 1e-9);
        }
    }
}

TEST(LaneClock, PunchSearchPassesOverOneThatDoesNotZoom) {
    LaneClock clock = emptyClock();
    // The first is active at 10.999 but has almost returned to 1; the second is in its hold.
    clock.punches.push_back({10, PunchIn(base::Uuid::random(), 0, 1, 2, 0, 0)});
    // This one starts at 10.5 and lasts 1 s, so its hold covers the tested time; stopping at the
    // first active entry would lose its zoom.
    clock.punches.push_back({10.5, PunchIn(base::Uuid::random(), 0, 1, 3, 1, -1)});
    const auto punch = clock.punch(10.9999999);
    ASSERT_TRUE(punch);
    EXPECT_DOUBLE_EQ(punch->punch.zoom(), 3);
}

TEST(LaneClock, FlashRisesFastAndDecays) {
    LaneClock clock = emptyClock();
    EXPECT_EQ(clock.flash(3), 0);
    // A flash starts 0.04 s before its time and climbs in a straight line, then falls as a square
    // over 0.35 s: at 3.175, halfway, 0.5² = 0.25.
    clock.flashes = {3, 10};
    const struct {
        double at, level;
    } rows[] = {{2.9, 0}, {2.96, 0}, {2.98, 0.5}, {3, 1}, {3.175, 0.25}, {3.35, 0}, {9.98, 0.5}, {20, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at);
        EXPECT_NEAR(clock.flash(row.at), row.level, 1e-9);
    }
}

TEST(LaneClock, StrongestWeightedRushWins) {
    LaneClock clock = emptyClock();
    EXPECT_FALSE(clock.rush(5.5));
    // Ramps: 0.3 s for the short one, 0.5 s for the long one.
    clock.rushes.push_back({5, 5.9, rush(0.5)});
    clock.rushes.push_back({5, 8, rush(0.6)});
    struct Row {
        double at;
        std::optional<double> strength;
        double weight;
    };
    // The rush with the largest strength · weight wins. The ramp is 6x⁵ − 15x⁴ + 10x³: at 5.15 the
    // long one is x = 0.3 along, which gives the 0.163.
    const Row rows[] = {
        {5, std::nullopt, 0},  // neither has begun
        {5.15, 0.5, 0.5},      // halfway up the short ramp (0.5·0.5) beats the long one's 0.6·0.163
        {5.6, 0.6, 1},         // both full: 0.6 > 0.5
        {7.75, 0.6, 0.5},      // halfway down the long ramp
        {8, std::nullopt, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.at);
        const auto frame = clock.rush(row.at);
        ASSERT_EQ(frame.has_value(), row.strength.has_value());
        if (!frame) continue;
        EXPECT_DOUBLE_EQ(frame->rush().strength(), *row.strength);
        EXPECT_NEAR(frame->weight(), row.weight, 1e-9);
    }
}

TEST(LaneClock, EqualWeightedRushesKeepTheFirst) {
    LaneClock clock = emptyClock();
    clock.rushes.push_back({0, 3, rush(0.5, 1.1)});
    clock.rushes.push_back({0, 3, rush(0.5, 1.2)});
    // Both products are 0.5 here, so a later rush must be strictly stronger to replace an earlier
    // one.
    EXPECT_DOUBLE_EQ(clock.rush(1.5)->rush().zoom(), 1.1);
}

TEST(SlowMotionFrames, PositionBetweenTheHeldFrameAndTheNext) {
    constexpr double q = 1.0 / 60;
    // Two source frames at half speed, then one at a quarter speed after a gap.
    const SlowMotionFrames frames{
        7, q, {{0, 2 * q, 0, 0, q}, {2 * q, 4 * q, q, q, 2 * q}, {10 * q, 14 * q, 5 * q, 5 * q, 6 * q}}};
    // Spans include their start but not their end, so 2q belongs to the second and 4q to none. At
    // 11q the third span is a quarter through, hence 0.25.
    const struct {
        double at;
        std::optional<SlowMotionFrames::Position> position;
    } rows[] = {
        {-q, std::nullopt},
        {0, {{0, 0}}},
        {q, {{0, 0.5}}},
        {2 * q, {{q, 0}}},
        {3 * q, {{q, 0.5}}},
        {4 * q, std::nullopt},
        {9 * q, std::nullopt},
        {11 * q, {{5 * q, 0.25}}},
        {13.99 * q, {{5 * q, 0.9975}}},
        {14 * q, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at / q);
        const auto position = frames.position(row.at);
        ASSERT_EQ(position.has_value(), row.position.has_value());
        if (!position) continue;
        EXPECT_DOUBLE_EQ(position->frame, row.position->frame);
        EXPECT_NEAR(position->fraction, row.position->fraction, 1e-9);
    }
    EXPECT_FALSE(SlowMotionFrames{}.position(0));
}

TEST(OverlayInstruction, RequiredTracksFollowTheLanesWithTheirNextFrames) {
    RenderPlan::Lane first;
    first.trackID = 1;
    RenderPlan::Lane second;
    second.trackID = 2;
    second.clock = emptyClock();
    second.clock->slowMotion = SlowMotionFrames{7, 1.0 / 60, {}};
    RenderPlan::Lane photo;  // a still over the blank track, which is asked for all the same
    photo.trackID = 1;
    photo.still = RenderPlan::Still{};
    const RenderPlan plan({1920, 1080}, {first, second, photo}, {}, {});
    // Track 7 follows its lane's track 2 even with no spans, and the repeated 1 is kept.
    EXPECT_EQ(OverlayInstruction::requiredTracks(plan), (std::vector{1, 2, 7, 1}));
    const OverlayInstruction instruction({media::MediaTime(), media::MediaTime(1, 1)},
                                         std::make_shared<const RenderPlan>(plan));
    EXPECT_EQ(instruction.requiredSourceTrackIDs(), (std::vector{1, 2, 7, 1}));
}

TEST(RenderPlan, OverlayShowsWithinItsWindowAndFadesWithItsClip) {
    RenderPlan::TimedOverlay overlay;
    overlay.from = 2;
    overlay.until = 5;
    for (const auto& [at, opacity] : std::vector<std::pair<double, double>>{{1.999, 0}, {2, 1}, {4.999, 1}, {5, 0}}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(overlay.opacity(at), opacity);
    }
    const RenderPlan::LaneTransition dissolve{TransitionKind::dissolve, {2, 3}};
    overlay.transition = RenderPlan::TimedOverlay::Fade{dissolve, false};
    // The overlay does not blend: at 0.3 of the transition the outgoing one is still fully shown,
    // at 0.7 it is gone and stays so afterwards.
    EXPECT_EQ(overlay.opacity(2.3), 1);
    EXPECT_EQ(overlay.opacity(2.7), 0);
    EXPECT_EQ(overlay.opacity(4), 0);
    overlay.transition->incoming = true;
    EXPECT_EQ(overlay.opacity(2.3), 0);
    EXPECT_EQ(overlay.opacity(2.7), 1);
    EXPECT_EQ(overlay.opacity(4), 1);
    // A transition without length is over.
    overlay.transition->transition.range = {3, 3};
    // Progress is 1 even at 2.5, which lies before the range, so the incoming overlay is shown in
    // full at once.
    EXPECT_EQ(overlay.transition->transition.progress(2.5), 1);
    EXPECT_EQ(overlay.opacity(2.5), 1);
}

}  // namespace
}  // namespace quarrow
