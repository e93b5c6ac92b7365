/*
 * Checks how gravity samples from a camera become a track of roll angles over time, and how that
 * track is then read. HorizonTrack::make takes the streams, leaves out unusable rows, turns
 * gravity by the image orientation when that stream fits, and smooths the angles. Afterwards range
 * gives the span of angles in a stretch of time and tilt the angle at one moment. Small made-up
 * streams pin the numbers, and a real recording shows that the whole path works.
 */
#include "QuarrowKit/Render/HorizonTrack.h"

#include "QuarrowKit/Telemetry/SensorData.h"
#include "SensorStreams.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace quarrow {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using testing::gravity;
using testing::repeated;
using testing::sensors;
using testing::stream;

TEST(HorizonTrack, RollFromGravity) {
    const double h = std::numbers::sqrt2 / 2;
    // The angles fit the arcsine of x, with its sign turned when y is negative. In the last row x
    // = 0.5 gives 30° although y is 0, where an angle taken from x and y alone would be 90°.
    const struct {
        std::vector<double> g;
        double degrees;
    } cases[] = {
        {{0, 1, 0}, 0},
        {{h, h, 0}, 45},
        {{-h, h, 0}, -45},
        {{h, -h, 0}, -45},  // upside down: the sign turns with the camera
        {{0.5, 0, std::sqrt(0.75)}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const auto track = HorizonTrack::make(sensors({gravity(repeated(c.g, 3))}));
        ASSERT_TRUE(track);
        EXPECT_EQ(track->times, (std::vector<double>{0, 1, 2}));
        for (const double angle : track->degrees) EXPECT_NEAR(angle, c.degrees, 1e-9);
    }
}

TEST(HorizonTrack, BadRowsAreSkippedAndInnerAnglesSmoothed) {
    const double s = std::sin(10 * std::numbers::pi / 180);
    const double c = std::cos(10 * std::numbers::pi / 180);
    const auto track = HorizonTrack::make(sensors(
        {gravity({{0, 1, 0}, {0, 1}, {s, c, 0}, {0.9, 0.1, 0}, {0, 1, 0}, {kNaN, 1, 0}}, {0, 1, 2, 1.5, 3, 4})}));
    ASSERT_TRUE(track);
    // The short row, the row going back in time and the row that is not a number are left out.
    EXPECT_EQ(track->times, (std::vector<double>{0, 2, 3}));
    ASSERT_EQ(track->degrees.size(), 3u);
    EXPECT_NEAR(track->degrees[0], 0, 1e-9);
    // The raw angles left are 0, 10 and 0. The middle one becomes 5, as with weights of a quarter,
    // a half and a quarter, while the two end angles stay as they are.
    EXPECT_NEAR(track->degrees[1], 5, 1e-9);
    EXPECT_NEAR(track->degrees[2], 0, 1e-9);

    // A track needs at least two usable samples with three axes. No stream, a single row, a stream
    // of two axes and two rows of which one is not a number all give none.
    EXPECT_FALSE(HorizonTrack::make(sensors({})));
    EXPECT_FALSE(HorizonTrack::make(sensors({gravity({{0, 1, 0}})})));
    EXPECT_FALSE(HorizonTrack::make(sensors({stream("GRAV", {"x", "y"}, repeated({0, 1}, 5))})));
    EXPECT_FALSE(HorizonTrack::make(sensors({gravity({{0, 1, 0}, {kNaN, 1, 0}})})));
}

TEST(HorizonTrack, ImageOrientationTurnsGravity) {
    const auto level = gravity(repeated({0, 1, 0}, 3));
    // A turn of 30° about the lens axis (z): (0, 1, 0) becomes (−sin 30°, cos 30°, 0).
    const double w = std::cos(std::numbers::pi / 12);
    const double h = std::sin(std::numbers::pi / 12);
    const auto turned =
        HorizonTrack::make(sensors({level, stream("IORI", {"w", "x", "y", "z"}, repeated({w, 0, 0, h}, 3))}));
    ASSERT_TRUE(turned);
    for (const double angle : turned->degrees) EXPECT_NEAR(angle, -30, 1e-9);

    const auto identity =
        HorizonTrack::make(sensors({level, stream("IORI", {"w", "x", "y", "z"}, repeated({1, 0, 0, 0}, 3))}));
    const auto ignored =
        HorizonTrack::make(sensors({level, stream("IORI", {"w", "x", "y", "z"}, repeated({w, 0, 0, h}, 2))}));
    const auto unusable =
        HorizonTrack::make(sensors({level, stream("IORI", {"w", "x", "y", "z"}, repeated({kNaN, 0, 0, h}, 3))}));
    // An orientation that turns nothing, one with two rows against three of gravity, and one that
    // is not a number all leave the level gravity at 0.
    for (const auto& track : {identity, ignored, unusable}) {
        ASSERT_TRUE(track);
        for (const double angle : track->degrees) EXPECT_NEAR(angle, 0, 1e-9);
    }
}

TEST(HorizonTrack, RangeAndTilt) {
    HorizonTrack track;
    for (int i = 0; i <= 100; ++i) {
        track.times.push_back(i);
        track.degrees.push_back(i);
    }
    // The range drops the outer 2 % at each end, so a brief jolt does not widen it: the samples 0
    // to 100 give 2 to 98.
    EXPECT_EQ(track.range({0, 100}), (ClosedRange{2, 98}));
    EXPECT_EQ(track.range({10, 10}), (ClosedRange{10, 10}));
    EXPECT_EQ(track.range({40.2, 40.8}), (ClosedRange{40, 40}));  // between samples: the one nearest the start
    EXPECT_EQ(track.range({40.6, 40.8}), (ClosedRange{41, 41}));
    EXPECT_EQ(track.range({40.5, 40.8}), (ClosedRange{40, 40}));  // equally near: the earlier
    EXPECT_EQ(track.range({500, 600}), (ClosedRange{100, 100}));
    EXPECT_EQ(track.range({-9, -1}), (ClosedRange{0, 0}));

    // Between samples the angle is interpolated, a quarter of the way from 12 to 13 here; outside
    // the track the nearest end holds.
    EXPECT_EQ(track.tilt(12.25), 12.25);
    EXPECT_EQ(track.tilt(-5), 0);
    EXPECT_EQ(track.tilt(1000), 100);
    EXPECT_EQ(HorizonTrack{}.tilt(1), std::nullopt);
    EXPECT_EQ(HorizonTrack{}.range({0, 1}), std::nullopt);
}

TEST(HorizonTrack, RealCameraFile) {
    const auto track = HorizonTrack::make(SensorData::read(testing::sharedFixture("camera/max-heromode.mp4")));
    ASSERT_TRUE(track);
    EXPECT_EQ(track->times.size(), 316u);
    EXPECT_TRUE(std::is_sorted(track->times.begin(), track->times.end()));
    const auto range = track->range({0, 10.5});
    ASSERT_TRUE(range);
    EXPECT_GE(range->lower, -90);
    EXPECT_LE(range->upper, 90);
    // Holds for this recording, not as a general rule: the trimmed range can leave out the lowest
    // angles.
    EXPECT_LE(range->lower, *track->tilt(5));
}

}  // namespace
}  // namespace quarrow
