/*
 * Pins the arithmetic that moves the playhead and the clip's ends, then the session state that
 * uses it. The first tests call the playback functions with plain numbers. The later ones build an
 * EditorSession on a model fixture with a null player, so a move sets the playhead directly and
 * there is nothing to wait for. Clip edits are read back from the ride item, the rest from the
 * session itself.
 */
#include "RideEditor/EditorSession.h"
#include "RideEditor/PlaybackMath.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

#include <limits>

namespace quarrow::app {
namespace {

using testing::ModelFixture;

TEST(PlaybackMathTest, StepsFromTheNearestFrame) {
    struct Case {
        double playhead;
        int frames;
        double frameRate;
        double want;
    };
    const Case cases[] = {
        {0, -1, 30, 0},            // never before the start
        {60, 1, 30, 60},           // never past the end
        {1.02, 1, 30, 32.0 / 30},  // 30.6 rounds to frame 31 first
        {1.0, 1, 0, 31.0 / 30},    // no frame rate: 30 fps
        {1.0, 1, 1, 31.0 / 30},    // 1 fps counts as none
        {1.0, -2, 29.97, (std::round(29.97) - 2) / 29.97},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playhead);
        // The playhead is rounded to a frame number, the step is added, and the sum is divided by
        // the rate and held within the 60 s ride. From 1 s at 29.97 fps, two steps back go from
        // frame 30 to 28.
        EXPECT_DOUBLE_EQ(playback::stepped(c.playhead, c.frames, c.frameRate, 60), c.want);
    }
    EXPECT_DOUBLE_EQ(playback::nudged(0.5, -1, 60), 0);
    EXPECT_DOUBLE_EQ(playback::nudged(55, 10, 60), 60);
    // With 0.05 s left, play starts over; with 0.2 s left, it goes on from where it is.
    EXPECT_TRUE(playback::playRewinds(59.95, 60));
    EXPECT_FALSE(playback::playRewinds(59.8, 60));
}

TEST(PlaybackMathTest, InAndOutKeepASecondAndTheRide) {
    struct Case {
        double playhead;
        ClosedRange clip;
        double wantIn;
        double wantOut;
    };
    // The clip keeps at least 1 s: against a clip of 10 to 20, an In at 19.6 is pulled back to 19
    // and an Out at 5 is pushed to 11. The ride's ends win over that: in the last case 59.5 + 1 is
    // 60.5, held at 60.
    const Case cases[] = {
        {19.6, {10, 20}, 19, 19.6},
        {5, {10, 20}, 5, 11},
        {0.3, {0, 0.5}, 0, 1},  // an In below 0 would be saved otherwise
        {59.8, {59.5, 60}, 58.999999999999, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playhead);
        EXPECT_NEAR(playback::inFromPlayhead(c.playhead, c.clip, 60), c.wantIn, 1e-9);
        EXPECT_NEAR(playback::outFromPlayhead(c.playhead, c.clip, 60), c.wantOut, 1e-9);
    }
}

TEST(EditorSessionTest, ModesAreExclusive) {
    ModelFixture fixture;
    EditorSession session(fixture.model, fixture.addRide(), nullptr);
    session.setMovingWidgets(true);
    session.setCropping(true);
    EXPECT_TRUE(session.cropping());
    EXPECT_FALSE(session.movingWidgets());
    // Leaving one mode does not bring back the mode it replaced.
    session.setCropping(false);
    EXPECT_FALSE(session.cropping());
    EXPECT_FALSE(session.movingWidgets());
}

TEST(EditorSessionTest, MovesWithoutAPlayerSetThePlayhead) {
    ModelFixture fixture;
    auto item = fixture.addRide(60);
    EditorSession session(fixture.model, item, nullptr);
    session.goTo(75);  // not clamped
    EXPECT_EQ(session.playhead(), 75);
    // The nudge starts from the unclamped 75, and 75 - 100 = -25 is held at 0.
    session.nudge(-100);
    EXPECT_EQ(session.playhead(), 0);
    // NaN is not equal to any number, so a stored NaN would fail the comparison below.
    session.setPlayhead(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(session.playhead(), 0);

    item->setClip(10, 20);
    session.setPlayhead(19.6);
    session.setIn();
    EXPECT_DOUBLE_EQ(item->clipStart(), 19);
    session.setPlayhead(5);
    // The In above left the clip at 19 to 20, so an Out asked for at 5 lands on 19 + 1 and the end
    // stays at 20.
    session.setOut();
    EXPECT_DOUBLE_EQ(item->clipEnd(), 20);
}

TEST(EditorSessionTest, HandleDragHoldsTheClipFromItsStart) {
    ModelFixture fixture;
    auto item = fixture.addRide(60);
    item->setClip(10, 20);
    EditorSession session(fixture.model, item, nullptr);
    session.setHandleDragging(true);
    item->setClip(12, 20);
    // A repeated start within one drag must not capture the clip again: the stable clip stays 10
    // to 20 although the item already holds 12 to 20.
    session.setHandleDragging(true);
    EXPECT_EQ(session.stableClip(), (ClosedRange{10, 20}));
    session.setHandleDragging(false);
    EXPECT_FALSE(session.handleDragging());
}

TEST(EditorSessionTest, LaneKindsFollowTheDeclaredOrder) {
    ModelFixture fixture;
    fixture.model.setVisibleLanes({DataLaneKind::sounds, DataLaneKind::lean, DataLaneKind::power});
    EditorSession session(fixture.model, fixture.addRide(), nullptr);
    EXPECT_EQ(session.laneKinds(), (std::vector{DataLaneKind::lean, DataLaneKind::power, DataLaneKind::sounds}));
}

}  // namespace
}  // namespace quarrow::app
