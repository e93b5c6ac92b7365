/*
 * Checks how raw GPS points become a series of samples taken ten times a second. Small builders
 * make points with known positions and speeds, so the expected value of a sample can be worked out
 * by hand. Most tests pass such points with a duration to the TelemetrySeries constructor and read
 * the result by sample index or by time in seconds. The cleaning and averaging steps are also
 * called directly, and the last test runs on telemetry extracted from a camera file.
 */
#include "QuarrowKit/Telemetry/TelemetrySeries.h"

#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Telemetry/GoProTelemetry.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow {
namespace {

// Dividing metres by this gives degrees of latitude, so 5 m north is about 0.000045 degrees.
constexpr double kMetresPerDegree = 111195.08023353292;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Altitude is fixed at 300, and fix and precision stay absent, so a test that needs them sets them
// on the returned point.
GPSPoint at(double time, double lat, double lon = 14.5, std::optional<double> speed = std::nullopt) {
    return {time, lat, lon, 300, speed, std::nullopt, std::nullopt};
}

// Points every `step` seconds from `from` to `to`, heading north at `metresPerSecond`.
std::vector<GPSPoint> northbound(double from, double to, double metresPerSecond, bool withSpeeds, double step = 1) {
    std::vector<GPSPoint> points;
    // The small allowance keeps the last point when repeated steps such as 0.2 add up to slightly
    // more than `to`.
    for (double t = from; t <= to + 1e-9; t += step) {
        // The position depends on t itself and not on `from`, so two calls with the same speed lie
        // on one line. Tests can therefore join two stretches across a gap without creating a
        // jump.
        points.push_back(at(t, 46 + metresPerSecond * t / kMetresPerDegree, 14.5,
                            withSpeeds ? std::optional(metresPerSecond) : std::nullopt));
    }
    return points;
}

Telemetry telemetryOf(std::vector<GPSPoint> points) {
    Telemetry telemetry;
    telemetry.gps = std::move(points);
    return telemetry;
}

std::vector<double> times(const std::vector<GPSPoint>& points) {
    std::vector<double> result;
    for (const auto& point : points) result.push_back(point.time);
    return result;
}

// The counts follow the duration times ten, rounded up, plus one: 12.34 s gives 123.4, then 124,
// then 125 samples. The last one, at 12.4 s, lies just past the end, so each instant of the ride
// has a sample on both sides. Negative and NaN durations are stored as 0 and leave a single
// sample.
TEST(TelemetrySeries, HasOneSampleEveryTenthOfASecondThroughTheEnd) {
    struct Case {
        double duration;
        size_t count;
        double stored;
    };
    const std::vector<Case> cases = {
        {12.34, 125, 12.34}, {10, 101, 10}, {0, 1, 0}, {-1, 1, 0}, {kNaN, 1, 0}, {-kInfinity, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        const TelemetrySeries series(telemetryOf(northbound(0, 20, 5, true)), c.duration);
        EXPECT_EQ(series.count(), c.count);
        EXPECT_EQ(series.duration(), c.stored);
        EXPECT_EQ(series.rate(), 10);
        EXPECT_EQ(series.speed().size(), c.count);
        EXPECT_EQ(series.hasFix().size(), c.count);
    }
}

// Unlike negative infinity, which counts as 0, positive infinity is refused.
TEST(TelemetrySeries, RefusesADurationNoRecordingCanHave) {
    for (const double duration : {TelemetrySeries::kLongestDuration + 1, 1e12, kInfinity}) {
        SCOPED_TRACE(duration);
        EXPECT_THAT([&] { TelemetrySeries(telemetryOf(northbound(0, 20, 5, true)), duration); },
                    ::testing::ThrowsMessage<QuarrowError>(::testing::EndsWith("hours is longer than any recording")));
    }
    // 1e12 / 3600 is 277777777.8, which the message rounds to whole hours. Empty telemetry is
    // refused too, so the limit does not depend on there being any points.
    EXPECT_THAT([] { TelemetrySeries(Telemetry{}, 1e12); },
                ::testing::ThrowsMessage<QuarrowError>(
                    ::testing::StrEq("file: a ride of 277777778 hours is longer than any recording")));
}

TEST(TelemetrySeries, CleaningDropsBadFixes) {
    struct Case {
        const char* name;
        GPSPoint point;
        bool kept;
    };
    // Returns a plain point at 0.5 s with one change applied, so each case differs from an
    // accepted point only in what its name says.
    const auto with = [](auto change) {
        GPSPoint point = at(0.5, 46.0);
        change(point);
        return point;
    };
    // The limits themselves are accepted: precision 10 and speed 100 stay, while 10.5 and 150 go.
    // Absent fix, precision and speed do not count against a point, as the plain one shows.
    const std::vector<Case> cases = {
        {"a plain point", with([](GPSPoint&) {}), true},
        {"at (0, 0)", with([](GPSPoint& p) { p.lat = p.lon = 0; }), false},
        {"latitude 0 alone", with([](GPSPoint& p) {
             p.lat = 0;
             p.lon = 0.00001;
         }),
         false},  // a jump
        {"fix 0", with([](GPSPoint& p) { p.fix = 0; }), false},
        {"fix 1", with([](GPSPoint& p) { p.fix = 1; }), false},
        {"fix 2", with([](GPSPoint& p) { p.fix = 2; }), true},
        {"precision 10.5", with([](GPSPoint& p) { p.dop = 10.5; }), false},
        {"precision 10", with([](GPSPoint& p) { p.dop = 10; }), true},
        {"speed 150", with([](GPSPoint& p) { p.speed = 150; }), false},
        {"speed 100", with([](GPSPoint& p) { p.speed = 100; }), true},
        {"speed NaN", with([](GPSPoint& p) { p.speed = kNaN; }), false},
        {"latitude NaN", with([](GPSPoint& p) { p.lat = kNaN; }), false},
        {"longitude infinite", with([](GPSPoint& p) { p.lon = std::numeric_limits<double>::infinity(); }), false},
        {"time NaN", with([](GPSPoint& p) { p.time = kNaN; }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two neighbours are 1.5 s apart at the same place, which is enough for them to
        // survive without the point between them. The result therefore has three points or two,
        // depending on that point alone.
        const auto cleaned = TelemetrySeries::clean({at(0, 46.0), c.point, at(1.5, 46.0)});
        EXPECT_EQ(cleaned.size(), c.kept ? 3u : 2u);
    }
}

TEST(TelemetrySeries, CleaningSortsAndDropsJumpsAndShortRuns) {
    // Sorted by time; equal times keep their order.
    auto shuffled = northbound(0, 3, 5, false);
    std::swap(shuffled[0], shuffled[3]);
    GPSPoint twin = shuffled[1];
    twin.alt = 999;
    // The twin shares its time and place with the point it copies and is added last, so only its
    // altitude shows which of the two came first after sorting.
    shuffled.push_back(twin);
    const auto sorted = TelemetrySeries::clean(shuffled);
    EXPECT_EQ(times(sorted), (std::vector<double>{0, 1, 1, 2, 3}));
    EXPECT_EQ(sorted[1].alt, 300);
    EXPECT_EQ(sorted[2].alt, 999);

    // A point 5 km away 10 s later (500 m/s) is dropped; the next is measured against the same point.
    const std::vector<GPSPoint> jumpy = {at(0, 46), at(1, 46.0001), at(11, 46.0001 + 5000 / kMetresPerDegree),
                                         at(2, 46.0002)};
    EXPECT_EQ(times(TelemetrySeries::clean(jumpy)), (std::vector<double>{0, 1, 2}));
    const std::vector<GPSPoint> afterJump = {at(0, 46), at(1, 46.0001), at(2, 47), at(3, 46.0003)};
    // The point at 2 s is a whole degree away and goes. The one at 3 s is then compared with the
    // one at 1 s: 0.0002 degrees is about 22 m in 2 s, or 11 m/s, so it stays. Measured against
    // the dropped point it would be lost as well.
    EXPECT_EQ(times(TelemetrySeries::clean(afterJump)), (std::vector<double>{0, 1, 3}));

    // A gap of more than 2.5 s splits runs; a run shorter than 1 s is dropped.
    auto runs = northbound(0, 10, 5, false);
    const auto fragment = northbound(14, 14.8, 5, false, 0.2);
    runs.insert(runs.end(), fragment.begin(), fragment.end());
    // The five fragment points start 4 s after the first run and span only 0.8 s, so just the 11
    // points from 0 to 10 s remain.
    EXPECT_EQ(TelemetrySeries::clean(runs).size(), 11u);
    auto kept = northbound(0, 10, 5, false);
    const auto second = northbound(12.5, 13.5, 5, false);  // 2.5 s apart: the same run
    kept.insert(kept.end(), second.begin(), second.end());
    EXPECT_EQ(TelemetrySeries::clean(kept).size(), 13u);
}

// The lists keep their full length even without usable points, so code that walks them by index
// works on an invalid series too. Flags are false, positions are 0, and reading a speed gives no
// value instead of 0.
TEST(TelemetrySeries, FewerThanTwoPointsGiveAnInvalidSeries) {
    for (const auto& points : {std::vector<GPSPoint>{}, std::vector<GPSPoint>{at(1, 46)}}) {
        const TelemetrySeries series(telemetryOf(points), 5);
        EXPECT_FALSE(series.isValid());
        EXPECT_EQ(series.count(), 51u);
        EXPECT_EQ(series.maxSpeed(), 0);
        EXPECT_EQ(series.speed(2.0), std::nullopt);
        EXPECT_EQ(series.state(2.0), TelemetryState{});
        for (size_t i = 0; i < series.count(); ++i) {
            EXPECT_FALSE(series.hasFix()[i]);
            EXPECT_EQ(series.lat()[i], 0);
        }
    }
}

TEST(TelemetrySeries, TheFixReachesThreeSecondsBeyondThePoints) {
    const TelemetrySeries series(telemetryOf(northbound(10, 100, 5, true)), 110);
    // Points run from 10 to 100 s, so the fix holds from 7.0 to 103.0 s, both ends included:
    // samples 70 to 1030.
    EXPECT_FALSE(series.hasFix()[69]);
    EXPECT_TRUE(series.hasFix()[70]);
    EXPECT_TRUE(series.hasFix()[1030]);
    EXPECT_FALSE(series.hasFix()[1031]);
    // Before the first point the first pair holds its first position.
    EXPECT_EQ(series.lat()[80], 46 + 5 * 10 / kMetresPerDegree);
    EXPECT_EQ(series.speed(8.0), 5);
    EXPECT_EQ(series.speed(5.0), std::nullopt);

    // A gap of 30 s is bridged completely. In one of 40 s only the samples within 3 s of either
    // edge have a fix, here 10 to 13 s and 47 to 50 s.
    for (const double gap : {40.0, 30.0}) {
        SCOPED_TRACE(gap);
        auto points = northbound(0, 10, 5, true);
        const auto later = northbound(10 + gap, 60 + gap, 5, true);
        points.insert(points.end(), later.begin(), later.end());
        const TelemetrySeries bridged(telemetryOf(points), 60 + gap);
        for (size_t j = 100; j <= static_cast<size_t>((10 + gap) * 10); ++j) {
            const double t = static_cast<double>(j) / 10;
            const bool near = t - 10 <= 3 || 10 + gap - t <= 3;
            EXPECT_EQ(bridged.hasFix()[j], gap <= 30 || near) << t;
        }
    }
}

// The points carry no speed, so it has to come from the distance between positions. The first and
// last samples must read 10 as well, although they have neighbours on one side only.
TEST(TelemetrySeries, SpeedFromPositionsAtASteadyPace) {
    const TelemetrySeries series(telemetryOf(northbound(0, 60, 10, false)), 60);
    ASSERT_TRUE(series.isValid());
    for (size_t i = 0; i < series.count(); ++i) EXPECT_NEAR(series.speed()[i], 10, 1e-6) << i;
    EXPECT_NEAR(series.maxSpeed(), 10, 1e-6);
    EXPECT_NEAR(series.state(30).heading, 0, 1e-9);
    EXPECT_NEAR(series.distance().back(), 600, 1e-3);
    EXPECT_NEAR(series.movingTime().back(), 60, 1e-6);
}

TEST(TelemetrySeries, DistanceAndMovingTimeNeedEnoughSpeed) {
    struct Case {
        double speed;
        double distancePerSample;
        double movingPerSample;
    };
    // Distance starts to count somewhere between 0.4 and 0.8 m/s, moving time only between 0.8 and
    // 2. At 0.8 m/s a tenth of a second adds 0.08 m but no moving time. The 20 s ride has 201
    // samples and so 200 such steps.
    for (const Case c : {Case{0.4, 0, 0}, Case{0.8, 0.08, 0}, Case{2, 0.2, 0.1}}) {
        SCOPED_TRACE(c.speed);
        const TelemetrySeries series(telemetryOf(northbound(0, 20, c.speed, true)), 20);
        EXPECT_NEAR(series.distance().back(), c.distancePerSample * 200, 1e-9);
        EXPECT_NEAR(series.movingTime().back(), c.movingPerSample * 200, 1e-9);
        EXPECT_NEAR(series.distance()[1], c.distancePerSample, 1e-12);
    }
}

TEST(TelemetrySeries, StateAtAnyInstant) {
    // Eastward at 10 m/s with speeds given: the state interpolates between samples.
    std::vector<GPSPoint> points;
    // This close to the equator a degree of longitude is practically as long as one of latitude,
    // so the same constant serves for eastward metres.
    for (int t = 0; t <= 20; ++t) points.push_back(at(t, 0.001, 14.5 + 10.0 * t / kMetresPerDegree, 10.0));
    const TelemetrySeries series(telemetryOf(points), 20);

    const auto half = series.state(5.05);
    EXPECT_DOUBLE_EQ(half.lon, (series.lon()[50] + series.lon()[51]) / 2);
    EXPECT_DOUBLE_EQ(half.distance, (series.distance()[50] + series.distance()[51]) / 2);
    EXPECT_NEAR(half.heading, 90, 1e-3);
    EXPECT_TRUE(half.hasFix);
    EXPECT_EQ(series.index(5.05), 50.5);

    // Times outside the ride are held at its nearest end, and NaN reads as the start, so callers
    // can ask for any instant.
    const auto start = series.state(0);
    EXPECT_EQ(series.state(-3), start);
    EXPECT_EQ(series.state(kNaN), start);
    EXPECT_EQ(series.state(1e300), series.state(20));
    EXPECT_EQ(series.state(std::numeric_limits<double>::infinity()), series.state(20));
    EXPECT_EQ(series.state(20).lon, series.lon().back());
    EXPECT_EQ(series.index(-1), 0);
    EXPECT_EQ(series.index(99), 200);

    // The lower end rounds down and the upper end up, so 20.4 to 30.1 becomes 20 to 31 and covers
    // both instants. With the ends reversed, the upper index is raised to the lower one, giving 30
    // to 30 and never a negative length.
    EXPECT_EQ(series.indexRange(2.04, 3.01), (IndexRange{20, 31}));
    EXPECT_EQ(series.indexRange(3.01, 2.04), (IndexRange{30, 30}));
    EXPECT_EQ(series.indexRange(-5, 50), (IndexRange{0, 200}));
}

TEST(TelemetrySeries, MovingAverageLeavesFewerThanThreeValuesAlone) {
    struct Case {
        std::vector<double> values;
        int window;
        std::vector<double> expected;
    };
    // The window itself is the shared kernel's (MovingAverageTests); only the short lists are this one's own.
    const std::vector<Case> cases = {
        {{1, 5}, 7, {1, 5}}, {{4}, 3, {4}}, {{}, 3, {}}, {{1, 5, 9}, 3, {3, 5, 7}}, {{1, 5, 9}, 1, {1, 5, 9}},
    };
    // At the ends the window shrinks to the values that exist: {1, 5, 9} with window 3 gives (1 +
    // 5) / 2, (1 + 5 + 9) / 3 and (5 + 9) / 2.
    for (const auto& c : cases) {
        const auto averaged = TelemetrySeries::movingAverage(c.values, c.window);
        ASSERT_EQ(averaged.size(), c.expected.size());
        for (size_t i = 0; i < averaged.size(); ++i) EXPECT_DOUBLE_EQ(averaged[i], c.expected[i]);
    }
}

TEST(TelemetrySeries, FollowsARealChapter) {
    const auto telemetry = GoProTelemetry::extract(testing::sharedFixture("camera/max-heromode.mp4"), 0);
    // Stops the test here, because the lines below dereference the result.
    ASSERT_TRUE(telemetry);
    const TelemetrySeries series(*telemetry, 10.543);
    ASSERT_TRUE(series.isValid());
    // 10.543 s gives 105.43, rounded up to 106, plus one.
    EXPECT_EQ(series.count(), 107u);
    EXPECT_DOUBLE_EQ(series.lat()[0], telemetry->gps[0].lat);
    EXPECT_TRUE(series.state(5).hasFix);
    for (const double speed : series.speed()) EXPECT_GE(speed, 0);
    EXPECT_GT(series.maxSpeed(), 0.5);
    EXPECT_LT(series.maxSpeed(), 5);  // walking pace
}

}  // namespace
}  // namespace quarrow
