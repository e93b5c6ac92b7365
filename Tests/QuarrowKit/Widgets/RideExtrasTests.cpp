#include "QuarrowKit/Widgets/RideExtras.h"
#include "QuarrowKit/Widgets/Zones.h"

#include <gtest/gtest.h>

#include <limits>

namespace quarrow {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// An activity with one sample a second and the given power values.
std::shared_ptr<const Activity> withPower(std::vector<double> watts) {
    Activity activity("ride", base::Date());
    for (std::size_t i = 0; i < watts.size(); ++i) activity.times.push_back(static_cast<double>(i));
    activity.channels[ActivityMetric::power] = std::move(watts);
    return std::make_shared<const Activity>(std::move(activity));
}

std::shared_ptr<const EngineAnalysis> reading(std::vector<int> rpm, std::vector<int> line = {}) {
    EngineAnalysis engine;
    engine.rate = 10;
    engine.source.assign(rpm.size(), 1);
    if (rpm.size() > 1) engine.source[1] = 2;
    engine.line = line.empty() ? std::vector<int>(rpm.size(), -1) : std::move(line);
    engine.confidence.assign(rpm.size(), 0);
    engine.rpm = std::move(rpm);
    engine.lines.resize(2);
    engine.lines[0].gear = 1;
    engine.lines[1].gear = 2;
    return std::make_shared<const EngineAnalysis>(std::move(engine));
}

TEST(Zones, PowerAndHeartRateBounds) {
    struct Case {
        bool power;
        double value;
        double reference;
        int zone;
    };
    const Case cases[] = {
        {true, 0.55 * 200, 200, 2},  // exactly at a bound: the next zone
        {true, 0.549 * 200, 200, 1},
        {true, 1.2 * 200, 200, 5},
        {true, 400, 200, 7},
        {true, 0.8, 1, 3},  // a reference of 1 or less is not divided by
        {true, 250, 0, 7},
        {true, 250, -100, 7},
        {true, kNaN, 200, 7},  // falls through every bound
        {true, 100, kNaN, 7},  // a reference that is not a number is not divided by either
        {true, 100, std::numeric_limits<double>::infinity(), 1},
        {false, 0.9 * 190, 190, 5},
        {false, 0.59 * 190, 190, 1},
        {false, 0.75 * 190, 190, 3},
        {false, kNaN, 190, 5},
        {false, 150, 0, 5},
    };
    for (const auto& [power, value, reference, zone] : cases) {
        const auto found = power ? Zones::power(value, reference) : Zones::heartRate(value, reference);
        EXPECT_EQ(found.number, zone) << (power ? "power " : "heart rate ") << value << " of " << reference;
        EXPECT_EQ(found.color.a, 1);
    }
    // The heart-rate scale has no yellow: its zones 4 and 5 take power's orange and red.
    EXPECT_EQ(Zones::heartRate(0.85, 1).color, Zones::power(1.1, 1).color);
    EXPECT_EQ(Zones::heartRate(0.95, 1).color, Zones::power(1.3, 1).color);
}

TEST(RideExtras, ActivityValuesThroughTheClockOffset) {
    RideExtras extras;
    extras.activity = withPower({100, 200, 300, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 500});
    extras.activityOffset = 2;
    EXPECT_TRUE(extras.has(ActivityMetric::power));
    EXPECT_FALSE(extras.has(ActivityMetric::heartRate));
    EXPECT_EQ(extras.value(ActivityMetric::power, -1.5), 150);  // activity time 0.5
    EXPECT_EQ(extras.value(ActivityMetric::power, -3), std::nullopt);
    EXPECT_EQ(extras.power3s(-1), 200);          // 100, 200, 300
    EXPECT_EQ(extras.power3s(-2), 150);          // nothing before the start: 100, 200
    EXPECT_EQ(extras.power3s(7), std::nullopt);  // no value near any of the three instants
    EXPECT_EQ(extras.value(ActivityMetric::power, 12), 500);

    RideExtras onlyGaps;
    onlyGaps.activity = withPower({kNaN, kNaN});
    EXPECT_FALSE(onlyGaps.has(ActivityMetric::power));
    EXPECT_EQ(RideExtras().power3s(0), std::nullopt);
    EXPECT_FALSE(RideExtras().has(ActivityMetric::power));
}

TEST(RideExtras, EngineRPMBlendsOnlyBetweenHeardNeighbours) {
    std::vector<int> rpm(24, 0);
    rpm[22] = 3000;
    rpm[23] = 3100;
    rpm[10] = 3000;
    rpm[12] = 2000;
    RideExtras extras;
    extras.engine = reading(rpm);
    EXPECT_DOUBLE_EQ(*extras.rpm(2.25), 3050);
    EXPECT_EQ(extras.rpm(2.3), 3100);  // the last sample: its own value, no blend
    EXPECT_EQ(extras.rpm(-0.1), std::nullopt);
    EXPECT_EQ(extras.rpm(1.04), 3000);          // toward a gap: the nearest sample, never a blend toward 0
    EXPECT_EQ(extras.rpm(1.06), std::nullopt);  // nearest is the gap
    EXPECT_EQ(extras.rpm(kNaN), std::nullopt);
    EXPECT_EQ(extras.rpm(1e300), std::nullopt);
    EXPECT_TRUE(extras.rpmEstimated(0.1));
    EXPECT_FALSE(extras.rpmEstimated(0.2));
    EXPECT_TRUE(extras.hasRPM());
    EXPECT_FALSE(extras.hasGear());
    EXPECT_EQ(RideExtras().rpm(1), std::nullopt);
    EXPECT_FALSE(RideExtras().rpmEstimated(0.1));
}

TEST(RideExtras, GearsFromTheReadingsLines) {
    RideExtras extras;
    extras.engine = reading({3000, 3000, 3000}, {-1, 0, 1});
    EXPECT_TRUE(extras.hasGear());
    EXPECT_EQ(extras.gear(0), std::nullopt);
    EXPECT_EQ(extras.gear(0.1), 1);
    EXPECT_EQ(extras.gear(0.2), 2);
    EXPECT_EQ(RideExtras().gear(0.1), std::nullopt);
}

TEST(RideExtras, EmptyOnlyWithoutAnyOfItsSources) {
    EXPECT_TRUE(RideExtras().isEmpty());
    const auto emptyWith = [](auto change) {
        RideExtras extras;
        change(extras);
        return extras.isEmpty();
    };
    EXPECT_TRUE(emptyWith([](RideExtras& e) { e.activityOffset = 12.5; }));  // an offset alone is nothing
    EXPECT_FALSE(emptyWith([](RideExtras& e) { e.activity = withPower({1}); }));
    EXPECT_FALSE(emptyWith([](RideExtras& e) { e.motion[DataLaneKind::lean] = DataLane(); }));
    EXPECT_FALSE(emptyWith([](RideExtras& e) { e.engine = reading({1}); }));
    EXPECT_FALSE(emptyWith([](RideExtras& e) { e.horizon = std::make_shared<const HorizonTrack>(); }));
}

}  // namespace
}  // namespace quarrow
