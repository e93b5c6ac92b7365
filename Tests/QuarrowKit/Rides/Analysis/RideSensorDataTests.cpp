/*
 * Checks that the sensor streams of a ride's chapters join into one set on the ride's clock, and
 * which error ends a read that cannot finish. The joined streams are measured against a plain read
 * of the same recording. The failure tests load the ride before deleting its file, so the error
 * comes from readSensorData.
 */
#include "QuarrowKit/Rides/Analysis/RideSensorData.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Errors.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarrow {
namespace {

TEST(RideSensorData, ChaptersFollowEachOtherOnTheRidesClock) {
    const auto file = testing::sharedFixture("camera/max-heromode.mp4");
    const auto single = SensorData::read(file);
    // One file serves as both chapters, so each joined stream must hold the same samples twice,
    // the second time shifted by the second chapter's start.
    const auto ride = Ride::load({file, file});
    const double second = ride->chapters().at(1).start;

    const auto sensors = readSensorData(*ride);
    EXPECT_EQ(sensors.device, single.device);
    EXPECT_DOUBLE_EQ(sensors.duration, ride->duration());
    ASSERT_EQ(sensors.streams.size(), single.streams.size());
    for (std::size_t i = 0; i < single.streams.size(); ++i) {
        const SensorStream& one = single.streams[i];
        const SensorStream& both = sensors.streams[i];
        SCOPED_TRACE(one.key);
        EXPECT_EQ(both.key, one.key);
        // Fatal on mismatch, as the indexing below relies on it: with 100 samples a chapter, index
        // 100 is the second chapter's first.
        ASSERT_EQ(both.count(), 2 * one.count());
        EXPECT_DOUBLE_EQ(both.times[one.count()], second + one.times.front());
        EXPECT_DOUBLE_EQ(both.times.back(), second + one.times.back());
        EXPECT_EQ(both.describe(one.count()), one.describe(0));
    }
}

TEST(RideSensorData, AChapterThatCannotBeReadFailsTheWholeRead) {
    testing::ScratchDirectory folder;
    const auto copy = folder / "GX010001.MP4";
    std::filesystem::copy_file(testing::sharedFixture("camera/max-heromode.mp4"), copy);
    const auto ride = Ride::load({copy});
    std::filesystem::remove(copy);
    EXPECT_THROW(readSensorData(*ride), base::FileError);
}

TEST(RideSensorData, AStoppedReadEndsBeforeTheNextChapter) {
    testing::ScratchDirectory folder;
    const auto copy = folder / "GX010001.MP4";
    std::filesystem::copy_file(testing::sharedFixture("camera/max-heromode.mp4"), copy);
    const auto ride = Ride::load({copy});
    std::filesystem::remove(copy);  // a read would fail on the missing file
    std::stop_source stop;
    stop.request_stop();
    // Getting the cancellation instead of a FileError shows that the stop is noticed before the
    // chapter's file is needed.
    EXPECT_THROW(readSensorData(*ride, stop.get_token()), base::CancellationError);
}

}  // namespace
}  // namespace quarrow
