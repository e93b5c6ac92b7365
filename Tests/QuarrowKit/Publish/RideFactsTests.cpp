/*
 * Checks how a ride is summed up in numbers. quarrow::stats measures one stretch of a
 * TelemetrySeries as a RouteStats, and RideFacts::add folds such stretches into running totals,
 * where the order of the calls decides the start and the end. Other tests cover the moving average
 * and climbing helpers, and the figures taken from a recorded activity or a data lane over a list
 * of ranges. Much of the checking is about keeping a value that could not be measured, an unset
 * optional, apart from a measured 0.
 */
#include "QuarrowKit/Publish/RideFacts.h"

#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Publish/RouteStats.h"
#include "QuarrowKit/Telemetry/DataLane.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"
#include "QuarrowKit/Widgets/RideExtras.h"
#include "Support/StoredBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::Optional;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Turns metres ridden north into degrees of latitude in climbingRide, and back into the expected
// end position.
constexpr double kMetresPerDegree = 111195.08023353292;

// Top speed, heights and positions stay unset, so each test adds only the ones it is about.
RouteStats withGPS(double distance, double movingTime, double duration) {
    RouteStats stats;
    stats.hasGPS = true;
    stats.distance = distance;
    stats.movingTime = movingTime;
    stats.duration = duration;
    return stats;
}

// Leaves hasGPS at its default. It serves both as input to add and as the complete expected result
// for ranges in which no fix is found.
RouteStats withoutGPS(double duration) {
    RouteStats stats;
    stats.duration = duration;
    return stats;
}

TEST(RideFacts, StretchesWithoutGPSAddOnlyRideTime) {
    RideFacts facts;
    facts.add(withoutGPS(30));
    EXPECT_EQ(facts.rideTime, 30);
    EXPECT_FALSE(facts.distance);
    EXPECT_FALSE(facts.movingTime);
    EXPECT_FALSE(facts.start);
    // Comparing the whole struct also catches a change to a member that has no check of its own
    // above.
    EXPECT_EQ(facts, [] {
        RideFacts expected;
        expected.rideTime = 30;
        return expected;
    }());
}

TEST(RideFacts, MergesStretchesInOrder) {
    auto first = withGPS(1000, 100, 120);
    first.topSpeed = -1;  // a negative speed still makes a top speed, of 0
    first.elevationGain = 20;
    first.highestPoint = 800;
    first.start = RideFacts::Coordinate{46, 14};
    first.end = RideFacts::Coordinate{46.1, 14.1};
    auto second = withGPS(500, 50, 60);
    second.elevationLoss = 7;
    second.highestPoint = 650;  // lower: the first stays
    second.end = RideFacts::Coordinate{46.2, 14.2};
    auto last = withGPS(0, 0, 10);
    last.start = RideFacts::Coordinate{47, 15};  // the facts already have a start

    // The stretches without GPS are put between the others to show that they add time and disturb
    // nothing else. The ride time is 120 + 40 + 60 + 5 + 10 = 235, while distance and moving time
    // come from the GPS stretches alone.
    RideFacts facts;
    facts.add(first);
    EXPECT_EQ(facts.topSpeed, 0);
    facts.add(withoutGPS(40));
    facts.add(second);
    facts.add(withoutGPS(5));
    facts.add(last);

    EXPECT_EQ(facts.distance, 1500);
    EXPECT_EQ(facts.movingTime, 150);
    EXPECT_EQ(facts.rideTime, 235);
    EXPECT_EQ(facts.elevationGain, 20);
    EXPECT_EQ(facts.elevationLoss, 7);
    EXPECT_EQ(facts.highestPoint, 800);
    EXPECT_EQ(facts.start, (RideFacts::Coordinate{46, 14}));
    EXPECT_EQ(facts.end, (RideFacts::Coordinate{46.2, 14.2}));  // the last stretch has no end of its own
}

TEST(RideFacts, StartComesFromTheFirstStretchWithGPSEvenWhenItHasNone) {
    RideFacts facts;
    facts.add(withGPS(10, 10, 10));  // GPS, but no position
    auto later = withGPS(10, 10, 10);
    later.start = RideFacts::Coordinate{1, 2};
    facts.add(later);
    // The first stretch left the start unset, so the first one that does have a position supplies
    // it.
    EXPECT_EQ(facts.start, (RideFacts::Coordinate{1, 2}));
}

TEST(RideFacts, AverageSpeedNeedsDistanceAndMoreThanOneSecond) {
    struct Case {
        std::optional<double> distance;
        std::optional<double> movingTime;
        std::optional<double> speed;
    };
    // The distance must be above zero and the moving time strictly above one second: exactly 1
    // gives nothing, while 1.5 gives 100 / 1.5.
    const Case cases[] = {
        {100, 10, 10},
        {100, 1, std::nullopt},
        {100, 1.5, 100 / 1.5},
        {0, 10, std::nullopt},
        {100, std::nullopt, std::nullopt},
        {std::nullopt, 10, std::nullopt},
        {-5, 10, std::nullopt},
    };
    for (const auto& [distance, movingTime, speed] : cases) {
        RideFacts facts;
        facts.distance = distance;
        facts.movingTime = movingTime;
        EXPECT_EQ(facts.averageSpeed(), speed);
    }
}

TEST(RideFacts, NamesTheCamera) {
    struct Case {
        std::optional<std::string> device;
        std::optional<std::string> name;
    };
    // A name that begins with "hero" in either case gets "GoPro " in front and keeps its own
    // spelling. The ends are trimmed first, including the no-break space, and a name with nothing
    // left counts as none.
    const Case cases[] = {
        {" \thero12 Black\u00a0", "GoPro hero12 Black"},
        {"HERO11 Black", "GoPro HERO11 Black"},
        {"Max", "Max"},
        {"Insta360 X3", "Insta360 X3"},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [device, name] : cases) {
        EXPECT_EQ(RideFacts::cameraName(device), name) << device.value_or("(none)");
    }
}

TEST(RideFacts, CoordinatesNeedBothKeys) {
    const auto coordinate = base::json::as<RideFacts::Coordinate>(base::parseJson(R"({"lat":46.5,"lon":-14.25})"));
    EXPECT_EQ(coordinate, (RideFacts::Coordinate{46.5, -14.25}));
    EXPECT_EQ(base::json::as<RideFacts::Coordinate>(coordinate.toJson()), coordinate);
    EXPECT_EQ(testing::expectStoredBytes(coordinate, R"({"lat":46.5,"lon":-14.25})"), coordinate);
    // A missing key and a number written as a string both throw, so a damaged position is not read
    // as a coordinate with a zero in it.
    EXPECT_THROW(base::json::as<RideFacts::Coordinate>(base::parseJson(R"({"lat":46.5})")), base::DataError);
    EXPECT_THROW(base::json::as<RideFacts::Coordinate>(base::parseJson(R"({"lat":"46","lon":1})")), base::DataError);
}

TEST(RouteStats, MovingAverageShortensAtTheEnds) {
    const std::vector<double> values = {1, 2, 3, 4};
    // Half the width, rounded down, is taken on each side, so widths 2 and 3 give the same result.
    // The first value is the mean of 1 and 2, the second that of 1, 2 and 3. A list of two values
    // comes back unchanged even for width 5, where averaging would give 1.5 twice.
    EXPECT_THAT(RouteStats::movingAverage(values, 2), ElementsAre(1.5, 2, 3, 3.5));
    EXPECT_THAT(RouteStats::movingAverage(values, 3), ElementsAre(1.5, 2, 3, 3.5));
    EXPECT_EQ(RouteStats::movingAverage(values, 1), values);
    EXPECT_EQ(RouteStats::movingAverage({1, 2}, 5), (std::vector<double>{1, 2}));
    EXPECT_THAT(RouteStats::movingAverage(values, 100), ElementsAre(2.5, 2.5, 2.5, 2.5));
}

TEST(RouteStats, ClimbingCountsStepsFromTheLowestPoint) {
    struct Case {
        std::vector<double> altitudes;
        int smoothing;
        std::optional<double> climbing;
    };
    // A rise counts once it reaches 5 m above the base, which then moves up to that height; a
    // lower altitude pulls the base down. The slow climb counts at 5 and at 10 and leaves the last
    // metre out, giving 10. One altitude or none gives no value, whereas a pure descent gives 0.
    const Case cases[] = {
        {{0, 3, 6, 2, 8}, 1, 12},  // 6 counted at 6, the base falls to 2, 6 counted at 8
        {{0, 4, 0, 4}, 1, 0},      // jitter under the step
        {{100}, 1, std::nullopt},
        {{}, 1, std::nullopt},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1, 10},  // a slow climb counts in 5 m steps from its foot
        {{0, 10, 0, 10}, 1, 20},
        {{0, 10, 0, 10}, 3, 0},  // smoothed to 5, 3.33, 6.67, 5: no step of 5
        {{10, 5, 0}, 1, 0},
    };
    for (const auto& [altitudes, smoothing, climbing] : cases) {
        SCOPED_TRACE(::testing::PrintToString(altitudes));
        EXPECT_EQ(RouteStats::climbing(altitudes, smoothing), climbing);
    }
}

// GPS fixes every second from 0 to 60 s, riding north at 5 m/s while climbing 1 m a second from 300 m,
// in a ride of 120 s: the last minute has no GPS.
TelemetrySeries climbingRide() {
    Telemetry telemetry;
    // Both ends are included, so there are 61 fixes for 60 seconds and the last one lies exactly
    // 300 m north of the first.
    for (int t = 0; t <= 60; ++t) {
        telemetry.gps.push_back({static_cast<double>(t), 46 + 5.0 * t / kMetresPerDegree, 14.5, 300.0 + t, 5.0,
                                 std::nullopt, std::nullopt});
    }
    return TelemetrySeries(telemetry, 120);
}

TEST(RouteStats, MeasuresAStretchWithGPS) {
    const auto series = climbingRide();
    // The qualifier is needed because the new variable is already in scope in its own initializer
    // and would hide the function. The same holds for largest further down.
    const auto stats = quarrow::stats(series, {0, 60});
    EXPECT_TRUE(stats.hasGPS);
    EXPECT_EQ(stats.duration, 60);
    EXPECT_NEAR(stats.distance, 300, 3);
    EXPECT_NEAR(stats.movingTime, 60, 0.5);
    EXPECT_THAT(stats.topSpeed, Optional(DoubleNear(5, 0.01)));
    // Smoothed over 30 s, the climb runs from the mean of its first 15 s to that of its last 15 s.
    EXPECT_THAT(stats.elevationGain, Optional(DoubleNear(45, 5)));
    EXPECT_EQ(stats.elevationLoss, 0);
    // The highest point is read from the smoothed heights, not from the last fix at 360 m: the
    // mean of 345 to 360 is 352.5.
    EXPECT_THAT(stats.highestPoint, Optional(DoubleNear(352.5, 0.1)));
    EXPECT_THAT(stats.start->lat, DoubleNear(46, 1e-9));
    EXPECT_THAT(stats.end->lat, DoubleNear(46 + 300 / kMetresPerDegree, 1e-9));
}

TEST(RouteStats, CutsRangesToTheSeries) {
    const auto series = climbingRide();
    struct Case {
        const char* name;
        ClosedRange range;
        double duration;
        bool hasGPS;
    };
    // Ranges are cut to the series from 0 to 120 s before they are measured, so {110, 200} lasts
    // 10 s. A reversed range lasts 0 and not -10, and a single instant has no GPS even though
    // there is a fix at 20 s.
    const Case cases[] = {
        {"beyond the end", {130, 140}, 0, false}, {"no fix in it", {80, 100}, 20, false},
        {"before the start", {-5, 10}, 10, true}, {"past the end", {110, 200}, 10, false},
        {"a single instant", {20, 20}, 0, false}, {"upside down", {30, 20}, 0, false},
    };
    for (const auto& [name, range, duration, hasGPS] : cases) {
        SCOPED_TRACE(name);
        const auto stats = quarrow::stats(series, range);
        EXPECT_EQ(stats.duration, duration);
        EXPECT_EQ(stats.hasGPS, hasGPS);
        if (!hasGPS) {
            EXPECT_EQ(stats, withoutGPS(duration));
        }
    }
    EXPECT_NEAR(quarrow::stats(series, {-5, 10}).distance, 50, 2);
}

TEST(RouteStats, AStretchWithOneFixHasNoClimbing) {
    // Samples keep their fix up to 3 s after the last GPS point, so only the sample at 63 s has one here.
    const auto series = climbingRide();
    const auto stats = quarrow::stats(series, {63, 70});
    EXPECT_TRUE(stats.hasGPS);
    // The series holds ten samples a second, so index 630 is the sample at 63 s.
    EXPECT_EQ(stats.topSpeed, series.speed()[630]);
    EXPECT_EQ(stats.highestPoint, series.alt()[630]);
    EXPECT_EQ(stats.start, stats.end);
    EXPECT_FALSE(stats.elevationGain);
    EXPECT_FALSE(stats.elevationLoss);
}

TEST(RouteStats, ASeriesWithoutGPSHasNone) {
    const TelemetrySeries series(Telemetry{}, 60);
    EXPECT_EQ(quarrow::stats(series, {0, 60}), withoutGPS(60));
}

RideExtras extrasWith(std::vector<double> heartRate, double offset) {
    Activity activity("ride", base::Date());
    // This loop reads heartRate.size(), so it must run before the vector is moved into the channel
    // below.
    for (size_t i = 0; i < heartRate.size(); ++i) activity.times.push_back(static_cast<double>(i));
    activity.channels[ActivityMetric::heartRate] = std::move(heartRate);
    RideExtras extras;
    extras.activity = std::make_shared<const Activity>(std::move(activity));
    extras.activityOffset = offset;
    return extras;
}

TEST(RideFacts, ActivityStatsSampleEverySecondOfEachRange) {
    // Activity second i is ride second i - 10.
    const auto extras = extrasWith(
        {100, 110, 120, 130, 140, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 200},
        10);
    struct Case {
        const char* name;
        std::vector<ClosedRange> ranges;
        std::optional<MetricStats> stats;
    };
    // In the first row the seconds -10, -9 and -8 read 100, 110 and 120, which gives an average of
    // 110 and a maximum of 120. Between samples the value is interpolated, so -9.5 reads 105. Gaps
    // are skipped, and a range without end must stop where the activity does, or the sampling
    // would never finish.
    const Case cases[] = {
        {"0 to 2.5 looks at 0, 1 and 2", {{-10, -7.5}}, MetricStats{110, 120}},
        {"two ranges", {{-10, -10}, {-6, -6}}, MetricStats{120, 140}},
        {"halfway between samples", {{-9.5, -9.5}}, MetricStats{105, 105}},
        {"only gaps", {{-3, 3}}, std::nullopt},
        {"before the activity", {{-100, -20}}, std::nullopt},
        {"no ranges", {}, std::nullopt},
        {"without end", {{7, kInfinity}}, MetricStats{200, 200}},
        {"not a number", {{kNaN, 5}, {0, kNaN}}, std::nullopt},
    };
    for (const auto& [name, ranges, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(stats(extras, ActivityMetric::heartRate, ranges), expected);
    }
    // An activity without the wanted channel and extras without an activity both give no result,
    // the same as a range of gaps.
    EXPECT_EQ(stats(extras, ActivityMetric::power, {{-10, 10}}), std::nullopt);
    EXPECT_EQ(stats(RideExtras{}, ActivityMetric::heartRate, {{0, 10}}), std::nullopt);
}

TEST(RideFacts, LargestLaneValueCountsEitherSide) {
    DataLane lean;
    lean.rate = 1;
    lean.values = {-42, 10, 35, NAN, NAN, 5};
    struct Case {
        std::vector<ClosedRange> ranges;
        std::optional<double> largest;
    };
    // At one value a second a range covers the indices from its start up to but not including its
    // end: {3, 5} sees only the two gaps, and 5 appears once {5, 6} is added. Values count by size
    // without sign, so -42 beats 35.
    const Case cases[] = {
        {{{0, 6}}, 42},        {{{1, 3}}, 35},     {{{3, 5}}, std::nullopt},
        {{{3, 5}, {5, 6}}, 5}, {{}, std::nullopt}, {{{100, 200}}, std::nullopt},
    };
    for (const auto& [ranges, largest] : cases) {
        EXPECT_EQ(quarrow::largest(lean, ranges), largest) << ::testing::PrintToString(ranges.size());
    }
}

}  // namespace
}  // namespace quarrow
