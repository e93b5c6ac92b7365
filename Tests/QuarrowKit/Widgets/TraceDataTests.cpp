/*
 * Checks the curve data behind the trace widgets. A channel is sampled at evenly spaced instants
 * of a time window, taking its values from the GPS series, the activity, the engine reading or a
 * motion lane. From the samples come the low and high, the drawing range, the baseline and points
 * scaled to 0 … 1, with gaps left empty. The helpers build rides with a single source, so a test
 * can tell which one a channel depends on. Rounding and units of the shown texts are tested apart
 * from the sampling.
 */
#include "QuarrowKit/Widgets/TraceData.h"

#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Widgets/GroupedNumber.h"

#include <gtest/gtest.h>

#include <limits>

namespace quarrow {
namespace {

// Turns metres into degrees of latitude, so that positions can move at a chosen speed.
constexpr double kMetresPerDegree = 111195.08023353292;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Lane samples are floats, unlike the activity's doubles, hence a NaN of its own type.
constexpr float kGap = std::numeric_limits<float>::quiet_NaN();

// Built once and kept until the program ends, so the tables below can hold a reference to it.
const TelemetrySeries& noGPS() {
    static const TelemetrySeries series(Telemetry{}, 100);
    return series;
}

/// A motion lane of one sample a second with `values` (NaN a gap).
RideExtras withLane(DataLaneKind kind, std::vector<float> values) {
    DataLane lane;
    lane.kind = kind;
    // One sample a second makes the index of a value its time in seconds.
    lane.rate = 1;
    lane.values = std::move(values);
    RideExtras extras;
    extras.motion[kind] = std::move(lane);
    return extras;
}

RideExtras withHeartRate(std::vector<double> bpm) {
    Activity activity("ride", base::Date());
    // Value i is placed at second i. The times must be filled first, as the list is moved from on
    // the next line and its size can't be relied on after that.
    for (std::size_t i = 0; i < bpm.size(); ++i) activity.times.push_back(static_cast<double>(i));
    activity.channels[ActivityMetric::heartRate] = std::move(bpm);
    RideExtras extras;
    extras.activity = std::make_shared<const Activity>(std::move(activity));
    return extras;
}

// Lean is drawn evenly around 0, at least ±5 wide, with its baseline at 0.5; its high point is the
// largest angle to either side, so −32 beats 20. G-force starts at 0, or at the low if that is
// negative, and its baseline stays at the bottom. Heart rate gets a margin at both ends: 2 for the
// span 120 … 125 and 4 for 100 … 150.
TEST(TraceData, BoundsByChannel) {
    struct Case {
        const char* name;
        TraceChannel channel;
        RideExtras extras;
        double low, high, yMin, yMax, baseline;
        double highPointX;
    };
    const Case cases[] = {
        {"lean far left", TraceChannel::lean, withLane(DataLaneKind::lean, {-32, 0, 20, 5, -10}), -32, 20, -32, 32, 0.5,
         0},
        {"lean small", TraceChannel::lean, withLane(DataLaneKind::lean, {-3, 2, 1, 0, 0}), -3, 2, -5, 5, 0.5, 0},
        {"lean right", TraceChannel::lean, withLane(DataLaneKind::lean, {-3, 12, 1, 0, 0}), -3, 12, -12, 12, 0.5, 0.25},
        {"g-force", TraceChannel::gForce, withLane(DataLaneKind::gForce, {0.5, 1.5, 1.5, 1, 1}), 0.5, 1.5, 0, 1.5, 0,
         0.25},  // the earlier of two equal highs
        {"g-force negative", TraceChannel::gForce, withLane(DataLaneKind::gForce, {-0.5, 1, 1, 1, 1}), -0.5, 1, -0.5, 1,
         0, 0.25},
        {"heart rate", TraceChannel::heartRate, withHeartRate({120, 125, 122, 121, 123}), 120, 125, 118, 127, 0, 0.25},
        {"heart rate wide", TraceChannel::heartRate, withHeartRate({100, 150, 122, 121, 123}), 100, 150, 96, 154, 0,
         0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four intervals over 0 … 4 give five instants, so a value at index i lies at x = i / 4.
        const auto trace = TraceData::make(c.channel, noGPS(), c.extras, {0, 4}, 4);
        ASSERT_TRUE(trace);
        EXPECT_EQ(trace->times, (std::vector<double>{0, 1, 2, 3, 4}));
        EXPECT_DOUBLE_EQ(trace->low, c.low);
        EXPECT_DOUBLE_EQ(trace->high, c.high);
        EXPECT_DOUBLE_EQ(trace->yMin, c.yMin);
        EXPECT_DOUBLE_EQ(trace->yMax, c.yMax);
        EXPECT_DOUBLE_EQ(trace->baseline(), c.baseline);
        EXPECT_DOUBLE_EQ(trace->highPoint.x, c.highPointX);
        ASSERT_EQ(trace->points.size(), 5u);
        for (const auto& point : trace->points) {
            // Ends the test on a gap, because the next lines read through the optional.
            ASSERT_TRUE(point);
            EXPECT_GE(point->y, 0);
            EXPECT_LE(point->y, 1);
        }
    }
}

// Low and high are both 0, which would leave no height to scale by. The upper end is set to 1
// instead, so each point comes out as 0 rather than NaN.
TEST(TraceData, StandingStillKeepsARangeToDrawIn) {
    Telemetry telemetry;
    for (double t = 0; t <= 20; ++t) telemetry.gps.push_back({t, 46, 14.5, 300, 0.0, std::nullopt, std::nullopt});
    const TelemetrySeries series(telemetry, 20);
    const auto trace = TraceData::make(TraceChannel::speed, series, RideExtras(), {0, 20}, 10);
    ASSERT_TRUE(trace);
    EXPECT_EQ(trace->low, 0);
    EXPECT_EQ(trace->high, 0);
    EXPECT_EQ(trace->yMin, 0);
    EXPECT_EQ(trace->yMax, 1);
    for (const auto& point : trace->points) EXPECT_EQ(point->y, 0);
}

TEST(TraceData, GapsBreakTheCurveAndTooFewValuesOrIntervalsMakeNone) {
    const RideExtras gappy = withLane(DataLaneKind::lean, {5, kGap, 7, kGap, 9});
    const auto trace = TraceData::make(TraceChannel::lean, noGPS(), gappy, {0, 4}, 4);
    ASSERT_TRUE(trace);
    EXPECT_FALSE(trace->points[1]);
    // The gaps keep their places: the fifth sample is still at the right edge, so the curve
    // doesn't close up over them.
    EXPECT_DOUBLE_EQ(trace->points[4]->x, 1);

    // A single value can't make a curve, so there is no trace at all, not one with a lone point.
    const RideExtras lonely = withLane(DataLaneKind::lean, {5, kGap, kGap, kGap, kGap});
    EXPECT_FALSE(TraceData::make(TraceChannel::lean, noGPS(), lonely, {0, 4}, 4));
    EXPECT_FALSE(TraceData::make(TraceChannel::speed, noGPS(), gappy, {0, 4}, 4));  // no GPS at all
    // Zero or negative intervals would divide by zero at every instant.
    for (const int samples : {0, -1}) {
        EXPECT_FALSE(TraceData::make(TraceChannel::lean, noGPS(), gappy, {0, 4}, samples)) << samples;
    }
    // Windows of no length, running backwards or starting at NaN are refused. NaN fails every
    // ordering comparison, so a check for "to ≤ from" alone would let it pass.
    for (const auto& [from, to] : {std::pair{4.0, 4.0}, {4.0, 0.0}, {kNaN, 4.0}}) {
        EXPECT_FALSE(TraceData::make(TraceChannel::lean, noGPS(), gappy, {from, to}, 4)) << from << " … " << to;
    }
}

TEST(TraceData, AvailableByTheRidesData) {
    Telemetry telemetry;
    for (double t = 0; t <= 5; ++t) {
        // Moves 5 m north each second, so the positions agree with the reported 5 m/s.
        telemetry.gps.push_back({t, 46 + 5 * t / kMetresPerDegree, 14.5, 300, 5.0, std::nullopt, std::nullopt});
    }
    const TelemetrySeries series(telemetry, 5);
    const RideExtras heart = withHeartRate({120, 121});
    const RideExtras lean = withLane(DataLaneKind::lean, {1, 2});
    const RideExtras none;
    RideExtras engine;
    // Holds no frames: for this channel, having an engine reading is enough to count as available.
    engine.engine = std::make_shared<const EngineAnalysis>();
    struct Case {
        TraceChannel channel;
        // Series and extras are references to the objects above, which stay alive for the whole
        // test.
        const TelemetrySeries& series;
        const RideExtras& extras;
        bool available;
    };
    const Case cases[] = {
        {TraceChannel::speed, series, none, true},       {TraceChannel::speed, noGPS(), heart, false},
        {TraceChannel::heartRate, noGPS(), heart, true}, {TraceChannel::power, noGPS(), heart, false},
        {TraceChannel::cadence, noGPS(), heart, false},  {TraceChannel::lean, noGPS(), lean, true},
        {TraceChannel::gForce, noGPS(), lean, false},    {TraceChannel::rpm, noGPS(), engine, true},
        {TraceChannel::rpm, noGPS(), lean, false},
    };
    for (const Case& c : cases) {
        // Having an activity isn't enough: with heart rate alone, power and cadence are not
        // available. In the same way a lean lane says nothing about g-force.
        EXPECT_EQ(TraceData::available(c.channel, c.series, c.extras), c.available) << base::storedText(c.channel);
    }
    EXPECT_EQ(TraceData::value(TraceChannel::speed, series, none, 2), 5);
    // Between two readings the value is interpolated: halfway from 120 to 121 gives 120.5.
    EXPECT_EQ(TraceData::value(TraceChannel::heartRate, series, heart, 0.5), 120.5);
}

// Speeds come in metres per second: 10 is 36 km/h, or 22.37 mph shown as 22. Halves go up, as
// 249.5 to 250. Lean loses its sign. Engine speed goes to the nearest 50: 6224 gives 6200, while
// 6225 is exactly halfway and gives 6250. The expected text is built with the grouping function
// because the separator depends on the locale.
TEST(TraceData, ValueAndUnitTextsByChannel) {
    struct Case {
        TraceChannel channel;
        double value;
        UnitSystem units;
        std::string text;
        std::string unit;
    };
    const Case cases[] = {
        {TraceChannel::speed, 10, UnitSystem::imperial, "22", "MPH"},
        {TraceChannel::speed, 10, UnitSystem::metric, "36", "KM/H"},
        {TraceChannel::power, 249.5, UnitSystem::metric, "250", "W"},
        {TraceChannel::heartRate, 151.2, UnitSystem::imperial, "151", "BPM"},
        {TraceChannel::cadence, 88.5, UnitSystem::metric, "89", "RPM"},
        {TraceChannel::lean, -32.4, UnitSystem::metric, "32\u00B0", ""},
        {TraceChannel::gForce, 1.234, UnitSystem::imperial, "1.23", "G"},
        {TraceChannel::rpm, 6224, UnitSystem::metric, base::groupedInteger(6200), "RPM"},
        {TraceChannel::rpm, 6225, UnitSystem::metric, base::groupedInteger(6250), "RPM"},
    };
    for (const Case& c : cases) {
        TraceData trace;
        // The channel alone decides text and unit, so the trace needs no samples.
        trace.channel = c.channel;
        EXPECT_EQ(trace.format(c.value, c.units), c.text) << base::storedText(c.channel) << " " << c.value;
        EXPECT_EQ(trace.unit(c.units), c.unit);
    }
}

TEST(GroupedNumber, RoundsHalfAwayFromZeroThenGroupsByTheLocale) {
    EXPECT_EQ(grouped(1249.5), base::groupedInteger(1250));
    EXPECT_EQ(grouped(1250.5), base::groupedInteger(1251));  // not to even
    // Rounds to zero and must not keep the minus sign as "-0".
    EXPECT_EQ(grouped(-0.4), "0");
    // Away from zero also holds below it: −2.5 goes to −3, where adding a half and rounding down
    // would give −2.
    EXPECT_EQ(grouped(-2.5), "-3");
}

}  // namespace
}  // namespace quarrow
