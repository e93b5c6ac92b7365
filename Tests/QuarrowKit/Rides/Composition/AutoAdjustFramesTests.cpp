#include "QuarrowKit/Rides/Composition/AutoAdjustFrames.h"

#include "CountingRide.h"
#include "Platform/Foundation/Cancellation.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow {
namespace {

TEST(AutoAdjustFrames, MiddlesOfEqualSlicesFromTheChaptersThatHoldThem) {
    testing::ScratchDirectory folder;
    const auto ride = testing::countingRide(folder.path(), {{50, 25, true}, {50, 25, false}});

    // Instants 0.5, 1.5, 2.5 and 3.5 s: two in each chapter; any frame within a second will do.
    const auto frames = AutoAdjust::frames(*ride, {0, 4}, 4);
    ASSERT_EQ(frames.size(), 4u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int expected = static_cast<int>((i + 0.5) * 25);
        EXPECT_NEAR(media::testing::shownIndex(*frames[i]), expected, 25) << i;
        EXPECT_EQ(frames[i]->size(), (media::Size{128, 64}));  // small pictures are never enlarged
    }

    // The range is limited to the ride; a count below one asks for one frame.
    EXPECT_EQ(AutoAdjust::frames(*ride, {-10, 100}, 0).size(), 1u);
    EXPECT_TRUE(AutoAdjust::frames(*ride, {std::nan(""), 2}, 3).empty());
}

TEST(AutoAdjustFrames, RealCameraPicturesFitThreeHundredTwentyPixels) {
    const auto ride = Ride::load({testing::sharedFixture("camera/max-heromode.mp4")});
    const auto frames = AutoAdjust::frames(*ride, {0, ride->duration()}, 5);
    ASSERT_EQ(frames.size(), 5u);
    for (const auto& frame : frames) EXPECT_EQ(std::max(frame->size().width, frame->size().height), 320);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(AutoAdjust::frames(*ride, {0, 1}, 2, stop.get_token()), base::CancellationError);
}

}  // namespace
}  // namespace quarrow
