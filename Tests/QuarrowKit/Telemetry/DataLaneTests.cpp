/*
 * Checks how a lane of evenly spaced samples is looked up by time and put into words. The rate
 * turns a time into a sample index, and the sample found there is worded according to the lane's
 * kind, with its labels, marks and unit where the kind uses them. Summaries work over the whole
 * series instead. NaN stands for a gap: it yields no value and stays out of averages and shares.
 */
#include "QuarrowKit/Telemetry/DataLane.h"

#include "Platform/Foundation/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow {
namespace {

// A gap keeps its place in the series, so the samples after it still fall at their proper times.
constexpr float kGap = std::numeric_limits<float>::quiet_NaN();

// At the default rate of 10, sample i covers the time from i/10 s up to, but not including, (i +
// 1)/10 s.
DataLane lane(DataLaneKind kind, std::vector<float> values, double rate = 10) {
    DataLane result;
    result.kind = kind;
    result.rate = rate;
    result.values = std::move(values);
    return result;
}

// Readouts group thousands as the current locale does; the grouping itself is tested with the foundation.
std::string grouped(double value) { return base::groupedInteger(value); }

TEST(DataLaneKind, StoredValuesAndFacts) {
    // The table itself: the stored-enumeration test in TelemetryTests.cpp.
    const auto cases = base::allCases<DataLaneKind>();
    EXPECT_EQ(cases.front(), DataLaneKind::lean);
    EXPECT_EQ(cases.back(), DataLaneKind::sounds);
    for (const auto kind : cases) {
        EXPECT_FALSE(help(kind).empty());
        // Having a metric and coming from the activity must agree for every kind, so a kind added
        // to one mapping has to be added to the other.
        EXPECT_EQ(fromActivity(kind), metric(kind).has_value()) << base::storedText(kind);
    }
    EXPECT_EQ(base::fromStoredText<DataLaneKind>("heartRate"), DataLaneKind::heartRate);
    // Stored names are matched with their case.
    EXPECT_EQ(base::fromStoredText<DataLaneKind>("HeartRate"), std::nullopt);

    EXPECT_EQ(base::title(DataLaneKind::gForce), "G-force");
    EXPECT_EQ(group(DataLaneKind::brightness), "Content");
    EXPECT_EQ(metric(DataLaneKind::elevation), ActivityMetric::altitude);
    EXPECT_EQ(metric(DataLaneKind::gradient), ActivityMetric::grade);
    EXPECT_TRUE(fromEngine(DataLaneKind::sounds));
    EXPECT_FALSE(fromEngine(DataLaneKind::audio));
    ASSERT_EQ(sources(DataLaneKind::audio).size(), 2u);
    EXPECT_EQ(sources(DataLaneKind::audio)[1], "WNDM");
    EXPECT_TRUE(sources(DataLaneKind::rpm).empty());
}

TEST(DataLane, IndexCoversTheLaneAndNothingElse) {
    // Five samples at 10 per second last 0.5 s. The end is exclusive: 0.5 s has no sample, while
    // 0.4 s is where the last one, index 4, begins.
    const auto speeds = lane(DataLaneKind::power, {1, 2, 3, 4, 5});
    EXPECT_DOUBLE_EQ(speeds.duration(), 0.5);
    EXPECT_EQ(speeds.index(-0.01), std::nullopt);
    EXPECT_EQ(speeds.index(0), 0u);
    EXPECT_EQ(speeds.index(speeds.duration()), std::nullopt);
    EXPECT_EQ(speeds.index(speeds.duration() - 1 / speeds.rate), 4u);
    EXPECT_EQ(speeds.index(std::nan("")), std::nullopt);
    // A time this large fits no integer index, so the bounds have to be judged on the
    // floating-point value before it is converted.
    EXPECT_EQ(speeds.index(1e300), std::nullopt);

    const auto gappy = lane(DataLaneKind::power, {1, kGap, 3});
    EXPECT_EQ(gappy.value(0.05), 1.0f);
    EXPECT_EQ(gappy.value(0.15), std::nullopt);
}

TEST(DataLane, ExtentAndPeakLookAtTheSpanOnly) {
    // Samples start at 0, 0.1, 0.2 s and so on, and the end of a span is exclusive: 0.2 to 0.4
    // stops short of the 9 at 0.4 s. A span of no length still takes the one sample at its start.
    // A span before the lane is moved onto the first sample, but one that starts past the end has
    // no extent.
    const auto values = lane(DataLaneKind::elevation, {5, 1, kGap, kGap, 9, 2});
    EXPECT_EQ(values.extent(0.1, 0.1), std::pair(1.0f, 1.0f));  // the one sample at that time
    EXPECT_EQ(values.extent(0, 0.2), std::pair(1.0f, 5.0f));
    EXPECT_EQ(values.extent(0.4, 99), std::pair(2.0f, 9.0f));  // clipped at the end
    EXPECT_EQ(values.extent(0.2, 0.4), std::nullopt);          // only gaps
    EXPECT_EQ(values.extent(-5, -1), std::pair(5.0f, 5.0f));   // raised to the first sample
    EXPECT_EQ(values.extent(7, 8), std::nullopt);

    // The series is passed in separately because it may be absent, as the optional secondary
    // series is, or shorter than the lane itself.
    EXPECT_EQ(values.peak(std::nullopt, 0, 1), std::nullopt);
    const std::vector<float> shorter = {3, 7};
    EXPECT_EQ(values.peak(shorter, 0, 1), 7.0f);  // stops at the series' end
    EXPECT_EQ(values.peak(std::vector<float>{kGap, kGap}, 0, 1), std::nullopt);
}

TEST(DataLane, LabelsOutsideTheListReadAsQuestionMarks) {
    auto gears = lane(DataLaneKind::gear, {});
    // A sample's value is an index into the labels, and entry 0 is an empty name. With three
    // labels the valid indexes are 0 to 2, so 2.9 still reads as entry 2 and 3 is already outside.
    gears.labels = {"", "1st", "2nd"};
    EXPECT_EQ(gears.label(2.9f), "2nd");
    EXPECT_EQ(gears.label(-0.5f), "");  // truncated toward zero
    EXPECT_EQ(gears.label(3), "?");
    EXPECT_EQ(gears.label(-1), "?");
    EXPECT_EQ(gears.label(1e30f), "?");
}

TEST(DataLane, ReadoutsByKind) {
    // The marks add the wind note only above 0.05: the first sample sits exactly on that limit and
    // shows none, while 0.051 shows 5%. A gap in the marks drops the note. A gap in the level
    // leaves just the dash, even with a mark of 0.9 beside it.
    auto audio = lane(DataLaneKind::audio, {-20.4f, -20.4f, -20.4f, kGap});
    audio.marks = std::vector<float>{0.05f, 0.051f, kGap, 0.9f};
    auto rpm = lane(DataLaneKind::rpm, {6200, 6200});
    // For engine speed a mark of 1 adds the note that the value was worked out from the gear.
    rpm.marks = std::vector<float>{1, 0};
    auto power = lane(DataLaneKind::power, {1234.4f});
    power.unit = "W";
    auto scene = lane(DataLaneKind::scene, {0, 1});
    // ROAD has no longer name, so the readout falls back to the code itself.
    scene.labels = {"VEGE", "ROAD"};
    auto sounds = lane(DataLaneKind::sounds, {1});
    sounds.labels = {"Engine", "Talking"};

    struct Case {
        DataLane lane;
        double at;
        std::string text;
    };
    // Rounding comes before the wording: a lean of -0.4 becomes 0 and loses its side, and -12.5
    // becomes 13 to the left because halves go away from zero. A time past the lane's end reads
    // like a gap.
    const Case cases[] = {
        {lane(DataLaneKind::lean, {-0.4f}), 0, "0°"},
        {lane(DataLaneKind::lean, {0.6f}), 0, "1° right"},
        {lane(DataLaneKind::lean, {-12.5f}), 0, "13° left"},
        {lane(DataLaneKind::lean, {kGap}), 0, "—"},
        {lane(DataLaneKind::lean, {1}), 5, "—"},
        {lane(DataLaneKind::gForce, {1.234f}), 0, "1.23 g"},
        {audio, 0, "-20 dB"},
        {audio, 0.1, "-20 dB · wind 5%"},
        {audio, 0.2, "-20 dB"},
        {audio, 0.3, "—"},
        {scene, 0, "Vegetation"},
        {scene, 0.1, "ROAD"},
        {lane(DataLaneKind::brightness, {0.425f}), 0, "43%"},
        {lane(DataLaneKind::gradient, {4.5f}), 0, "4.5 %"},
        {rpm, 0, grouped(6200) + " rpm (from gear)"},
        {rpm, 0.1, grouped(6200) + " rpm"},
        {sounds, 0, "Talking"},
        {power, 0, grouped(1234) + " W"},
        {lane(DataLaneKind::cadence, {90}), 0, "90 "},  // no unit: nothing after the space
    };
    for (const auto& [lane, at, text] : cases) {
        EXPECT_EQ(lane.text(at), text) << base::storedText(lane.kind) << " at " << at;
    }
}

TEST(DataLane, SummariesByKind) {
    // The peak is taken from the secondary series where there is one, giving -3 here; without it
    // the same levels give -12.
    auto audio = lane(DataLaneKind::audio, {-30, -12});
    audio.secondary = std::vector<float>{-3.4f, kGap};
    // The gap is left out of the count as well as the sum: (100 + 151) / 2 = 125.5, shown as 126.
    auto heart = lane(DataLaneKind::heartRate, {100, kGap, 151});
    heart.unit = "bpm";
    auto elevation = lane(DataLaneKind::elevation, {1500.4f, 1720});
    elevation.unit = "m";

    std::vector<float> rpmValues;
    // The values run from 10 to 10000 in steps of 10. The median position 499.5 rounds up to index
    // 500, which holds 5010. The top is a high percentile, not the maximum: index 995 holds 9960,
    // so the four highest samples do not set it.
    for (int k = 1; k <= 1000; ++k) rpmValues.push_back(static_cast<float>(k * 10));

    // 90 % engine, 6 % wind, 4 % talking, 0.4 % other (0 % is left out but still takes a place).
    std::vector<float> soundValues(1000, 0);
    std::fill(soundValues.begin(), soundValues.begin() + 60, 2.0f);
    std::fill(soundValues.begin() + 60, soundValues.begin() + 100, 1.0f);
    std::fill(soundValues.begin() + 100, soundValues.begin() + 104, 3.0f);
    auto sounds = lane(DataLaneKind::sounds, soundValues);
    sounds.labels = {"Engine", "Talking", "Wind", "Other"};

    // A third class below 0.5 % is left out: two classes listed.
    std::vector<float> sceneValues(1000, 0);
    // Of 1000 samples 336 are urban, 33.6 %, and 4 are snow, 0.4 %. The other 660 keep class 0,
    // which gives the 66 %.
    std::fill(sceneValues.begin(), sceneValues.begin() + 336, 1.0f);
    std::fill(sceneValues.begin() + 336, sceneValues.begin() + 340, 2.0f);
    auto scene = lane(DataLaneKind::scene, sceneValues);
    scene.labels = {"VEGE", "URBA", "SNOW"};

    // Five of the six samples are readings, so each counts 20 %. The 9 has no label and is listed
    // as a question mark. Equal shares follow the order of the values, so 2nd precedes 3rd
    // although the 3 comes first in the series.
    auto gears = lane(DataLaneKind::gear, {3, 1, 1, 2, 9, kGap});
    gears.labels = {"", "1st", "2nd", "3rd"};
    // When a gear lane holds no reading, its unit carries the explanation that the summary shows;
    // without one it says there is no data.
    auto gearsNeedingSpeed = lane(DataLaneKind::gear, {kGap});
    gearsNeedingSpeed.unit = "needs GPS speed";

    struct Case {
        DataLane lane;
        std::string summary;
    };
    const Case cases[] = {
        {lane(DataLaneKind::lean, {-31.6f, 3, 24.4f}), "32° left … 24° right"},
        {lane(DataLaneKind::gForce, {0.9f, 2.26f}), "peak 2.3 g"},
        {audio, "peak -3 dB"},
        {lane(DataLaneKind::audio, {-30, -12}), "peak -12 dB"},
        {scene, "Vegetation 66% · Urban 34%"},
        {lane(DataLaneKind::brightness, {0.2f, 0.4f}), "average 30%"},
        {heart, "avg 126 · max 151 bpm"},
        {elevation, grouped(1500) + " – " + grouped(1720) + " m"},
        {lane(DataLaneKind::gradient, {-4.6f, 12.2f}), "-5 % … 12 %"},
        {lane(DataLaneKind::rpm, rpmValues), "median " + grouped(5010) + " · top " + grouped(9960) + " rpm"},
        {gears, "1st 40% · 2nd 20% · 3rd 20% · ? 20%"},
        {sounds, "Engine 90% · Wind 6% · Talking 4%"},
        {lane(DataLaneKind::power, {kGap}), "no data"},
        {lane(DataLaneKind::gear, {}), "no data"},
        {gearsNeedingSpeed, "needs GPS speed"},
    };
    for (const auto& [lane, summary] : cases) EXPECT_EQ(lane.summary(), summary) << base::storedText(lane.kind);
}

TEST(DataLane, SceneNamesAndOrdinals) {
    EXPECT_EQ(DataLane::sceneName("VEGE"), "Vegetation");
    EXPECT_EQ(DataLane::sceneName("INDO"), "Indoor");
    EXPECT_EQ(DataLane::sceneName("CAVE"), "CAVE");
    // 11 and 111 take "th" despite ending in 1, so the last two digits matter, not just the last.
    EXPECT_EQ(DataLane::ordinal(11), "11th");
    EXPECT_EQ(DataLane::ordinal(22), "22nd");
    EXPECT_EQ(DataLane::ordinal(111), "111th");
    EXPECT_EQ(DataLane::number(-0.4), "0");  // no "-0"
    EXPECT_EQ(DataLane::number(2.5), "3");   // half away from zero, not to even
}

}  // namespace
}  // namespace quarrow
