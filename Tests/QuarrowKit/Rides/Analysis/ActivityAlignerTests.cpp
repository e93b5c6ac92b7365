/*
 * Checks how a camera clip is placed on a recorded activity: by its clock, by correlating
 * per-second series, or by a search over the whole activity. Most tests build an activity of
 * random speed, read its one-per-second reference and have designedCamera make a clip with a
 * chosen correlation at chosen offsets, so the right answer is known beforehand. speedSignal wraps
 * such a series as a camera signal, which then goes to align or search. Offsets are seconds from
 * the activity's start to the clip's start, negative when the clip starts first. NaN stands for a
 * missing value in every series here.
 */
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"

#include "Platform/Foundation/Cancellation.h"
#include "Support/StoredEnumTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <stop_token>
#include <utility>
#include <vector>

namespace quarrow::testing {

using AlignerEnums = ::testing::Types<StoredCases<ActivityAligner::MatchKind, ActivityAligner::MatchKind::shake>>;
// GoogleTest needs a type-parameterised suite instantiated in the namespace that holds the suite,
// hence this block of its own ahead of the tests.
INSTANTIATE_TYPED_TEST_SUITE_P(ActivityAligner, StoredEnumTable, AlignerEnums);

}  // namespace quarrow::testing

namespace quarrow {
namespace {

using namespace ActivityAligner;
using Method = ActivityAlignment::Method;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The zero point of the offsets: clocks are given as seconds from here, and speedSignal adds them
// back to make a date.
const base::Date kActivityStart{1714550400};  // 2024-05-01 08:00 UTC
// The refinement may settle a tenth of a second beside a designed peak, where chance lifts the score a little.
constexpr double kOneStep = 0.1 + 1e-9;

// The fixed seed makes a run repeatable, but the standard leaves the algorithm of
// normal_distribution open, so another standard library may yield other numbers. Tests should
// therefore rely on designed correlations and not on particular values from here.
std::vector<double> noise(std::size_t count, std::uint32_t seed, double mean = 10, double spread = 3) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(mean, spread);
    std::vector<double> values(count);
    for (double& v : values) v = normal(random);
    return values;
}

// An activity whose speed, once a second, is independent from one second to the next: a correlation with
// it peaks only where the camera's seconds meet the very same seconds.
Activity noiseActivity(std::size_t seconds, std::uint32_t seed) {
    Activity activity("noise", kActivityStart);
    activity.times.resize(seconds);
    // Samples sit at 0, 1, 2 and so on, so `seconds` samples span one second less: 101 of them
    // make an activity 100 s long.
    std::iota(activity.times.begin(), activity.times.end(), 0.0);
    // Without positions there is no turning to compare, which leaves speed as the channel that can
    // be matched.
    activity.lat.assign(seconds, kNaN);
    activity.lon.assign(seconds, kNaN);
    activity.channels[ActivityMetric::speed] = noise(seconds, seed);
    return activity;
}

// One wanted peak: the score is the Pearson correlation the series shall have there, and may be
// negative.
struct Target {
    double offset;  // whole seconds and a half, so that camera second j meets reference sample offset + j + 0.5
    double score;
};

// A camera series of `n` seconds that correlates exactly `score` with `reference` at each target's offset
// and by chance elsewhere: the reference windows at the targets are made orthonormal (Gram–Schmidt), the
// series is solved for in that basis, and a random remainder orthogonal to it fills the rest.
std::vector<double> designedCamera(const std::vector<double>& reference, std::size_t n,
                                   const std::vector<Target>& targets, std::uint32_t seed = 99) {
    // With the mean taken out and the length brought to 1, the dot product of two vectors is their
    // Pearson correlation; the whole construction rests on this.
    const auto centred = [](std::vector<double> v) {
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
        for (double& x : v) x -= mean;
        return v;
    };
    const auto dot = [](const std::vector<double>& a, const std::vector<double>& b) {
        return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
    };
    // The vector must not be zero, so a reference window has to vary: a constant one is all zeros
    // once centred, and the division would yield NaN.
    const auto unit = [&](std::vector<double> v) {
        const double length = std::sqrt(dot(v, v));
        for (double& x : v) x /= length;
        return v;
    };
    std::vector<std::vector<double>> basis;
    // Takes away the part of v along each basis vector found so far, then rescales. It reads the
    // basis as it stands at the call: for the first target it is empty and v is just normalised,
    // while the remainder further down is made orthogonal to every target.
    const auto orthogonalised = [&](std::vector<double> v) {
        for (const auto& e : basis) {
            const double along = dot(v, e);
            for (std::size_t j = 0; j < n; ++j) v[j] -= along * e[j];
        }
        return unit(v);
    };
    std::vector<std::vector<double>> windows;
    for (const Target& target : targets) {
        std::vector<double> window(n);
        for (std::size_t j = 0; j < n; ++j) {
            // Offset 400.5 and j = 0 give index 401, the very sample that the correlation meets at
            // time 401.0, so no interpolation blurs the designed score. at() throws if a target
            // puts part of the clip outside the reference.
            window[j] = reference.at(static_cast<std::size_t>(target.offset + static_cast<double>(j) + 0.5));
        }
        // Both forms are kept: the plain unit window is what the score is measured against, the
        // orthogonalised one is what the series is built from.
        windows.push_back(unit(centred(window)));
        basis.push_back(orthogonalised(windows.back()));
    }
    // Window i is Σ g(i, l) e(l) over l ≤ i; the series' coordinates follow by forward substitution.
    std::vector<double> coordinates;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        double rest = targets[i].score;
        // Takes off what the earlier coordinates already contribute to this window. For scores
        // 0.85 and 0.5 whose windows correlate by 0.1, the first coordinate is 0.85 and the second
        // (0.5 − 0.085) / 0.995 ≈ 0.417.
        for (std::size_t l = 0; l < i; ++l) rest -= dot(windows[i], basis[l]) * coordinates[l];
        coordinates.push_back(rest / dot(windows[i], basis[i]));
    }
    // The squared length of the designed part. It may not pass 1, the length of the whole unit
    // series, or the square root below becomes NaN; scores of 0.85 and 0.5 at nearly unrelated
    // windows use about 0.97. The check is an EXPECT because GoogleTest's ASSERT macros cannot be
    // used in a function that returns a value.
    const double used = dot(coordinates, coordinates);
    EXPECT_LE(used, 1.0) << "the targets cannot all be met";
    const auto remainder = orthogonalised(centred(noise(n, seed)));
    std::vector<double> camera(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t l = 0; l < basis.size(); ++l) camera[j] += coordinates[l] * basis[l][j];
        // The designed part and the remainder together have length 1, so the dot product with each
        // target window is the wanted score. Shifting by 8 and scaling by a positive 20 leaves a
        // correlation unchanged.
        camera[j] = 8 + 20 * (camera[j] + std::sqrt(1 - used) * remainder[j]);
    }
    return camera;
}

CameraSignal speedSignal(std::vector<double> speed, std::optional<double> clock, bool gps, bool corrected = false) {
    CameraSignal signal;
    // One value is one second of clip. The lengths are read here and in the next two lines, before
    // the vector is moved away.
    signal.duration = static_cast<double>(speed.size());
    // Turning and vibration stay empty so that a test of speed cannot be decided by another
    // series.
    signal.turns.assign(speed.size(), kNaN);
    signal.shake.assign(speed.size(), kNaN);
    signal.speed = std::move(speed);
    // Without a clock, clockStart is left as the signal was created, which is how a clip of
    // unknown time is stated.
    if (clock) signal.clockStart = kActivityStart + *clock;
    signal.clockIsGPS = gps;
    signal.clockIsCorrected = corrected;
    return signal;
}

// The rule pair by pair over every camera second, with the two-pass formula, to hold the scans' shortcut
// (only the seconds that can land inside the reference are visited) against.
std::optional<double> plainCorrelation(const std::vector<double>& c, const std::vector<double>& r, double offset) {
    std::vector<std::pair<double, double>> pairs;
    double finite = 0;
    for (std::size_t j = 0; j < c.size(); ++j) {
        if (!std::isfinite(c[j])) continue;
        // Counted before the bounds are looked at, so camera seconds outside the reference still
        // weigh in the share demanded below.
        ++finite;
        // A camera value stands for the middle of its second, hence the half. A whole offset thus
        // lands midway between two reference samples, and an offset ending in .5 lands on one.
        const double t = offset + static_cast<double>(j) + 0.5;
        const double k = std::floor(t);
        // Interpolation needs the sample on either side, so a time exactly on the last sample
        // makes no pair. The offset must be finite, since k is turned into an index after this
        // test.
        if (k < 0 || k + 1 >= static_cast<double>(r.size())) continue;
        const double r0 = r[static_cast<std::size_t>(k)];
        const double r1 = r[static_cast<std::size_t>(k) + 1];
        if (!std::isfinite(r0) || !std::isfinite(r1)) continue;
        // Linear interpolation: t = 12.25 takes three quarters of sample 12 and one quarter of
        // sample 13.
        pairs.emplace_back(c[j], r0 + (t - k) * (r1 - r0));
    }
    const auto p = static_cast<double>(pairs.size());
    // Both limits are inclusive: 20 pairs of 20 finite seconds pass and so do 30 of 100, while 29
    // of 100 fall short of the share and 19 of the count.
    if (pairs.size() < 20 || p < 0.3 * finite) return std::nullopt;
    double mx = 0, my = 0;
    for (const auto& [x, y] : pairs) {
        mx += x / p;
        my += y / p;
    }
    double sxy = 0, sxx = 0, syy = 0;
    for (const auto& [x, y] : pairs) {
        sxy += (x - mx) * (y - my);
        sxx += (x - mx) * (x - mx);
        syy += (y - my) * (y - my);
    }
    // Written as a negated comparison so that NaN is refused together with zero variance.
    if (!(sxx * syy > 0)) return std::nullopt;
    return sxy / std::sqrt(sxx * syy);
}

// The share in question is 0.3, not an exact third: the cases sit on either side of 30 pairs in
// 100 and of 20 pairs in all.
TEST(ActivityAligner, CorrelationNeedsTwentyPairsCoveringAThirdOfTheCamera) {
    struct Case {
        std::size_t pairs;   // camera seconds that meet the reference
        std::size_t finite;  // finite camera seconds of 100, spread over the clip
        bool correlates;
    };
    const Case cases[] = {{19, 100, false}, {20, 100, false}, {29, 100, false},
                          {30, 100, true},  {20, 20, true},   {100, 100, true}};
    for (const auto& [pairs, finite, correlates] : cases) {
        SCOPED_TRACE(::testing::Message() << pairs << " pairs of " << finite);
        std::vector<double> camera = noise(100, 1);
        for (std::size_t j = 0; j < camera.size(); ++j) {
            // Keeps every (100 / finite)-th second, so `finite` has to divide 100: 20 keeps
            // seconds 0, 5, 10 up to 95.
            if (j % (100 / finite) != 0) camera[j] = kNaN;
        }
        // At offset −0.5 camera second j meets reference samples j and j + 1: a reference that ends just
        // after the camera's `pairs`-th finite second makes exactly that many pairs.
        std::size_t length = 0;
        std::size_t seen = 0;
        for (std::size_t j = 0; j < camera.size() && seen < pairs; ++j) {
            // Second j needs samples j and j + 1, thus a length of j + 2; the next finite second
            // would need one sample more. For 30 pairs of 100 the last j is 29 and the reference
            // gets 31 samples.
            if (std::isfinite(camera[j])) length = j + 2, ++seen;
        }
        const std::vector<double> reference = noise(length, 2);
        const auto value = correlation(camera, reference, -0.5);
        EXPECT_EQ(value.has_value(), correlates);
        if (value) {
            EXPECT_NEAR(*value, *plainCorrelation(camera, reference, -0.5), 1e-12);
        }
    }
    // An empty camera has no pairs at all. The calls after it have enough pairs and fail for
    // another reason: a constant series on either side, then an offset that is not a number.
    EXPECT_EQ(correlation({}, noise(50, 3), 0), std::nullopt);
    EXPECT_EQ(correlation(std::vector<double>(40, 7.5), noise(50, 3), 0), std::nullopt);  // no variance
    EXPECT_EQ(correlation(noise(40, 4), std::vector<double>(50, 2), 0), std::nullopt);
    EXPECT_EQ(correlation(noise(40, 4), noise(50, 3), kNaN), std::nullopt);
}

TEST(ActivityAligner, CorrelationVisitsExactlyTheSecondsThatLandInTheReference) {
    std::mt19937 random(5);
    // The range reaches past both ends: below −120 the 120 s clip lies wholly before the
    // reference, above 300 wholly after it.
    std::uniform_real_distribution<double> offsets(-130, 330);
    std::vector<double> camera = noise(120, 6);
    std::vector<double> reference = noise(300, 7);
    // Gaps every 7 s in one series and every 11 s in the other meet differently from offset to
    // offset, so skipped pairs vary as well.
    for (std::size_t j = 0; j < camera.size(); j += 7) camera[j] = kNaN;
    for (std::size_t k = 0; k < reference.size(); k += 11) reference[k] = kNaN;
    std::size_t compared = 0;
    for (int i = 0; i < 2000; ++i) {
        // Whole, half and arbitrary offsets, where the bounds of the visited seconds are easiest to get wrong.
        const double raw = offsets(random);
        // The three kinds take turns: midway between samples, exactly on samples, and anywhere.
        const double offset = i % 3 == 0 ? std::round(raw) : i % 3 == 1 ? std::round(raw) + 0.5 : raw;
        const auto expected = plainCorrelation(camera, reference, offset);
        const auto value = correlation(camera, reference, offset);
        ASSERT_EQ(value.has_value(), expected.has_value()) << offset;
        if (value) {
            EXPECT_NEAR(*value, *expected, 1e-9) << offset;
            ++compared;
        }
    }
    // Guards against an empty success: if nearly every offset gave no correlation, the loop would
    // compare nothing and still pass.
    EXPECT_GT(compared, 500u);
}

TEST(ActivityAligner, TurningCountsTheSizeOfACorrelationNotItsSign) {
    const std::vector<double> reference = noise(200, 8);
    // A designed correlation of −0.8 tells the kinds apart: turning scores 0.8, while speed and
    // vibration keep the sign and score −0.8.
    const std::vector<double> camera = designedCamera(reference, 60, {{20.5, -0.8}});
    EXPECT_NEAR(*correlation(camera, reference, 20.5), -0.8, 1e-9);
    EXPECT_NEAR(*score(camera, reference, 20.5, MatchKind::speed), -0.8, 1e-9);
    EXPECT_NEAR(*score(camera, reference, 20.5, MatchKind::turns), 0.8, 1e-9);
    EXPECT_NEAR(*score(camera, reference, 20.5, MatchKind::shake), -0.8, 1e-9);
}

TEST(ActivityAligner, SmoothingKeepsGaps) {
    struct Case {
        std::vector<double> series;
        int radius;
        std::vector<double> smoothed;
    };
    // Each finite value becomes the mean of the finite values within the radius, with the window
    // cut off at the ends. In the last case the 10 averages 2, 3 and 10 to 5, passing over the NaN
    // beside it, which itself stays NaN. A radius of zero or less changes nothing.
    const Case cases[] = {
        {{1, kNaN, 3}, 1, {1, kNaN, 3}},
        {{1, 2, 3}, 1, {1.5, 2, 2.5}},
        {{1, 2, 3}, 0, {1, 2, 3}},
        {{1, 2, 3}, -2, {1, 2, 3}},
        {{}, 3, {}},
        {{4}, 2, {4}},
        {{1, 2, 3, 10, kNaN}, 2, {2, 4, 4, 5, kNaN}},
    };
    for (const auto& [series, radius, expected] : cases) {
        const auto result = smooth(series, radius);
        ASSERT_EQ(result.size(), expected.size());
        for (std::size_t i = 0; i < result.size(); ++i) {
            // NaN never equals itself, so gaps need a check of their own.
            if (std::isnan(expected[i])) {
                EXPECT_TRUE(std::isnan(result[i])) << i;
            } else {
                EXPECT_DOUBLE_EQ(result[i], expected[i]) << i;
            }
        }
    }
}

TEST(ActivityAligner, OverlapIsTheShareOfTheClipInsideTheActivity) {
    const Activity activity = noiseActivity(101, 1);  // 100 s long
    struct Case {
        double duration;
        double offset;
        double share;
    };
    // At −5 the 20 s clip has 15 s inside, a share of 0.75. The share is of the clip, not of the
    // activity: 200 s from −50 cover the whole activity and still give 0.5. A duration of zero or
    // less and an offset that is not a number give 0.
    const Case cases[] = {{20, 10, 1},     {20, 90, 0.5}, {20, -5, 0.75}, {20, 100, 0}, {20, 150, 0},
                          {200, -50, 0.5}, {0, 10, 0},    {-5, 10, 0},    {20, kNaN, 0}};
    for (const auto& [duration, offset, share] : cases) {
        EXPECT_DOUBLE_EQ(overlap(duration, activity, offset), share) << duration << " at " << offset;
    }
    EXPECT_EQ(overlap(20, Activity("empty", kActivityStart), 0), 0);
}

TEST(ActivityAligner, MatchPrefersSpeedThenTurningThenVibration) {
    Activity withSpeed = noiseActivity(100, 1);
    Activity withTrack = withSpeed;
    withTrack.lat.assign(100, 46.0);
    withTrack.lon.assign(100, 14.0);
    // Leaves positions without a speed channel, so turning is the one thing this activity can be
    // matched by.
    withTrack.channels.clear();
    const Activity bare("bare", kActivityStart);

    const auto signalWith = [](double speedShare, double turnShare, double shakeShare) {
        const auto series = [](double share, double value) {
            std::vector<double> v(10, kNaN);
            // Fills from the front, so any share of 0.1 or more makes the first element the marker
            // value that is checked further down. A share of 0.3 gives 3 finite values of 10.
            for (std::size_t i = 0; i < static_cast<std::size_t>(share * 10); ++i) v[i] = value;
            return v;
        };
        CameraSignal signal;
        signal.duration = 10;
        signal.speed = series(speedShare, 1);
        signal.turns = series(turnShare, 2);
        signal.shake = series(shakeShare, 3);
        return signal;
    };
    struct Case {
        CameraSignal signal;
        const Activity* activity;
        std::optional<MatchKind> kind;
    };
    const Case cases[] = {
        {signalWith(0.4, 1, 1), &withSpeed, MatchKind::speed},
        {signalWith(0.3, 1, 1), &withTrack, MatchKind::turns},  // 30 % is not enough
        {signalWith(1, 1, 1), &withTrack, MatchKind::turns},    // no speed channel
        {signalWith(0.3, 0.3, 1), &withSpeed, MatchKind::shake},
        {signalWith(0.3, 1, 0.4), &withSpeed, MatchKind::shake},  // a track without positions has no turning
        {signalWith(1, 0, 1), &withTrack, std::nullopt},
        {signalWith(1, 1, 1), &bare, std::nullopt},
    };
    for (const auto& [signal, activity, kind] : cases) {
        const auto match = signal.match(*activity);
        ASSERT_EQ(match.has_value(), kind.has_value());
        if (!match) continue;
        EXPECT_EQ(match->kind, *kind);
        // Each series carries its own value: 1 for speed, 2 for turning, 3 for vibration.
        EXPECT_EQ(match->series.front(), 1.0 + static_cast<double>(*kind));
    }
    EXPECT_EQ(CameraSignal::coverage({}), 0);
    // Infinity counts as missing just as NaN does, which leaves 2 of 4.
    EXPECT_EQ(CameraSignal::coverage({1, kNaN, std::numeric_limits<double>::infinity(), 2}), 0.5);
    EXPECT_EQ(base::storedText(MatchKind::turns), "turns");
    EXPECT_EQ(cameraTitle(MatchKind::shake), "Camera vibration");
    EXPECT_EQ(activityTitle(MatchKind::turns), "turning (GPS track)");
    EXPECT_EQ(activityTitle(MatchKind::shake), "speed");
}

TEST(ActivityAligner, AGPSClockDecidesUnlessAMatchBeatsItClearly) {
    const Activity activity = noiseActivity(1200, 11);
    const std::vector<double> reference = speed1Hz(activity);
    // The half second puts camera seconds on whole reference samples, and the whole-second shifts
    // in the cases keep it so.
    constexpr double kClock = 400.5;
    struct Case {
        const char* name;
        std::vector<Target> targets;
        Method method;
        double offset;  // from the clock
        std::optional<double> score;
    };
    // The cases vary one condition at a time. A peak 3 s away refines the GPS clock and keeps its
    // method. At 8 s a match must win by its own strength: 0.85 against 0.5 does, 0.75 against 0.6
    // leads by just 0.15, and 0.65 against 0.3 leads by enough but is too weak in itself.
    const Case cases[] = {
        {"3 s off", {{kClock + 3, 0.9}}, Method::gpsClock, 3, 0.9},
        {"8 s off and far better than the clock", {{kClock + 8, 0.85}, {kClock, 0.5}}, Method::matched, 8, 0.85},
        {"8 s off, less than 0.2 better", {{kClock + 8, 0.75}, {kClock, 0.6}}, Method::gpsClock, 0, 0.6},
        {"8 s off, under 0.7", {{kClock + 8, 0.65}, {kClock, 0.3}}, Method::gpsClock, 0, 0.3},
        {"12 s early", {{kClock - 12, 0.8}}, Method::matched, -12, 0.8},
        {"5 s off, too weak", {{kClock + 5, 0.45}, {kClock, 0.4}}, Method::gpsClock, 0, 0.4},
    };
    for (const auto& [name, targets, method, offset, expectedScore] : cases) {
        SCOPED_TRACE(name);
        const auto signal = speedSignal(designedCamera(reference, 300, targets), kClock, true);
        const auto result = align(signal, activity);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->method, method);
        // Where the clock is kept the offset has to be the clock itself; where a peak was found it
        // may be off by one refinement step.
        EXPECT_NEAR(result->offset, kClock + offset, offset == 0 ? 1e-9 : kOneStep);
        ASSERT_TRUE(result->score.has_value());
        EXPECT_NEAR(*result->score, *expectedScore, 0.01);
        EXPECT_EQ(result->clockOffset, kClock);
        EXPECT_EQ(result->margin, std::nullopt);
    }

    // A camera series that correlates nowhere leaves the clock alone, without a score.
    const auto flat = speedSignal(std::vector<double>(300, 5.0), kClock, true);
    // A constant series has no variance and so no correlation at any offset, which is why the
    // score is absent and not zero.
    EXPECT_EQ(align(flat, activity), (ActivityAlignment{kClock, Method::gpsClock, std::nullopt, kClock, std::nullopt}));
}

TEST(ActivityAligner, ACameraClockIsTriedInEveryTimeZone) {
    // The activity spans more than 14 hours either side of the camera's clock, so that every half-hour
    // candidate lies inside it.
    const Activity activity = noiseActivity(106000, 12);
    const std::vector<double> reference = speed1Hz(activity);
    // Fourteen hours are 50400 s, so the candidates run from 600.5 to 101400.5 s and the 300 s
    // clip fits at each. Even the case at fourteen and a half hours has its data inside the
    // activity, at 103206.5 s, so it is turned down for its zone and not for lack of data.
    constexpr double kClock = 51000.5;
    struct Case {
        const char* name;
        int halfHours;  // where the data really lies, from the clock
        double score;
        bool corrected;
        Method method;
    };
    const Case cases[] = {
        {"right zone, 6 s off", 0, 0.9, false, Method::matched},
        {"two hours behind", -4, 0.9, false, Method::matched},
        {"two hours ahead", 4, 0.9, false, Method::matched},
        {"five and a half hours behind", -11, 0.9, false, Method::matched},
        {"fourteen hours ahead", 28, 0.9, false, Method::matched},
        {"fourteen and a half hours ahead", 29, 0.9, false, Method::cameraClock},
        {"two hours ahead, clock corrected", 4, 0.9, true, Method::cameraClock},
        {"right zone, too weak", 0, 0.45, false, Method::cameraClock},
    };
    for (const auto& [name, halfHours, targetScore, corrected, method] : cases) {
        SCOPED_TRACE(name);
        // The 6 s stand for a clock that is slightly wrong besides its zone: −11 half hours give
        // 51000.5 − 19800 + 6 = 31206.5.
        const double truth = kClock + halfHours * 1800 + 6;
        const auto signal =
            speedSignal(designedCamera(reference, 300, {{truth, targetScore}}), kClock, false, corrected);
        const auto result = align(signal, activity);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->method, method);
        EXPECT_EQ(result->clockOffset, kClock);
        if (method == Method::matched) {
            EXPECT_NEAR(result->offset, truth, kOneStep);
            EXPECT_NEAR(*result->score, targetScore, 0.01);
        } else {
            // Exact equality is meant: a clock that is kept must come back untouched.
            EXPECT_EQ(result->offset, kClock);
            // No peak was designed at the clock, so the score there is whatever chance gives and
            // is worked out again instead of being written down.
            EXPECT_EQ(result->score, score(signal.speed, reference, kClock, MatchKind::speed));
        }
    }
}

TEST(ActivityAligner, VibrationNeedsLessToMatch) {
    const Activity activity = noiseActivity(3000, 13);
    const std::vector<double> reference = speed1Hz(activity);
    constexpr double kClock = 1000.5;
    // One series serves both runs, so the differing outcome comes from the kind of match alone:
    // 0.45 is enough for vibration and too little for speed.
    const std::vector<double> camera = designedCamera(reference, 300, {{kClock + 40, 0.45}});

    // With speed all NaN and no turning, the match falls through to vibration, which is compared
    // with the activity's speed.
    auto shaking = speedSignal(std::vector<double>(300, kNaN), kClock, false);
    shaking.shake = camera;
    const auto byVibration = align(shaking, activity);
    ASSERT_TRUE(byVibration.has_value());
    EXPECT_EQ(byVibration->method, Method::matched);
    EXPECT_NEAR(byVibration->offset, kClock + 40, kOneStep);

    const auto bySpeed = align(speedSignal(camera, kClock, false), activity);
    ASSERT_TRUE(bySpeed.has_value());
    EXPECT_EQ(bySpeed->method, Method::cameraClock);
    EXPECT_EQ(bySpeed->offset, kClock);
}

TEST(ActivityAligner, AClockThatBarelyOverlapsPlacesNothing) {
    const Activity activity = noiseActivity(4001, 14);
    const std::vector<double> unrelated = noise(400, 15);
    // The clock puts a quarter of the clip on the activity; half an hour later it would all be on it.
    EXPECT_EQ(align(speedSignal(unrelated, -300, false), activity), std::nullopt);
    EXPECT_EQ(align(speedSignal(unrelated, -300, true), activity), std::nullopt);
    // Without a clock align gives up, although there is speed on both sides; looking through the
    // whole activity is left to search.
    EXPECT_EQ(align(speedSignal(unrelated, std::nullopt, false), activity), std::nullopt);
}

TEST(ActivityAligner, WithoutAnythingToMatchTheClockStandsAlone) {
    Activity activity("no speed, no track", kActivityStart);
    activity.times = {0, 1000};
    activity.lat = {kNaN, kNaN};
    activity.lon = {kNaN, kNaN};
    // Heart rate is no channel that a camera series can be compared with, so the clock has to
    // stand alone.
    activity.channels[ActivityMetric::heartRate] = {120, 130};
    const std::vector<double> camera = noise(400, 16);
    struct Case {
        double clock;
        bool gps;
        std::optional<ActivityAlignment> expected;
    };
    // The clip lasts 400 s and the activity 1000 s. From 700 s, 300 s lie on it, or 75 %; from 880
    // s 120 s do, exactly 30 %; from −300 s 100 s do, or 25 %. More than 30 % is demanded, of a
    // GPS clock too.
    const Case cases[] = {
        {700, true, ActivityAlignment{700, Method::gpsClock, std::nullopt, 700, std::nullopt}},
        {700, false, ActivityAlignment{700, Method::cameraClock, std::nullopt, 700, std::nullopt}},
        {880, false, std::nullopt},  // 30 % on the activity is not more than 30 %
        {-300, true, std::nullopt},
    };
    for (const auto& [clock, gps, expected] : cases) {
        EXPECT_EQ(align(speedSignal(camera, clock, gps), activity), expected) << clock;
    }
    // Search does not fall back on the clock: with nothing to compare it has no answer, even where
    // align has one.
    EXPECT_EQ(search(speedSignal(camera, 700, true), activity), std::nullopt);
}

TEST(ActivityAligner, SearchFindsTheBestPlaceAndItsMarginOverTheRival) {
    const Activity activity = noiseActivity(3600, 17);
    const std::vector<double> reference = speed1Hz(activity);
    // A clip of 301 s is probed from −150.5 s in steps of 2 s, so odd offsets and a half meet whole samples.
    const std::vector<double> camera = designedCamera(reference, 301, {{1201.5, 0.8}, {2501.5, 0.6}});

    const auto found = search(speedSignal(camera, std::nullopt, false), activity);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->method, Method::matched);
    EXPECT_NEAR(found->offset, 1201.5, kOneStep);
    EXPECT_NEAR(*found->score, 0.8, 0.01);
    // The margin is the best score less that of the rival elsewhere: 0.8 − 0.6.
    EXPECT_NEAR(*found->margin, 0.2, 0.01);
    EXPECT_EQ(found->clockOffset, std::nullopt);

    const auto withClock = search(speedSignal(camera, 77, true), activity);
    ASSERT_TRUE(withClock.has_value());
    // The clock at 77 s is far from the match and must not pull the search towards it; it is just
    // reported alongside.
    EXPECT_EQ(withClock->offset, found->offset);
    EXPECT_EQ(withClock->clockOffset, 77);
}

TEST(ActivityAligner, SearchWithoutARivalReportsScorePlusOne) {
    // A 24 s clip on a 26 s activity: every probe that scores lies within 15 s of the best.
    const Activity activity = noiseActivity(27, 18);
    // Twenty pairs are needed, which a 24 s clip on 27 samples has from offset −4.5 to just under
    // 6.5. No two scoring offsets are thus more than 11 s apart, and none is far enough away to be
    // a rival.
    const std::vector<double> camera = designedCamera(speed1Hz(activity), 24, {{1.5, 0.9}});
    const auto found = search(speedSignal(camera, std::nullopt, false), activity);
    ASSERT_TRUE(found.has_value());
    EXPECT_GE(*found->score, 0.89);
    // The missing rival counts as −1, the lowest correlation there is, so the margin stays a
    // number that can be compared.
    EXPECT_DOUBLE_EQ(*found->margin, *found->score + 1);
}

TEST(ActivityAligner, ClaimsOfYearsSizeNothing) {
    // A stray sample years before the ride: the activity keeps its busiest month, so its reference and the
    // search stay the size of the ride.
    std::vector<Activity::Sample> samples;
    const std::vector<double> speeds = noise(1000, 19);
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        Activity::Sample sample(kActivityStart + static_cast<double>(i));
        sample.set(ActivityMetric::speed, speeds[i]);
        samples.push_back(sample);
    }
    Activity::Sample stray(kActivityStart - 5 * 365 * 86400.0);
    stray.set(ActivityMetric::speed, 3);
    // Added last although it is the earliest, so the samples handed to build are not in order of
    // time.
    samples.push_back(stray);
    const auto activity = Activity::build("stray", samples, {}, std::nullopt, std::nullopt);
    ASSERT_TRUE(activity.has_value());
    // The thousand samples lie at 0 to 999 s, one reference value each; had the stray been kept,
    // the reference would span five years.
    EXPECT_EQ(speed1Hz(*activity).size(), 1000u);
    const auto camera = designedCamera(speed1Hz(*activity), 200, {{400.5, 0.9}});
    const auto found = search(speedSignal(camera, std::nullopt, false), *activity);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->offset, 400.5, kOneStep);

    // One assembled by hand is held to the same span.
    Activity endless = noiseActivity(10, 20);
    endless.times.back() = 1e12;
    // One value more than the span in seconds, as both ends are counted. The size is bounded
    // although there are no positions to take turning from.
    EXPECT_EQ(reference(endless, MatchKind::turns).size(), static_cast<std::size_t>(Activity::kMaxSpan) + 1);

    // Clocks that a broken file gives place nothing and scan nothing.
    const Activity real = noiseActivity(600, 21);
    for (const double clock : {1e300, -1e300, 1e18, kNaN, std::numeric_limits<double>::infinity()}) {
        for (const bool gps : {true, false}) {
            // Each clock is tried as GPS and as camera clock because the two take different ways
            // through align.
            EXPECT_EQ(align(speedSignal(noise(300, 22), clock, gps), real), std::nullopt) << clock;
        }
    }
}

TEST(ActivityAligner, StopsWhenAsked) {
    const Activity activity = noiseActivity(3600, 23);
    const auto signal = speedSignal(noise(300, 24), 1000.5, false);
    std::stop_source stop;
    // Stopped before either call, so the outcome does not depend on timing. The clip lies wholly
    // on the activity and has speed to compare, so there is real work to break off, and both
    // functions must throw instead of returning an empty result.
    stop.request_stop();
    EXPECT_THROW(align(signal, activity, stop.get_token()), base::CancellationError);
    EXPECT_THROW(search(signal, activity, stop.get_token()), base::CancellationError);
}

}  // namespace
}  // namespace quarrow
