/*
 * Checks how a list of timed samples becomes an Activity and what can then be asked of it. The
 * helpers make samples at offsets from one fixed date, built() passes them to Activity::build, and
 * channel() reads back one column of values, in which NaN marks a sample without a reading. The
 * build tests cover sorting, merging and dropping of samples and laps. The derived tests cover
 * distance, speed and grade worked out from other channels, the last against a slow reference
 * scan. The query tests look up values by seconds since the activity's start.
 */
#include "QuarrowKit/Activity/Activity.h"

#include "QuarrowKit/Activity/ActivityAlignment.h"
#include "Support/StoredEnumTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace quarrow::testing {

using ActivityEnums = ::testing::Types<StoredCases<ActivityMetric, ActivityMetric::grade>,
                                       StoredCases<ActivityAlignment::Method, ActivityAlignment::Method::manual>>;
INSTANTIATE_TYPED_TEST_SUITE_P(Activity, StoredEnumTable, ActivityEnums);

}  // namespace quarrow::testing

namespace quarrow {
namespace {

// NaN never compares equal, even to itself, so a missing value has to be checked with std::isnan
// and not with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Sample dates are offsets from this instant. Activity times count from the first kept sample, so
// they equal the offsets only when a sample at offset 0 is kept.
const base::Date kT0{1700000000};

// Leaves the coordinates alone, so the sample has no position unless the caller sets one. Offsets
// may be fractional or negative, which the merging and stray-date tests rely on.
Activity::Sample sampleAt(double seconds, std::initializer_list<std::pair<ActivityMetric, double>> values = {}) {
    Activity::Sample sample(kT0 + seconds);
    for (const auto& [metric, value] : values) sample.set(metric, value);
    return sample;
}

Activity::Sample fixAt(double seconds, double lat, double lon) {
    auto sample = sampleAt(seconds);
    sample.lat = lat;
    sample.lon = lon;
    return sample;
}

// Uses EXPECT because ASSERT needs a function returning void. When build gives nothing, the
// failure is recorded and an empty activity is returned, so the optional is not dereferenced while
// empty.
Activity built(std::vector<Activity::Sample> samples, std::vector<base::Date> laps = {}) {
    auto activity = Activity::build("ride", std::move(samples), laps, std::nullopt, std::nullopt);
    EXPECT_TRUE(activity.has_value());
    return activity ? *activity : Activity("none", kT0);
}

// Returns a reference into the activity, which must outlive it. An absent channel gives the shared
// empty vector, static so that the reference stays valid, and a caller that indexes the result
// needs the channel to be present.
const std::vector<double>& channel(const Activity& activity, ActivityMetric metric) {
    static const std::vector<double> kNone;
    const auto found = activity.channels.find(metric);
    return found == activity.channels.end() ? kNone : found->second;
}

// The inputs lie at 10, 10, 0, 10.0005 and 10.002 s and must leave three samples. Merging goes
// metric by metric: at 10 s the heart rate 125 of b replaces 120, the power 200 of a survives
// because b has none, and d adds cadence 80 from 0.5 ms later. The sample at 10.002 s is 2 ms away
// and stays separate.
TEST(ActivityBuild, SortsSamplesAndMergesThoseLessThanAMillisecondApart) {
    auto a = fixAt(10, 45.0, 7.0);
    a.set(ActivityMetric::heartRate, 120);
    a.set(ActivityMetric::power, 200);
    auto b = sampleAt(10, {{ActivityMetric::heartRate, 125}});  // same date, later in input: wins, keeps position
    auto c = sampleAt(0, {{ActivityMetric::heartRate, 100}});
    auto d = sampleAt(10.0005, {{ActivityMetric::cadence, 80}});  // merged into the sample at 10 s
    auto e = sampleAt(10.002, {{ActivityMetric::cadence, 82}});   // kept
    const auto activity = built({a, b, c, d, e});

    EXPECT_EQ(activity.start, kT0);
    ASSERT_EQ(activity.times.size(), 3u);
    EXPECT_EQ(activity.times[0], 0);
    EXPECT_EQ(activity.times[1], 10);
    EXPECT_EQ(channel(activity, ActivityMetric::heartRate)[1], 125);
    EXPECT_EQ(channel(activity, ActivityMetric::power)[1], 200);
    EXPECT_EQ(channel(activity, ActivityMetric::cadence)[1], 80);
    EXPECT_EQ(activity.lat[1], 45.0);
    EXPECT_EQ(activity.lon[1], 7.0);
    EXPECT_TRUE(std::isnan(activity.lat[0]));
    // Near 1.7e9 seconds a double moves in steps of about 2.4e-7, so adding 10.002 to kT0 and
    // subtracting the start again can't return exactly 10.002.
    EXPECT_NEAR(activity.times[2], 10.002, 1e-6);
}

// Heart rate is set but only to NaN, which counts as no data, so its channel must not exist.
// Temperature comes first in the input, yet cadence is listed first: the order belongs to the
// metrics and not to the samples.
TEST(ActivityBuild, KeepsOnlyChannelsWithDataInMetricOrder) {
    const auto activity = built({sampleAt(0, {{ActivityMetric::temperature, 21}, {ActivityMetric::heartRate, kNaN}}),
                                 sampleAt(1, {{ActivityMetric::cadence, 90}})});
    EXPECT_EQ(activity.metrics(), (std::vector{ActivityMetric::cadence, ActivityMetric::temperature}));
    EXPECT_FALSE(activity.channels.contains(ActivityMetric::heartRate));
    EXPECT_FALSE(activity.hasPosition());
    // A channel has one entry per sample so that it lines up with the times. The first sample gave
    // no cadence, so its place is filled with NaN.
    EXPECT_TRUE(std::isnan(channel(activity, ActivityMetric::cadence)[0]));
}

// The limit is strict: of the offsets 50, 1, 1.5, -5 and 0.5, the lap at exactly 1 s is dropped
// with those at -5 and 0.5, and the rest come back sorted as seconds from the start.
TEST(ActivityBuild, KeepsLapsMoreThanASecondAfterTheStartInOrder) {
    const auto activity = built({sampleAt(0), sampleAt(100)}, {kT0 + 50, kT0 + 1, kT0 + 1.5, kT0 - 5, kT0 + 0.5});
    EXPECT_EQ(activity.laps, (std::vector<double>{1.5, 50}));
}

TEST(ActivityBuild, EmptyAndSingleSampleLists) {
    // Calls build directly, since built() would record the expected empty result as a failure.
    EXPECT_FALSE(Activity::build("x", {}, {}, std::nullopt, std::nullopt).has_value());
    const auto single = built({fixAt(0, 45, 7)});
    EXPECT_EQ(single.count(), 1u);
    EXPECT_TRUE(single.channels.empty());  // nothing is derived from one sample
    EXPECT_EQ(single.duration(), 0);
    EXPECT_EQ(single.end(), kT0);
}

// A NaN date compares false with every other date, so it can't take part in a sort by date. The
// start must come from the first sample with a usable date, here the one at 5 s.
TEST(ActivityBuild, IgnoresSamplesWithoutAFiniteDate) {
    auto broken = sampleAt(0);
    broken.date = base::Date{kNaN};
    const auto activity = built({sampleAt(5), broken, sampleAt(6)});
    EXPECT_EQ(activity.count(), 2u);
    EXPECT_EQ(activity.start, kT0 + 5);
}

// One stray timestamp (a device clock reset, a corrupt record) must not make the activity span decades,
// while a long recording with long pauses stays whole.
TEST(ActivityBuild, DropsStraySamplesOutsideTheBusiestMonth) {
    std::vector<Activity::Sample> ride;
    for (int i = 0; i < 100; ++i) ride.push_back(sampleAt(i, {{ActivityMetric::heartRate, 100.0 + i}}));
    auto withStrays = ride;
    withStrays.push_back(sampleAt(-30.0 * 365 * 86400));  // a date near the FIT epoch
    withStrays.push_back(sampleAt(80.0 * 365 * 86400));   // decades ahead
    const auto activity = built(withStrays);
    EXPECT_EQ(activity.count(), 100u);
    EXPECT_EQ(activity.start, kT0);
    EXPECT_EQ(activity.duration(), 99);

    // A 20-day tour with nights off: every sample is kept.
    std::vector<Activity::Sample> tour;
    // Each day has samples from 0 to 5400 s, so the nights are gaps of 81000 s and the whole tour
    // spans 19 * 86400 + 5400 = 1647000 s, a little over 19 days. Neither the gaps nor the span
    // may cost a sample.
    for (int day = 0; day < 20; ++day) {
        for (int i = 0; i < 10; ++i) tour.push_back(sampleAt(day * 86400.0 + i * 600));
    }
    EXPECT_EQ(built(tour).count(), 200u);

    // Two recordings months apart: the one with more samples wins.
    std::vector<Activity::Sample> two;
    // The earlier group has 5 samples and the later 8, so being first must not decide. The start
    // moves to the first kept sample, 90 days after kT0.
    for (int i = 0; i < 5; ++i) two.push_back(sampleAt(i));
    for (int i = 0; i < 8; ++i) two.push_back(sampleAt(90 * 86400.0 + i));
    const auto busier = built(two);
    EXPECT_EQ(busier.count(), 8u);
    EXPECT_EQ(busier.start, kT0 + 90 * 86400.0);
    EXPECT_LE(busier.duration(), Activity::kMaxSpan);
}

TEST(ActivityDerived, DistanceFromPositionsSkipsGPSJumps) {
    // 0.0001° of latitude is about 11.1 m.
    const auto activity = built({fixAt(0, 45.0, 7.0), fixAt(1, 45.0001, 7.0),
                                 fixAt(2, 45.0001 + 150 / 111195.0, 7.0),  // a 150 m jump in one second
                                 fixAt(3, 45.0002, 7.0), sampleAt(4)});
    const auto& distance = channel(activity, ActivityMetric::distance);
    ASSERT_EQ(distance.size(), 5u);
    EXPECT_EQ(distance[0], 0);
    EXPECT_NEAR(distance[1], 11.12, 0.01);
    EXPECT_TRUE(std::isnan(distance[2]));
    EXPECT_NEAR(distance[3], 22.24, 0.01);  // measured from the fix at 1 s
    // The sample at 4 s has no fix, so its distance is missing and not carried forward. The total
    // below must therefore look past this NaN to the distance at 3 s.
    EXPECT_TRUE(std::isnan(distance[4]));
    EXPECT_NEAR(*activity.totalDistance(), 22.24, 0.01);
    // Speed comes from the distances at the ends of the ±2.5 s window: at 0 s the window ends on the
    // rejected fix; at 1 s it runs from 0 s to 3 s.
    const auto& speed = channel(activity, ActivityMetric::speed);
    EXPECT_TRUE(std::isnan(speed[0]));
    EXPECT_NEAR(speed[1], 22.24 / 3, 0.01);
}

// Each step adds the mean of the two speeds times the seconds between them: (2 + 4) / 2 * 1 = 3,
// then nothing over the 10 s gap, then (4 + 6) / 2 * 1 = 5, which makes 8. The sample at 13 s has
// no speed, so the steps into and out of it add nothing, and the distance stays at 8 instead of
// becoming NaN.
TEST(ActivityDerived, DistanceFromSpeedDoesNotGrowAcrossLongGaps) {
    const auto activity = built({sampleAt(0, {{ActivityMetric::speed, 2}}), sampleAt(1, {{ActivityMetric::speed, 4}}),
                                 sampleAt(11, {{ActivityMetric::speed, 4}}), sampleAt(12, {{ActivityMetric::speed, 6}}),
                                 sampleAt(13), sampleAt(14, {{ActivityMetric::speed, 6}})});
    EXPECT_EQ(channel(activity, ActivityMetric::distance), (std::vector<double>{0, 3, 3, 8, 8, 8}));
}

// The first activity shows that positions alone yield a speed. Once one sample brings its own
// speed, the channel is left as it came: the second sample stays NaN and is not filled from the
// positions, while distance is still derived.
TEST(ActivityDerived, AFileSpeedChannelIsKeptEvenWithPositions) {
    const auto activity = built({fixAt(0, 45.0, 7.0), fixAt(1, 45.0001, 7.0)});
    EXPECT_TRUE(activity.has(ActivityMetric::speed));
    auto withSpeed = fixAt(0, 45.0, 7.0);
    withSpeed.set(ActivityMetric::speed, 3.5);
    const auto own = built({withSpeed, fixAt(1, 45.0001, 7.0)});
    EXPECT_EQ(channel(own, ActivityMetric::speed)[0], 3.5);
    EXPECT_TRUE(std::isnan(channel(own, ActivityMetric::speed)[1]));
    EXPECT_TRUE(own.has(ActivityMetric::distance));
}

TEST(ActivityDerived, SpeedIsTheMeanOverFiveSecondsAroundEachSample) {
    std::vector<Activity::Sample> samples;
    // Distance is the square of the time, so each window gives a different mean. At 5 s the window
    // of 2.5 s each side holds samples 3 to 7, giving (49 - 9) / 4 = 10.
    for (int i = 0; i <= 10; ++i) samples.push_back(sampleAt(i, {{ActivityMetric::distance, i * i * 1.0}}));
    const auto activity = built(samples);
    const auto& speed = channel(activity, ActivityMetric::speed);
    EXPECT_DOUBLE_EQ(speed[5], (49.0 - 9.0) / 4);  // samples 3 … 7
    EXPECT_DOUBLE_EQ(speed[0], 4.0 / 2);           // clipped window 0 … 2
    // Samples exactly 2.5 s away are inside the window.
    const auto edges =
        built({sampleAt(0, {{ActivityMetric::distance, 0}}), sampleAt(2.5, {{ActivityMetric::distance, 10}}),
               sampleAt(5, {{ActivityMetric::distance, 30}})});
    // The outer samples sit exactly on the window's edges. Counting both gives (30 - 0) / 5 = 6;
    // leaving either out would give another speed.
    EXPECT_DOUBLE_EQ(channel(edges, ActivityMetric::speed)[1], 6);
    // A falling distance gives 0, not a negative speed.
    const auto back =
        built({sampleAt(0, {{ActivityMetric::distance, 10}}), sampleAt(1, {{ActivityMetric::distance, 5}})});
    EXPECT_EQ(channel(back, ActivityMetric::speed)[0], 0);
}

// One sample per second on an even slope. The rise is a fraction of the distance, so 0.05 means a
// grade of 5 percent.
std::vector<Activity::Sample> ramp(int count, double metresPerSample, double rise) {
    std::vector<Activity::Sample> samples;
    for (int i = 0; i < count; ++i) {
        samples.push_back(sampleAt(i, {{ActivityMetric::distance, i * metresPerSample},
                                       {ActivityMetric::altitude, i * metresPerSample * rise}}));
    }
    return samples;
}

// At 4 m per sample, sample 30 is at 120 m and its window reaches samples 25 to 35: 2 m of climb
// over 40 m gives 5 percent. It lies far enough from both ends that averaging altitudes over five
// neighbours each side leaves an even slope unchanged. The slopes of 60 percent check the clamp in
// both directions.
TEST(ActivityDerived, GradeOverTwentyMetresEachSideClampedToForty) {
    const auto gentle = built(ramp(60, 4, 0.05));
    EXPECT_NEAR(channel(gentle, ActivityMetric::grade)[30], 5, 1e-9);
    const auto steep = built(ramp(60, 4, 0.6));
    EXPECT_EQ(channel(steep, ActivityMetric::grade)[30], 40);
    const auto descent = built(ramp(60, 4, -0.6));
    EXPECT_EQ(channel(descent, ActivityMetric::grade)[30], -40);
}

TEST(ActivityDerived, NoGradeWhileStandingStill) {
    // 500 samples within 5 m: the span never passes 8 m.
    std::vector<Activity::Sample> samples;
    for (int i = 0; i < 500; ++i) {
        // The altitude rises 1 m per sample, so any grade worked out over these tiny distances
        // would be huge. With no grade for any sample, the channel itself must be absent and not
        // merely full of NaN.
        samples.push_back(sampleAt(i, {{ActivityMetric::distance, i * 0.01}, {ActivityMetric::altitude, 100.0 + i}}));
    }
    const auto activity = built(samples);
    EXPECT_FALSE(activity.has(ActivityMetric::grade));
    EXPECT_FALSE(activity.channels.contains(ActivityMetric::grade));
}

// The gradient windows as written: step outward while the neighbour is finite and within 20 m of D.
std::vector<double> literalGrade(const std::vector<double>& altitude, const std::vector<double>& distance) {
    // Signed indices are needed because j - 5 below goes negative near the start; an unsigned
    // value would wrap to a huge one.
    const auto n = static_cast<std::ptrdiff_t>(distance.size());
    std::vector<double> smoothed(distance.size(), kNaN);
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        // A sample without an altitude gets no smoothed value, even when its neighbours have one.
        // It also means that count is at least 1 at the division, since the sample counts itself.
        if (!std::isfinite(altitude[j])) continue;
        double sum = 0;
        int count = 0;
        // The average covers five samples each side by index, not by time or distance, and is cut
        // at the ends: for j = 2 it takes samples 0 to 7.
        for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(0, j - 5); k <= std::min(n - 1, j + 5); ++k) {
            if (std::isfinite(altitude[k])) sum += altitude[k], ++count;
        }
        smoothed[j] = sum / count;
    }
    std::vector<double> grade(distance.size(), kNaN);
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        const double d = distance[j];
        if (!std::isfinite(d) || !std::isfinite(smoothed[j])) continue;
        // The limit is one-sided. With d = 100, an earlier neighbour at 130 gives -30 and is still
        // stepped over, so distances that jump back don't end the scan, but a missing distance
        // does.
        std::ptrdiff_t a = j;
        while (a > 0 && std::isfinite(distance[a - 1]) && d - distance[a - 1] <= 20) --a;
        std::ptrdiff_t i = j;
        while (i < n - 1 && std::isfinite(distance[i + 1]) && distance[i + 1] - d <= 20) ++i;
        const double span = distance[i] - distance[a];
        // With distances that run backwards the span can be zero or negative. Requiring more than
        // 8 m rules those out together with short spans, so the division below is by a positive
        // number.
        if (span > 8 && std::isfinite(smoothed[a]) && std::isfinite(smoothed[i])) {
            grade[j] = std::clamp((smoothed[i] - smoothed[a]) / span * 100, -40.0, 40.0);
        }
    }
    return grade;
}

// The gradient's windows are found without scanning every neighbour; on distances that jump back and
// forth, have gaps and repeat, the result must still be exactly that of the plain outward scan.
TEST(ActivityDerived, GradeWindowsMatchThePlainScanOnRoughData) {
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(-6, 14);
    std::uniform_int_distribution<int> roll(0, 19);
    for (int round = 0; round < 20; ++round) {
        std::vector<Activity::Sample> samples;
        double d = 0;
        for (int i = 0; i < 400; ++i) {
            const int r = roll(random);
            // Rolls 0 to 2 repeat the distance, 4 blanks it and 5 blanks the altitude. Steps run
            // from -6 to 14 m, so the distance drifts forward but often turns back. Rounding to
            // quarter metres keeps the values exact in binary, so that differences can land
            // exactly on the 20 m limit.
            d += r < 3 ? 0 : step(random);
            samples.push_back(sampleAt(i, {{ActivityMetric::distance, r == 4 ? kNaN : std::round(d * 4) / 4},
                                           {ActivityMetric::altitude, r == 5 ? kNaN : 100 + std::sin(i / 9.0) * 30}}));
        }
        const auto activity = built(samples);
        const auto expected =
            literalGrade(channel(activity, ActivityMetric::altitude), channel(activity, ActivityMetric::distance));
        const auto& grade = channel(activity, ActivityMetric::grade);
        ASSERT_EQ(grade.size(), expected.size());
        for (size_t j = 0; j < grade.size(); ++j) {
            if (std::isnan(expected[j])) {
                EXPECT_TRUE(std::isnan(grade[j])) << "round " << round << " sample " << j;
            } else {
                // The comparison is exact, so the reference has to do its sums in an order that
                // rounds the same way. Reordering the arithmetic on either side can change the
                // last bit and fail here.
                EXPECT_EQ(grade[j], expected[j]) << "round " << round << " sample " << j;
            }
        }
    }
}

// Between two values no further apart than maxGap the result is interpolated: at 0.5 s it is 100 +
// 100 * 0.5 / 2 = 125, and at 8 s with a maxGap of 12 it is 200 + 100 * 6 / 12 = 250. Otherwise a
// value within 1.5 s is held. Exactly 1.5 s still counts between samples, but not after the last
// one, and nothing is held before the first.
TEST(ActivityQueries, ValueAtATime) {
    const auto activity = built(
        {sampleAt(0, {{ActivityMetric::power, 100}}), sampleAt(2, {{ActivityMetric::power, 200}}),
         sampleAt(14, {{ActivityMetric::power, 300}}), sampleAt(15), sampleAt(20, {{ActivityMetric::power, 400}})});
    struct Case {
        double t;
        double maxGap;
        std::optional<double> value;
    };
    const Case cases[] = {
        {-0.1, 10, std::nullopt},  // before the first sample
        {0, 10, 100},
        {0.5, 10, 125},
        {2, 10, 200},
        {3, 10, 200},           // 12 s gap over maxGap: the earlier value within 1.5 s
        {3.5, 10, 200},         // exactly 1.5 s holds
        {8, 10, std::nullopt},  // mid-gap: neither neighbour within 1.5 s
        {12.5, 10, 300},        // the later value within 1.5 s
        {8, 12, 250},           // a larger maxGap interpolates across
        {14.5, 10, 300},        // next sample has no value: hold
        {16, 10, std::nullopt},
        {18.5, 10, 400},
        {20, 10, 400},
        {21.4, 10, 400},  // after the last sample, for less than 1.5 s
        {21.5, 10, std::nullopt},
        {kNaN, 10, std::nullopt},
    };
    for (const auto& [t, maxGap, value] : cases) {
        EXPECT_EQ(activity.value(ActivityMetric::power, t, maxGap), value) << "t = " << t << ", maxGap " << maxGap;
    }
    EXPECT_EQ(activity.value(ActivityMetric::heartRate, 1, 10), std::nullopt);
}

// Latitude and longitude are looked up separately, and a position needs both. At 5 s the
// longitude's neighbours lie 4 s before and 5 s after, so there is no position, whatever the
// latitude gives.
TEST(ActivityQueries, PositionNeedsBothCoordinates) {
    auto halfFix = sampleAt(2);
    halfFix.lat = 45.002;
    const auto activity = built({fixAt(0, 45.0, 7.0), fixAt(1, 45.001, 7.001), halfFix, fixAt(10, 45.1, 7.1)});
    const auto mid = activity.position(0.5, 5);
    ASSERT_TRUE(mid.has_value());
    EXPECT_NEAR(mid->lat, 45.0005, 1e-12);
    EXPECT_NEAR(mid->lon, 7.0005, 1e-12);
    // Between 1 s and 2 s the longitude has no later neighbour but holds for 1.5 s; latitude interpolates.
    const auto held = activity.position(1.5, 5);
    ASSERT_TRUE(held.has_value());
    EXPECT_NEAR(held->lat, 45.0015, 1e-12);
    EXPECT_EQ(held->lon, 7.001);
    EXPECT_EQ(activity.position(5, 5), std::nullopt);  // longitude: nothing within 1.5 s
    EXPECT_EQ(activity.position(11.4, 5), (Activity::Position{45.1, 7.1}));
    EXPECT_EQ(activity.position(11.5, 5), std::nullopt);
}

TEST(ActivityQueries, Summaries) {
    const auto activity =
        built({sampleAt(0, {{ActivityMetric::distance, 0}}), sampleAt(1, {{ActivityMetric::distance, 5}}),
               sampleAt(3, {{ActivityMetric::distance, kNaN}, {ActivityMetric::heartRate, 90}})});
    EXPECT_EQ(activity.count(), 3u);
    EXPECT_EQ(activity.duration(), 3);
    EXPECT_EQ(activity.end(), kT0 + 3);
    EXPECT_EQ(activity.totalDistance(), 5);
    // The index is that of the last sample at or before the time. Before the start there is none,
    // 2.9 s still belongs to the sample at 1 s, and times past the end give the last sample.
    EXPECT_EQ(activity.index(-1), std::nullopt);
    EXPECT_EQ(activity.index(0), 0u);
    EXPECT_EQ(activity.index(2.9), 1u);
    EXPECT_EQ(activity.index(99), 2u);
    EXPECT_EQ(Activity("empty", kT0).totalDistance(), std::nullopt);
    EXPECT_EQ(Activity("empty", kT0).index(0), std::nullopt);

    // Only the start moves. Times count from the start, so the same query gives the same answer:
    // 0.5 s is halfway from 0 to 5 m, hence 2.5.
    const auto later = activity.shifted(30);
    EXPECT_EQ(later.start, kT0 + 30);
    EXPECT_EQ(later.times, activity.times);
    EXPECT_EQ(later.value(ActivityMetric::distance, 0.5, 10), 2.5);
}

// A metric has three separate texts, as heart rate shows with "heartRate" stored and "HR" as its
// short name. The stored text is the one that is turned back into a metric.
TEST(ActivityMetric, NamesAndOrder) {
    EXPECT_EQ(base::storedText(ActivityMetric::heartRate), "heartRate");
    EXPECT_EQ(base::title(ActivityMetric::altitude), "Elevation");
    EXPECT_EQ(base::title(ActivityMetric::grade), "Gradient");
    EXPECT_EQ(shortName(ActivityMetric::altitude), "elevation");
    EXPECT_EQ(shortName(ActivityMetric::heartRate), "HR");
    EXPECT_EQ(shortName(ActivityMetric::temperature), "temperature");
    EXPECT_EQ(base::fromStoredText<ActivityMetric>("power"), ActivityMetric::power);
}

}  // namespace
}  // namespace quarrow
