/*
 * Checks how lanes are built from three sources: camera sensor streams, a recorded activity and an
 * engine analysis. Sensor rows are averaged into steps of a tenth of a second, then, depending on
 * the kind, have short gaps filled and are smoothed or filtered. Activity channels are read at the
 * ride's offset and converted to the chosen units, while engine results are mapped sample by
 * sample. The small signal steps are tested first, because the expected values of the later lanes
 * follow from them.
 */
#include "QuarrowKit/Telemetry/DataLanes.h"

#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Telemetry/SensorData.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace quarrow {
namespace {

// NaN is unequal even to itself, so series with gaps go through expectSeries rather than a plain
// comparison of vectors.
constexpr float kGap = std::numeric_limits<float>::quiet_NaN();

// Gaps compare equal to gaps, values to within single-precision rounding.
void expectSeries(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 1e-5F) {
    // The loop indexes both series by the same position, so a difference in length has to end the
    // helper here.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(actual[i])) << "sample " << i << " is " << actual[i];
        } else if (std::isinf(expected[i])) {
            // The difference of two equal infinities is NaN, which would fail a tolerance check,
            // so infinities are compared exactly.
            EXPECT_EQ(actual[i], expected[i]) << "sample " << i;
        } else {
            EXPECT_NEAR(actual[i], expected[i], tolerance) << "sample " << i;
        }
    }
}

// The number of columns matters to the tests even without rows: some kinds refuse a stream that is
// too narrow.
SensorStream sensorStream(std::string key, size_t width) {
    SensorStream stream;
    stream.key = std::move(key);
    for (size_t i = 0; i < width; ++i) stream.columns.push_back(std::to_string(i + 1));
    return stream;
}

// A stream of `seconds` with `perSecond` rows, each half-way into its own interval, whose cells `row` gives
// for each row time.
template <class Row>
SensorStream sampled(std::string key, size_t width, double seconds, int perSecond, Row row) {
    // At 10 rows per second the times are 0.05, 0.15 and so on. Staying half-way keeps rows off
    // the borders between steps, where rounding could move them into a neighbouring one.
    SensorStream stream = sensorStream(std::move(key), width);
    const int rows = static_cast<int>(seconds * perSecond);
    for (int i = 0; i < rows; ++i) {
        const double t = (i + 0.5) / perSecond;
        stream.append(t, row(t));
    }
    return stream;
}

SensorData sensors(double duration, std::vector<SensorStream> streams) {
    return {std::nullopt, std::move(streams), duration};
}

std::string grouped(double value) { return base::groupedInteger(value); }

// Rates are 10 steps per second, and a started step counts: 12.34 s make 123.4 steps, hence 124.
// Zero, negative and NaN durations still give one step, so a lane has at least one sample.
TEST(DataLanes, SignalSteps) {
    EXPECT_EQ(DataLanes::steps(12.34), 124u);
    EXPECT_EQ(DataLanes::steps(0), 1u);
    EXPECT_EQ(DataLanes::steps(-5), 1u);
    EXPECT_EQ(DataLanes::steps(std::nan("")), 1u);

    // A run of five gaps after a value is filled; of six, the last stays; a run at the start stays.
    expectSeries(DataLanes::fillGaps({kGap, 1, kGap, kGap, kGap, kGap, kGap, 2}, 5), {kGap, 1, 1, 1, 1, 1, 1, 2});
    expectSeries(DataLanes::fillGaps({3, kGap, kGap, kGap, kGap, kGap, kGap, 4}, 5), {3, 3, 3, 3, 3, 3, kGap, 4});
    // An infinity is not a gap to this step and passes through unchanged.
    expectSeries(DataLanes::fillGaps({1, std::numeric_limits<float>::infinity(), 2}, 0),
                 {1, std::numeric_limits<float>::infinity(), 2}, 0);

    // With a radius of 1 the window shrinks at the ends and skips gaps: 1.5 is the mean of 1 and
    // 2, 3 that of 1, 2 and 6, and 4 that of 2 and 6. The gap itself is not filled, and 10 is left
    // with nothing but itself.
    expectSeries(DataLanes::smooth({1, 2, 6, kGap, 10}, 1), {1.5F, 3, 4, kGap, 10});
    expectSeries(DataLanes::smooth({1, 2, 6}, 0), {1, 2, 6});
    expectSeries(DataLanes::smooth({5}, 3), {5});
    // Unlike in gap filling, an infinity counts as a gap here, so it cannot spoil the averages
    // beside it.
    expectSeries(DataLanes::smooth({1, std::numeric_limits<float>::infinity(), 3}, 1), {1, kGap, 3});

    // The most frequent value in the window; in a tie the sample keeps its own.
    expectSeries(DataLanes::modeFilter({1, 1, 2, 1, 1, kGap, 3, 3}, 2), {1, 1, 1, 1, 1, kGap, 3, 3});
    // The first window holds 1 and 2 once each, so the 1 stays; the fourth holds 2, 1 and 3,
    // another tie.
    expectSeries(DataLanes::modeFilter({1, 2, 2, 1, 3}, 1), {1, 2, 2, 1, 3});
    expectSeries(DataLanes::modeFilter({4, 5}, 0), {4, 5});

    EXPECT_EQ(DataLanes::percentile({}, 0.5), std::nullopt);
    const std::vector<float> values = {4, 1, 3, 2};
    EXPECT_EQ(DataLanes::percentile(values, 0.5), 3);  // index 1.5 rounds away from zero
    EXPECT_EQ(DataLanes::percentile(values, 0), 1);
    EXPECT_EQ(DataLanes::percentile(values, 1), 4);
    // Fractions outside 0 to 1 are held to the smallest and largest value.
    EXPECT_EQ(DataLanes::percentile(values, 7), 4);
    EXPECT_EQ(DataLanes::percentile(values, -1), 1);
    // Finding a percentile needs the values in order, but the caller's series must keep its own
    // order, since positions in it mean time.
    EXPECT_EQ(values, (std::vector<float>{4, 1, 3, 2}));
    // Sorted, the series is 1, 2, 3 and two gaps. The gaps still count towards the position, so
    // the middle is index 2, the 3, not the median of the readings alone.
    EXPECT_EQ(DataLanes::percentile({kGap, 2, kGap, 1, 3}, 0.5), 3);  // gaps sort last
}

TEST(DataLanes, BinsAverageTheRowsOfEachStep) {
    SensorStream stream = sensorStream("AALP", 2);
    // At 10 steps per second this is position -0.5, which truncation would turn into step 0; such
    // rows have to be dropped before that.
    stream.append(-0.05, std::vector<double>{100, 100});  // before the lane
    stream.append(0.0, std::vector<double>{-20, -10});
    stream.append(0.05, std::vector<double>{-30, -12});
    stream.append(0.1, std::vector<double>{-127, -11});
    // This row has a single cell, so it counts for column 0 but not for column 1.
    stream.append(0.15, std::vector<double>{-126.9});
    stream.append(0.3, std::vector<double>{kGap, 1});
    stream.append(0.4, std::vector<double>{100, 100});  // past the lane

    // Step 0 averages -20 and -30, step 1 averages -127 and -126.9. Step 2 has no row, and in step
    // 3 the cell itself is a gap.
    expectSeries(DataLanes::bin(stream, 0, 4), {-25, -126.95F, kGap, kGap});
    // The function turns a raw cell into a reading or into none. Dropping -127 leaves -126.9 as
    // the sole value of step 1.
    const auto level = [](float v) { return v <= -127 ? std::nullopt : std::optional(v); };
    expectSeries(DataLanes::bin(stream, 0, 4, level), {-25, -126.9F, kGap, kGap});
    expectSeries(DataLanes::bin(stream, 1, 4), {-11, -11, kGap, 1});

    // Only rows that hold every requested column count, their values taken as they are.
    const auto vectors = DataLanes::binVectors(stream, {1, 0}, 4);
    expectSeries(vectors[0], {-11, -11, kGap, 1});
    expectSeries(vectors[1], {-25, -127, kGap, kGap});
}

TEST(DataLanes, LeanFromGravity) {
    // Level for six seconds, then leaning 18° to the right for four.
    const auto gravity = [](double sign) {
        return sampled("GRAV", 3, 10, 30, [sign](double t) {
            // The level stretch makes up six of the ten seconds and sets the zero. Measured
            // against the plain mean of 7.2°, the readings checked below would be -7.2 and 10.8
            // instead of 0 and 18.
            const double roll = (t < 6 ? 0 : 18) * std::numbers::pi / 180;
            return std::vector<double>{std::sin(roll), sign * std::cos(roll), 0};
        });
    };
    const auto lean = DataLanes::make(DataLaneKind::lean, sensors(10, {gravity(1)}));
    ASSERT_TRUE(lean);
    EXPECT_EQ(lean->count(), 100u);
    EXPECT_EQ(lean->rate, 10);
    EXPECT_NEAR(lean->values[30], 0, 1e-4);
    EXPECT_NEAR(lean->values[80], 18, 1e-4);
    // The scale is symmetric about zero and reaches past the 18° lean to 20. A ride without lean
    // still gets 15 to each side, and a lane without readings 30, as checked further down.
    EXPECT_EQ(lean->range, (ClosedRange{-20, 20}));
    EXPECT_EQ(lean->baseline, 0);
    EXPECT_EQ(lean->text(8), "18° right");
    EXPECT_EQ(lean->summary(), "0° left … 18° right");

    // Mounted upside down, both the first and the second axis read the other way: the lean keeps its sign.
    auto upsideDown = gravity(-1);
    // The cells of all rows lie in one flat list, three to a row here, so steps of three reach the
    // first column of each row.
    for (size_t i = 0; i < upsideDown.values.size(); i += 3) upsideDown.values[i] = -upsideDown.values[i];
    expectSeries(DataLanes::make(DataLaneKind::lean, sensors(10, {upsideDown}))->values, lean->values, 1e-4F);
    // With just the second axis reversed the lean comes out mirrored, so negating it has to give
    // the first series back.
    auto flipped = DataLanes::make(DataLaneKind::lean, sensors(10, {gravity(-1)}))->values;
    for (float& value : flipped) value = -value;
    expectSeries(flipped, lean->values, 1e-4F);

    // The ride's average is zero: a camera mounted crooked reads level.
    const auto crooked = sampled("GRAV", 3, 2, 30, [](double) { return std::vector<double>{0.5, 0.8, 0.2}; });
    const auto zeroed = DataLanes::make(DataLaneKind::lean, sensors(2, {crooked}));
    EXPECT_NEAR(zeroed->values[5], 0, 1e-5);
    EXPECT_EQ(zeroed->range, (ClosedRange{-15, 15}));

    EXPECT_FALSE(DataLanes::make(DataLaneKind::lean, sensors(10, {})));
    // No stream, or one with too few columns, gives no lane at all. A stream of the right width
    // whose only row lies past the ride's end gives a lane made of gaps.
    EXPECT_FALSE(DataLanes::make(DataLaneKind::lean, sensors(10, {sensorStream("GRAV", 2)})));
    SensorStream late = sensorStream("GRAV", 3);
    late.append(50, std::vector<double>{0, 1, 0});
    const auto empty = DataLanes::make(DataLaneKind::lean, sensors(2, {late}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->range, (ClosedRange{-30, 30}));
    EXPECT_EQ(empty->summary(), "no data");
}

TEST(DataLanes, GForceFromTheAccelerometer) {
    // At rest, then a hard bump of 2.5 g for three tenths of a second.
    const auto accel = sampled("ACCL", 3, 5, 200, [](double t) {
        // The bump fills steps 20, 21 and 22. Averaging each step with its two neighbours leaves
        // the full 2.5 only at step 21, while step 19 gets (1 + 1 + 2.5) / 3 = 1.5. The cells are
        // in m/s², so 9.80665 makes 1 g.
        const double g = t >= 2 && t < 2.3 ? 2.5 : 1;
        return std::vector<double>{0, g * 9.80665, 0};
    });
    const auto lane = DataLanes::make(DataLaneKind::gForce, sensors(5, {accel}));
    ASSERT_TRUE(lane);
    EXPECT_NEAR(lane->values[5], 1, 1e-5);
    EXPECT_NEAR(lane->values[21], 2.5, 1e-5);
    EXPECT_NEAR(lane->values[19], 1.5, 1e-5);  // smoothed over neighbouring steps
    EXPECT_EQ(lane->range, (ClosedRange{0, 2.5}));
    EXPECT_EQ(lane->baseline, 1);
    EXPECT_EQ(lane->text(0.5), "1.00 g");
    EXPECT_EQ(lane->summary(), "peak 2.5 g");
    EXPECT_FALSE(DataLanes::make(DataLaneKind::gForce, sensors(5, {sensorStream("ACCL", 2)})));
}

TEST(DataLanes, AudioWithWindMarks) {
    const auto levels = sampled("AALP", 2, 2, 10, [](double t) {
        return std::vector<double>{t < 1 ? -40.0 : -127.0, -20};
    });
    // The second column stays at 40 while the first goes from 0.4 to 0.6 half a second in. Over
    // that change the mark goes from 0 to 0.4, and the readout gains its wind note.
    const auto wind = sampled("WNDM", 2, 2, 10, [](double t) { return std::vector<double>{t < 0.5 ? 0.4 : 0.6, 40}; });
    const auto lane = DataLanes::make(DataLaneKind::audio, sensors(2, {levels, wind}));
    ASSERT_TRUE(lane);
    EXPECT_EQ(lane->range, (ClosedRange{-60, 0}));
    EXPECT_EQ(lane->baseline, std::nullopt);
    EXPECT_FLOAT_EQ(lane->values[9], -40);
    EXPECT_FLOAT_EQ(lane->values[14], -40);  // −127 is no reading: the gap is filled for five steps
    EXPECT_TRUE(std::isnan(lane->values[15]));
    ASSERT_TRUE(lane->secondary && lane->marks);
    EXPECT_FLOAT_EQ((*lane->secondary)[15], -20);
    EXPECT_FLOAT_EQ((*lane->marks)[2], 0);
    EXPECT_FLOAT_EQ((*lane->marks)[7], 0.4F);
    EXPECT_EQ(lane->text(0.2), "-40 dB");
    EXPECT_EQ(lane->text(0.7), "-40 dB · wind 40%");
    // The peak comes from the secondary series, the second column of the level stream, not from
    // the -40 of the main values.
    EXPECT_EQ(lane->summary(), "peak -20 dB");

    const auto alone = DataLanes::make(DataLaneKind::audio, sensors(2, {sensorStream("AALP", 1)}));
    ASSERT_TRUE(alone);
    // A one-column level stream has nothing for the secondary series, and without a wind stream
    // there are no marks.
    EXPECT_FALSE(alone->secondary);
    EXPECT_FALSE(alone->marks);
}

TEST(DataLanes, SceneAndBrightness) {
    // The likeliest class of each row; a lone flicker to another class is filtered out.
    SensorStream scenes = sensorStream("SCEN", 2);
    // Column 0 holds indexes into the labels, column 1 the likelihood that goes with each.
    scenes.textColumns = {0};
    // A row may hold several entries one after another: six cells at a width of 2 are three
    // classes with their likelihoods.
    scenes.isList = true;
    scenes.labels = {"VEGE", "URBA", "SNOW"};
    for (int i = 0; i < 30; ++i) {
        const double likeliest = i < 20 ? (i == 10 ? 1 : 0) : 2;
        // Class 1 closes each row with the same 0.7 as the first entry, so the earlier entry has
        // to win a tie.
        scenes.append((i + 0.5) / 10, std::vector<double>{likeliest, 0.7, 2 - likeliest, 0.2, 1, 0.7});
    }
    const auto scene = DataLanes::make(DataLaneKind::scene, sensors(3, {scenes}));
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->labels, scenes.labels);
    EXPECT_FLOAT_EQ(scene->values[10], 0);
    EXPECT_FLOAT_EQ(scene->values[25], 2);
    EXPECT_EQ(scene->text(1.05), "Vegetation");
    EXPECT_EQ(scene->summary(), "Vegetation 67% · Snow 33%");

    // Cells run up to 255 and are scaled to fractions of it, so 255 becomes 1 and 127.5 becomes
    // 0.5; the average of the two halves is 75%.
    const auto luma = sampled("YAVG", 1, 1, 10, [](double t) { return std::vector<double>{t < 0.5 ? 255 : 127.5}; });
    const auto brightness = DataLanes::make(DataLaneKind::brightness, sensors(1, {luma}));
    ASSERT_TRUE(brightness);
    EXPECT_FLOAT_EQ(brightness->values[0], 1);
    EXPECT_FLOAT_EQ(brightness->values[9], 0.5);
    EXPECT_EQ(brightness->summary(), "average 75%");
}

TEST(DataLanes, CameraLanesOfARealFile) {
    const auto data = SensorData::read(testing::sharedFixture("camera/max-heromode.mp4"));
    const auto lanes = DataLanes::make(data);
    std::vector<DataLaneKind> kinds;
    for (const auto& [kind, lane] : lanes) {
        kinds.push_back(kind);
        // At 10 steps per second 106 samples mean a recording of more than 10.5 s and at most 10.6
        // s. The lanes share this count because they are cut to the same duration.
        EXPECT_EQ(lane.count(), 106u);
    }
    // The comparison covers the order as well, so the lanes have to be iterated in this order of
    // kinds.
    EXPECT_EQ(kinds, (std::vector<DataLaneKind>{DataLaneKind::lean, DataLaneKind::gForce, DataLaneKind::scene,
                                                DataLaneKind::brightness}));
    const auto g = lanes.at(DataLaneKind::gForce).extent(0, 10);
    ASSERT_TRUE(g);
    EXPECT_GT(g->first, 0.5);
    EXPECT_LT(g->second, 3);
    EXPECT_EQ(lanes.at(DataLaneKind::scene).labels.size(), 6u);
}

// One sample per second from 0 to 20 s. The cadence channel exists but holds nothing except NaN,
// so it must not produce a lane.
Activity rideActivity() {
    Activity activity("ride", base::Date{0});
    for (int i = 0; i <= 20; ++i) {
        activity.times.push_back(i);
        activity.channels[ActivityMetric::heartRate].push_back(120 + i);
        activity.channels[ActivityMetric::altitude].push_back(100);
        activity.channels[ActivityMetric::temperature].push_back(20);
        activity.channels[ActivityMetric::power].push_back(i < 10 ? 80 : 400);
        activity.channels[ActivityMetric::cadence].push_back(std::nan(""));
    }
    return activity;
}

TEST(DataLanes, ActivityLanesLinedUpWithTheRide) {
    const Activity activity = rideActivity();
    // The ride starts five seconds into the activity.
    const auto metric = DataLanes::make(activity, 5, 10, UnitSystem::metric);
    std::vector<DataLaneKind> kinds;
    for (const auto& [kind, lane] : metric) kinds.push_back(kind);
    EXPECT_EQ(kinds, (std::vector<DataLaneKind>{DataLaneKind::power, DataLaneKind::heartRate, DataLaneKind::elevation,
                                                DataLaneKind::temperature}));
    const DataLane& heart = metric.at(DataLaneKind::heartRate);
    EXPECT_EQ(heart.count(), 100u);
    EXPECT_FLOAT_EQ(heart.values[0], 125);
    // Lane sample 15 is 1.5 s into the ride and 6.5 s into the activity, half-way between 126 and
    // 127: values between activity samples are interpolated.
    EXPECT_FLOAT_EQ(heart.values[15], 126.5);
    EXPECT_EQ(heart.unit, "bpm");
    EXPECT_EQ(heart.range, (ClosedRange{120, 145}));
    EXPECT_EQ(heart.text(1), "126 bpm");
    // The scale leaves a tenth of headroom above the highest power: 400 W give 440.
    EXPECT_DOUBLE_EQ(metric.at(DataLaneKind::power).range.upper, 440);
    EXPECT_EQ(metric.at(DataLaneKind::elevation).unit, "m");
    // The altitude stays at 100 throughout, and the range is widened by one on both sides so that
    // it has some height.
    EXPECT_EQ(metric.at(DataLaneKind::elevation).range, (ClosedRange{99, 101}));

    const auto imperial = DataLanes::make(activity, 5, 10, UnitSystem::imperial);
    const DataLane& elevation = imperial.at(DataLaneKind::elevation);
    EXPECT_EQ(elevation.unit, "ft");
    EXPECT_FLOAT_EQ(elevation.values[3], 328.084F);
    EXPECT_EQ(elevation.summary(), "328 – 328 ft");
    EXPECT_EQ(imperial.at(DataLaneKind::temperature).unit, "°F");
    EXPECT_FLOAT_EQ(imperial.at(DataLaneKind::temperature).values[0], 68);

    // Before the activity there is nothing to chart; a low power ceiling still shows 100 W.
    const auto early = DataLanes::make(activity, -3, 5, UnitSystem::metric);
    // The ride begins three seconds before the activity, so its first samples are gaps while later
    // ones have data.
    EXPECT_TRUE(std::isnan(early.at(DataLaneKind::power).values[0]));
    EXPECT_EQ(early.at(DataLaneKind::power).range, (ClosedRange{0, 100}));
    // Here the whole ride lies after the activity's last sample at 20 s, so the lanes are left out
    // instead of being filled with gaps.
    EXPECT_TRUE(DataLanes::make(activity, 100, 5, UnitSystem::metric).empty());

    Activity slope("slope", base::Date{0});
    slope.times = {0, 10};
    slope.channels[ActivityMetric::grade] = {-2, 3};
    const DataLane gradient = DataLanes::make(slope, 0, 10, UnitSystem::metric).at(DataLaneKind::gradient);
    // The grade runs from -2 to 3, yet the scale is symmetric so that the baseline of 0 sits in
    // the middle.
    EXPECT_EQ(gradient.range, (ClosedRange{-5, 5}));
    EXPECT_EQ(gradient.baseline, 0);
    // The gradient readout writes its own percent sign, so the lane needs no unit.
    EXPECT_EQ(gradient.unit, std::nullopt);
}

EngineAnalysis reading(std::vector<std::optional<int>> gears) {
    EngineAnalysis analysis;
    analysis.rate = 10;
    analysis.profile.maxRPM = 9500;
    // The four arrays run in parallel, one entry per sample. An rpm of 0 means no reading, and -1
    // means no line or no speed.
    analysis.rpm = {0, 6200, 11250, 4000};
    analysis.source = {0, 2, 1, 1};
    // These are indexes into the lines built below, so the order of the gears argument matters;
    // index 5 points past the lists the tests use.
    analysis.line = {-1, 0, 1, 5};
    analysis.speed = {-1, -1, -1, -1};
    for (const auto& gear : gears) {
        GearLine line;
        line.gear = gear;
        analysis.lines.push_back(line);
    }
    return analysis;
}

TEST(DataLanes, EngineLanes) {
    auto analysis = reading({std::nullopt, std::nullopt});
    analysis.sounds = {{20, 70, 80, ""}, {20, 10, 80, ""}, {40, 0, 0, ""}, {10, 10, 10, ""}};
    const auto lanes = DataLanes::make(analysis);
    const DataLane& rpm = lanes.at(DataLaneKind::rpm);
    // The rpm of 0 turns into a gap instead of being charted as a standstill.
    expectSeries(rpm.values, {kGap, 6200, 11250, 4000});
    // The mark is set where the source is 2, not for source 0 or 1.
    expectSeries(*rpm.marks, {0, 1, 0, 0});
    // The reading of 11250 lies above the profile's maximum of 9500, and the scale has to cover
    // it.
    EXPECT_EQ(rpm.range, (ClosedRange{0, 12000}));
    EXPECT_EQ(rpm.unit, "rpm");
    EXPECT_EQ(rpm.text(0.1), grouped(6200) + " rpm (from gear)");

    const DataLane& gear = lanes.at(DataLaneKind::gear);
    // Without numbered gears a line's index plus one becomes the value, keeping 0 for the empty
    // label. Samples with no line or an index beyond the list are gaps.
    expectSeries(gear.values, {kGap, 1, 2, kGap});
    EXPECT_EQ(gear.labels, (std::vector<std::string>{"", "Gear 1", "Gear 2"}));
    EXPECT_EQ(gear.range, (ClosedRange{0, 2}));
    EXPECT_EQ(gear.text(0.2), "Gear 2");

    const DataLane& sounds = lanes.at(DataLaneKind::sounds);
    EXPECT_EQ(sounds.rate, 1);
    // The first entry reads as talking although its third number, 80, is higher than its second,
    // 70; with the second at 10 the same 80 reads as wind. So the classes are tried in turn, not
    // compared for the largest. Three tens reach none of them and give class 3.
    expectSeries(sounds.values, {1, 2, 0, 3});
    EXPECT_EQ(sounds.text(0), "Talking");
    // Sounds have one entry per second, so 1.5 s falls into the second one.
    EXPECT_EQ(sounds.text(1.5), "Wind");
    EXPECT_EQ(sounds.text(2), "Engine");

    // Numbered lines take their ordinals; no speed at all explains the empty gear lane.
    const auto numbered = DataLanes::make(reading({4, std::nullopt}));
    const DataLane& named = numbered.at(DataLaneKind::gear);
    // Once a line has a number, that number is the value: index 0 gives 4. The line without a
    // number becomes a gap, since a number made from its index could be mistaken for a real gear.
    expectSeries(named.values, {kGap, 4, kGap, kGap});
    EXPECT_EQ(named.labels, (std::vector<std::string>{"", "1st", "2nd", "3rd", "4th"}));
    EXPECT_EQ(named.text(0.1), "4th");
    // The unit holds the explanation even though one sample has a gear; the readout above does not
    // append it.
    EXPECT_EQ(named.unit, "needs GPS speed");
    EXPECT_FALSE(numbered.contains(DataLaneKind::sounds));

    auto lost = reading({});
    // A speed of 0 is a reading, unlike -1. One such sample is enough to change the explanation
    // from lacking speed to finding no gears.
    lost.speed = {-1, 0, -1, -1};
    const DataLane noGears = DataLanes::make(lost).at(DataLaneKind::gear);
    // Even with no lines there is one gear label after the empty one.
    EXPECT_EQ(noGears.labels, (std::vector<std::string>{"", "Gear 1"}));
    EXPECT_EQ(noGears.summary(), "no gears found");

    EXPECT_TRUE(DataLanes::make(EngineAnalysis{}).empty());
}

}  // namespace
}  // namespace quarrow
