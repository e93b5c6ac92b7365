/*
 * Checks the automatic adjustment of a clip, which joins a proposal made from its frames with a
 * straightening derived from the camera's mount tilt. The pure steps come first: tilt to
 * straighten value, then that value held to its range and put into the proposal. The asynchronous
 * tests then run autoAdjust on rides with and without files and wait for its callback. The last
 * two check which facts about the footage are known before and after the sensors are read.
 */
#include "RideEditor/ClipAutoAdjust.h"

#include "ApplicationModel/RideItem.h"
#include "QuarrowKit/Render/AutoAdjust.h"
#include "QuarrowKit/Render/HorizonTrack.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quarrow::app {
namespace {

using testing::waitFor;

TEST(ClipAutoAdjust, MountTiltBecomesStraightenInTenthsFromHalfADegree) {
    struct Row {
        std::optional<double> tilt;
        std::optional<double> straighten;
    };
    const Row rows[] = {
        {0.44, std::nullopt}, {-0.49, std::nullopt}, {0.5, 0.5}, {-2.34, -2.3},
        {1.25, 1.3},          {-1.25, -1.3},         {25, 25},   {std::nullopt, std::nullopt},
        {NAN, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tilt ? *row.tilt : -999);
        const auto straighten = straightenForTilt(row.tilt);
        // Stops the test on a mismatch, as the comparison below reads both optionals.
        ASSERT_EQ(straighten.has_value(), row.straighten.has_value());
        if (straighten) {
            EXPECT_DOUBLE_EQ(*straighten, *row.straighten);
        }
    }
}

// The straightening is stored through the key's range: a 25° mount tilt must not read "+25.0°" while the
// picture turns 10°.
TEST(ClipAutoAdjust, MountTiltIsHeldToTheStraightenRange) {
    ImageAdjustments proposal;
    proposal.exposure = 0.3;
    // A straighten value other than 0 shows what happens without a usable tilt: for 0.3° or no
    // tilt, the proposal keeps its own 1.
    proposal.straighten = 1;
    struct Row {
        std::optional<double> tilt;
        double straighten;
    };
    const Row rows[] = {{25, 10}, {-31.7, -10}, {-2.34, -2.3}, {0.3, 1}, {std::nullopt, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tilt ? *row.tilt : -999);
        const ImageAdjustments result = withMountTilt(proposal, row.tilt);
        EXPECT_DOUBLE_EQ(result.straighten, row.straighten);
        EXPECT_EQ(result.exposure, 0.3);
        EXPECT_EQ(ImageAdjustments::fromJson(result.toJson()), result) << "reopens as shown";
    }
}

TEST(ClipAutoAdjust, UnreadableFramesProposeNothingAndLeaveTheSensorsUnread) {
    testing::ModelFixture f;
    auto item = f.addRide();  // chapters without files
    bool called = false;
    // Starts out filled, so the empty result checked below must have come from the callback.
    std::optional<ImageAdjustments> proposal = ImageAdjustments{};
    autoAdjust(item, [&](std::optional<ImageAdjustments> result) {
        called = true;
        proposal = result;
    });
    // The callback writes to locals by reference, so the test waits for it before they go out of
    // scope.
    ASSERT_TRUE(waitFor([&] { return called; }));
    EXPECT_FALSE(proposal.has_value());
    EXPECT_EQ(item->sensors(), nullptr);
    EXPECT_FALSE(item->sensorsLoading());
}

// A read of the sensors already running (the data lanes asked first) is waited for, through its own end.
TEST(ClipAutoAdjust, CameraClipWaitsForTheRunningSensorReadAndTakesItsTilt) {
    testing::ModelFixture f;
    auto item = f.addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    item->loadSensors();
    // If the read had already ended here, the test would no longer cover waiting for a running
    // one.
    ASSERT_TRUE(item->sensorsLoading());
    const ClosedRange clip = item->clip();
    std::optional<ImageAdjustments> proposal;
    bool called = false;
    bool sensorsThere = false;
    autoAdjust(item, [&](std::optional<ImageAdjustments> result) {
        called = true;
        proposal = result;
        // Recorded inside the callback, because a check after the wait could not tell whether the
        // sensors were there in time.
        sensorsThere = item->sensors() != nullptr && !item->sensorsLoading();
    });
    // The expected tilt below is taken over the range saved before this move, so a proposal that
    // used the moved clip could differ.
    item->setClip(clip.lower + 1, clip.upper);  // a move after the call changes nothing
    ASSERT_TRUE(waitFor([&] { return called; }));
    ASSERT_TRUE(proposal.has_value());
    EXPECT_TRUE(sensorsThere);
    ASSERT_NE(item->sensors(), nullptr);
    const auto tilt = AutoAdjust::mountTilt(*item->sensors(), clip);
    const auto expected = straightenForTilt(tilt);
    if (expected) {
        EXPECT_DOUBLE_EQ(proposal->straighten, std::clamp(*expected, -10.0, 10.0));
    }
    // Applying the same tilt a second time must change nothing. This check also holds when the
    // tilt is too small to give a straighten value.
    EXPECT_EQ(proposal->straighten, withMountTilt(*proposal, tilt).straighten);
    for (const ImageAdjustments::Key key : ImageAdjustments::kFootageKeys) {
        if (key != ImageAdjustments::Key::straighten) {
            EXPECT_EQ((*proposal)[key], 0) << base::storedText(key);
        }
    }
}

TEST(ClipAutoAdjust, FootageFactsFollowTheSensorsAndTheGPS) {
    testing::ModelFixture f;
    auto withGPS = f.addRide();
    // A default FootageData reports nothing as lacking, so an unread ride is not yet judged.
    EXPECT_EQ(footageData(*withGPS), FootageData{});  // sensors not read yet: gravity is not known to lack

    testing::RideShape shape;
    shape.chapters = {30};
    auto withoutGPS = f.addRide(testing::makeRide(shape));
    EXPECT_TRUE(footageData(*withoutGPS).lacksSpeed);

    // Read without a gravity stream (its files are missing): now it lacks gravity and has no tilt range.
    bool read = false;
    withGPS->loadSensors([&] { read = true; });
    ASSERT_TRUE(waitFor([&] { return read; }));
    const FootageData facts = footageData(*withGPS);
    EXPECT_TRUE(facts.lacksGravity);
    EXPECT_FALSE(facts.lacksSpeed);
    EXPECT_FALSE(facts.tiltRange.has_value());
}

TEST(ClipAutoAdjust, CameraWithGravityHasTheTiltRangeOfItsClip) {
    testing::ModelFixture f;
    auto item = f.addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    bool read = false;
    item->loadSensors([&] { read = true; });
    ASSERT_TRUE(waitFor([&] { return read; }));
    ASSERT_NE(item->horizon(), nullptr);
    const FootageData facts = footageData(*item);
    EXPECT_FALSE(facts.lacksGravity);
    EXPECT_EQ(facts.tiltRange, item->horizon()->range(item->clip()));
    // Needed beside the comparison above, which would also pass if both ranges were empty.
    EXPECT_TRUE(facts.tiltRange.has_value());
}

}  // namespace
}  // namespace quarrow::app
