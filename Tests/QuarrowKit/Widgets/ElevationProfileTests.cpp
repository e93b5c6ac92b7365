#include "QuarrowKit/Widgets/ElevationProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarrow {
namespace {

constexpr double kMetresPerDegree = 111195.08023353292;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// A ride heading north at 5 m/s whose camera has GPS fixes from 0 to `fixesUntil` seconds, climbing
/// `climb` metres a second from 300 m.
TelemetrySeries northbound(double duration, double fixesUntil, double climb) {
    Telemetry telemetry;
    for (double t = 0; t <= fixesUntil + 1e-9; t += 1) {
        telemetry.gps.push_back({t, 46 + 5 * t / kMetresPerDegree, 14.5, 300 + climb * t, 5.0, std::nullopt, {}});
    }
    return TelemetrySeries(telemetry, duration);
}

const TelemetrySeries& noGPS() {
    static const TelemetrySeries series(Telemetry{}, 100);
    return series;
}

/// An activity with one sample a second of the given altitudes.
RideExtras withAltitudes(std::vector<double> metres, double offset = 0) {
    Activity activity("ride", base::Date());
    for (std::size_t i = 0; i < metres.size(); ++i) activity.times.push_back(static_cast<double>(i));
    activity.channels[ActivityMetric::altitude] = std::move(metres);
    RideExtras extras;
    extras.activity = std::make_shared<const Activity>(std::move(activity));
    extras.activityOffset = offset;
    return extras;
}

TEST(ElevationProfile, KeepsOnlyInstantsWithAnElevationAndSpansThemFromZeroToOne) {
    const TelemetrySeries series = northbound(100, 50, 0.5);
    const auto profile = ElevationProfile::make(series, RideExtras(), {0, 100}, 100);
    ASSERT_TRUE(profile);
    EXPECT_GE(profile->times.size(), 51u);
    EXPECT_LT(profile->times.size(), 60u);  // the fixes end a little past 50 s
    for (const auto* list : {&profile->x, &profile->y, &profile->elevations, &profile->gain}) {
        EXPECT_EQ(list->size(), profile->times.size());
    }
    EXPECT_EQ(profile->x.front(), 0);
    EXPECT_DOUBLE_EQ(profile->x.back(), 1);
    EXPECT_TRUE(std::is_sorted(profile->x.begin(), profile->x.end()));
    EXPECT_EQ(*std::min_element(profile->y.begin(), profile->y.end()), 0);
    EXPECT_EQ(*std::max_element(profile->y.begin(), profile->y.end()), 1);
    // Smoothing over five samples keeps a steady climb straight, away from its ends.
    EXPECT_NEAR(profile->elevations[10], 305, 1e-6);
}

TEST(ElevationProfile, FlatRideSitsInTheMiddleAndGainsNothing) {
    const auto profile = ElevationProfile::make(northbound(60, 60, 0.01), RideExtras(), {0, 60}, 60);
    ASSERT_TRUE(profile);
    for (const double y : profile->y) EXPECT_EQ(y, 0.5);
    EXPECT_LT(profile->gain.back(), 1);
}

TEST(ElevationProfile, ActivityAltitudeWinsAndGainOnlyGrows) {
    // Up 100 m, a plateau, down 100 m: the gain ends at the climb however far the descent goes.
    std::vector<double> metres;
    for (int i = 0; i <= 20; ++i) metres.push_back(100 + 5 * i);
    for (int i = 0; i < 10; ++i) metres.push_back(200);
    for (int i = 1; i <= 20; ++i) metres.push_back(200 - 5 * i);
    const RideExtras extras = withAltitudes(metres, 2);  // ride time t reads activity time t + 2
    const auto profile = ElevationProfile::make(northbound(60, 60, 3), extras, {-2, 48}, 50);
    ASSERT_TRUE(profile);
    ASSERT_EQ(profile->times.size(), 51u);
    EXPECT_NEAR(profile->elevations.front(), 105, 1e-9);  // (100 + 105 + 110) / 3, not the GPS's 300
    EXPECT_TRUE(std::is_sorted(profile->gain.begin(), profile->gain.end()));
    EXPECT_NEAR(profile->gain.back(), 200 - profile->elevations.front(), 1e-9);
    // Without GPS the activity's own distance places the samples, else its time.
    const auto timed = ElevationProfile::make(noGPS(), extras, {0, 40}, 40);
    ASSERT_TRUE(timed);
    EXPECT_DOUBLE_EQ(timed->x[20], 0.5);
}

TEST(ElevationProfile, RefusesEmptyRangesZeroIntervalsAndTooFewElevations) {
    const TelemetrySeries series = northbound(100, 100, 1);
    struct Case {
        double from;
        double to;
        int samples;
    };
    // Zero or negative intervals would divide by zero at every instant.
    const Case cases[] = {{5, 5, 10}, {6, 5, 10}, {kNaN, 5, 10}, {0, std::numeric_limits<double>::infinity(), 10},
                          {0, 50, 0}, {0, 50, -3}};
    for (const Case& c : cases) {
        EXPECT_FALSE(ElevationProfile::make(series, RideExtras(), {c.from, c.to}, c.samples))
            << c.from << " … " << c.to << " in " << c.samples;
    }
    EXPECT_TRUE(ElevationProfile::make(series, RideExtras(), {0, 50}, 1));
    EXPECT_FALSE(ElevationProfile::make(noGPS(), RideExtras(), {0, 50}, 10));  // no elevation anywhere
    EXPECT_FALSE(ElevationProfile::make(northbound(100, 10, 1), RideExtras(), {40, 90}, 10));
}

TEST(ElevationProfile, ReadsAnyInstantBetweenItsSamples) {
    ElevationProfile profile;
    profile.times = {10, 20, 40};
    profile.x = {0, 0.25, 1};
    profile.y = {0, 1, 0.5};
    profile.elevations = {100, 140, 120};
    profile.gain = {0, 40, 40};
    using Reading = ElevationProfile::Reading;
    const std::pair<double, Reading> cases[] = {
        {5, {0, 100, 0}},       {10, {0, 100, 0}},      {kNaN, {0, 100, 0}}, {20, {0.25, 140, 40}},
        {15, {0.125, 120, 20}}, {30, {0.625, 130, 40}}, {40, {1, 120, 40}},  {99, {1, 120, 40}},
    };
    for (const auto& [at, reading] : cases) EXPECT_EQ(profile.at(at), reading) << at;
    EXPECT_EQ(ElevationProfile().at(5), Reading());
}

}  // namespace
}  // namespace quarrow
