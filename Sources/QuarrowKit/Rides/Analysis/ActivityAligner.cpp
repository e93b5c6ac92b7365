/*
 * Finds where a camera clip lies on a recorded activity and can give the clip that activity's
 * track. An offset is the activity time, in seconds, at which the clip starts. `signal` boils a
 * ride down to one value per second for speed, shaking and turning, `reference` does the same for
 * the activity, and a Scan correlates the two at trial offsets. `align` tries offsets around the
 * camera's clock, while `search` walks the whole activity without needing one. NaN stands for a
 * second without a value throughout, and the sums skip it. `withGPS` then takes an offset and
 * builds a new ride.
 */
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Core/Geo.h"
#include "QuarrowKit/Project/Ride.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

namespace quarrow::ActivityAligner {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr double kSampleRate = 10;           // of the ride's GPS series
constexpr std::size_t kMotionPerSecond = 5;  // samples a second needs for its vibration and turning
constexpr double kMinCoverage = 0.3;         // of a camera series, to be matched
constexpr double kMinOverlap = 0.3;          // of the clip on the activity, for a clock candidate
constexpr double kReferenceMaxGap = 10;      // seconds an activity channel is interpolated over
constexpr double kTurningSpeed = 2;          // m/s above which a track's heading counts
constexpr std::size_t kMinPairs = 20;
constexpr double kMinPairShare = 0.3;  // of the camera's finite seconds
// Compared with the correlation's denominator, which shrinks to 0 when either series is flat.
constexpr double kMinVariance = 1e-9;
// 28 steps of 1800 s reach 14 hours either way.
constexpr int kTimeZoneSteps = 28;      // half hours either side of a camera clock
constexpr double kTimeZoneStep = 1800;  // seconds
constexpr double kRefineStep = 0.1;
constexpr double kSearchStep = 2;
constexpr double kRivalDistance = 15;  // seconds from the best that a rival must lie
constexpr double kGPSClockReach = 5;   // seconds from a GPS clock within which a match keeps the clock's method
constexpr double kStrongMatch = 0.7;   // score a match needs to overrule a GPS clock …
constexpr double kClockLead = 0.2;     // … and its lead over the clock's own score

// The camera series of a scan with its number of finite seconds, counted once rather than at every probe.
struct Camera {
    // A reference, not a copy: the vector has to outlive the Camera.
    const std::vector<double>& values;
    std::size_t finite = 0;

    explicit Camera(const std::vector<double>& values)
        : values(values),
          finite(static_cast<std::size_t>(
              std::count_if(values.begin(), values.end(), [](double v) { return std::isfinite(v); }))) {}
};

// The Pearson correlation of the camera series with the reference, from sums gathered in one pass.
// Camera value j stands for the second from j to j + 1, so it is compared at its middle, j + 0.5.
// Too few pairs or a flat series give no value rather than 0, which would read as a real but poor
// match.
std::optional<double> pearson(const Camera& camera, const std::vector<double>& reference, double offset) {
    const std::size_t n = camera.values.size();
    const std::size_t m = reference.size();
    if (n == 0 || m < 2 || !std::isfinite(offset)) return std::nullopt;
    // Only seconds j with 0 ≤ offset + j + 0.5 < m − 1 can pair; the bounds reach one second further either
    // way so that rounding never loses a pair, and the test in the loop decides.
    const double firstPairing = std::floor(-offset - 0.5) - 1;
    // With m = 100 and an offset of -10, the loop runs from 8 up to but not including 110, or the
    // series' end if that is sooner; seconds 10 to 108 are the ones that can pair.
    const double pastLastPairing = std::ceil(static_cast<double>(m) - 1.5 - offset) + 1;
    const std::size_t from = base::clampedCast<std::size_t>(std::max(firstPairing, 0.0));
    const std::size_t to = std::min(base::clampedCast<std::size_t>(std::max(pastLastPairing, 0.0)), n);

    std::size_t pairs = 0;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (std::size_t j = from; j < to; ++j) {
        const double x = camera.values[j];
        if (!std::isfinite(x)) continue;
        const double t = offset + static_cast<double>(j) + 0.5;
        const double k = std::floor(t);
        // The interpolation below reads the entries k and k + 1, so both have to exist.
        if (k < 0 || k + 1 >= static_cast<double>(m)) continue;
        const auto i = static_cast<std::size_t>(k);
        const double r0 = reference[i];
        const double r1 = reference[i + 1];
        // A single NaN would spoil the sums for the whole offset, so a gap on either side costs
        // this pair alone.
        if (!std::isfinite(r0) || !std::isfinite(r1)) continue;
        // An offset of 2.7 and j = 4 give t = 7.2: entry 7 plus 0.2 of the way to entry 8.
        const double y = r0 + (t - k) * (r1 - r0);
        ++pairs;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    // A short overlap can correlate well by chance. A camera series with 200 finite seconds needs
    // 60 pairs, and one with 40 still needs 20.
    if (pairs < kMinPairs || static_cast<double>(pairs) < kMinPairShare * static_cast<double>(camera.finite)) {
        return std::nullopt;
    }
    const double p = static_cast<double>(pairs);
    const double denominator = std::sqrt((p * sxx - sx * sx) * (p * syy - sy * sy));
    // Rounding can push one factor slightly below 0 and make the root NaN; the negated test turns
    // that away too.
    if (!(denominator > kMinVariance)) return std::nullopt;
    return (p * sxy - sx * sy) / denominator;
}

std::optional<double> scored(const Camera& camera, const std::vector<double>& reference, double offset,
                             MatchKind kind) {
    auto value = pearson(camera, reference, offset);
    // The gyroscope's turning and the track's heading may count opposite directions as positive,
    // so a strong negative correlation is as good a match. The other kinds keep their sign.
    if (value && kind == MatchKind::turns) *value = std::abs(*value);
    return value;
}

// The activity time the reference series reach. A built activity spans at most `Activity::kMaxSpan`; the
// limit guards one assembled by hand, so that no series or scan is sized by a claim of years.
double referenceSpan(const Activity& activity) { return std::min(activity.duration(), Activity::kMaxSpan); }

double roundedToTenth(double seconds) { return std::round(seconds * 10) / 10; }

struct Best {
    double offset = 0;
    double score = 0;
};

// One correlated kind: the camera series against the activity's reference, scored probe by probe. Reads the
// match's series in place, so the match outlives the scan.
class Scan {
public:
    Scan(const CameraSignal::Match& match, const Activity& activity, std::stop_token stop)
        : kind_(match.kind),
          camera_(match.series),
          reference_(reference(activity, match.kind)),
          stop_(std::move(stop)) {}

    std::optional<double> score(double offset) const { return scored(camera_, reference_, offset, kind_); }

    // Probes `count` offsets from `first` in steps of `step`, keeping the first of the highest scores in
    // `best`; each probe's score (NaN for none) goes to `seen` when given.
    void probe(double first, double step, std::size_t count, std::optional<Best>& best,
               std::vector<double>* seen = nullptr) const {
        for (std::size_t i = 0; i < count; ++i) {
            base::throwIfStopped(stop_);
            // Multiplying by i instead of adding up steps keeps rounding errors from growing over
            // a long scan.
            const double offset = first + static_cast<double>(i) * step;
            const auto value = score(offset);
            if (seen) seen->push_back(value.value_or(kNaN));
            // `best` carries over from call to call, and a tie keeps the earlier offset. `align`
            // relies on this by listing the clock, when it qualifies, ahead of the time-zone
            // candidates.
            if (value && (!best || *value > best->score)) best = Best{offset, *value};
        }
    }

    // Walks from `halfWidth` before the best to `halfWidth` past the best found so far in tenths of a second;
    // the best offset comes back rounded to a tenth.
    Best refine(Best best, double halfWidth) const {
        const double first = best.offset - halfWidth;
        for (std::size_t i = 0;; ++i) {
            const double offset = first + static_cast<double>(i) * kRefineStep;
            // The limit moves with the best offset: from 100 with a half width of 2 the walk
            // starts at 98, and a better score at 101.5 lets it go on to 103.5. The 1e-9 keeps
            // rounding from losing the last tenth.
            if (!(offset <= best.offset + halfWidth + 1e-9)) break;
            base::throwIfStopped(stop_);
            const auto value = score(offset);
            if (value && *value > best.score) best = Best{offset, *value};
        }
        // Rounded after the walk, so the score returned belongs to the unrounded offset, at most
        // 0.05 s away.
        best.offset = roundedToTenth(best.offset);
        return best;
    }

private:
    MatchKind kind_;
    Camera camera_;
    std::vector<double> reference_;
    std::stop_token stop_;
};

// Shaking is scored against the activity's speed, a different quantity that it follows loosely, so
// a lower score is enough.
double threshold(MatchKind kind) { return kind == MatchKind::shake ? 0.4 : 0.5; }

// Offsets in `count` steps of `step` cover [first, first + (count − 1) × step]; the number of them up to
// `last`, never negative and never more than the span can hold.
std::size_t probeCount(double first, double last, double step) {
    // From -600 to 600 in steps of 2 there are 600 steps and so 601 probes. The 1e-9 saves a step
    // when the division lands just under a whole number.
    const double steps = std::floor((last - first) / step + 1e-9);
    return steps >= 0 ? base::clampedCast<std::size_t>(steps) + 1 : 0;
}

// The whole second that a motion sample's time falls in, when it lies inside the clip's `seconds`.
std::optional<std::size_t> secondOf(double time, std::size_t seconds) {
    const double second = std::trunc(time);
    // NaN fails this test as well, so the cast below gets a number that fits.
    if (!(second >= 0 && second < static_cast<double>(seconds))) return std::nullopt;
    return static_cast<std::size_t>(second);
}

// The mean speed of each second over the samples that have a fix: second 3 averages samples 30 to
// 39. A second without a fix stays NaN, which keeps it apart from standing still.
std::vector<double> cameraSpeed(const TelemetrySeries& series, std::size_t seconds) {
    std::vector<double> speed(seconds, kNaN);
    if (!series.isValid()) return speed;
    const std::size_t count = series.count();
    const auto perSecond = static_cast<std::size_t>(kSampleRate);
    for (std::size_t i = 0; i < seconds; ++i) {
        double sum = 0;
        std::size_t fixes = 0;
        for (std::size_t s = perSecond * i; s < std::min(perSecond * (i + 1), count); ++s) {
            if (!series.hasFix()[s]) continue;
            sum += series.speed()[s];
            ++fixes;
        }
        if (fixes > 0) speed[i] = sum / static_cast<double>(fixes);
    }
    return speed;
}

// Sums over one second of accelerometer samples, used twice by `signal`: the magnitudes give the
// shaking, and x, y and z give the direction of gravity.
struct AccelSums {
    std::size_t count = 0;
    double magnitude = 0;
    double squared = 0;
    double x = 0, y = 0, z = 0;
};

}  // namespace

std::string_view cameraTitle(MatchKind kind) { return base::title(kind); }

std::string_view activityTitle(MatchKind kind) { return kind == MatchKind::turns ? "turning (GPS track)" : "speed"; }

double CameraSignal::coverage(const std::vector<double>& series) {
    // Returns before the division by the size.
    if (series.empty()) return 0;
    return static_cast<double>(Camera(series).finite) / static_cast<double>(series.size());
}

// Takes the first usable kind in the order speed, turns, shake. The camera series needs a value in
// more than 0.3 of its seconds, so 31 of 100 will do and 30 will not, and the activity needs the
// channel that kind is compared with.
std::optional<CameraSignal::Match> CameraSignal::match(const Activity& activity) const {
    const bool hasSpeed = activity.has(ActivityMetric::speed);
    if (coverage(speed) > kMinCoverage && hasSpeed) return Match{MatchKind::speed, speed};
    const bool hasLatitude =
        std::any_of(activity.lat.begin(), activity.lat.end(), [](double v) { return std::isfinite(v); });
    if (coverage(turns) > kMinCoverage && hasLatitude) return Match{MatchKind::turns, turns};
    if (coverage(shake) > kMinCoverage && hasSpeed) return Match{MatchKind::shake, shake};
    return std::nullopt;
}

// Reduces a ride to the series and the clock that `align` and `search` work from. The ride must
// have a series, since it is dereferenced at once.
CameraSignal signal(const Ride& ride, double clockCorrection) {
    const TelemetrySeries& series = *ride.series();
    const Telemetry& telemetry = ride.telemetry();
    CameraSignal result;
    result.duration = series.duration();
    // A part second at the end is dropped, so 12.8 s gives 12 values. A clip shorter than a second
    // still gets one, which keeps the vectors from being empty.
    const std::size_t n = std::max<std::size_t>(base::clampedCast<std::size_t>(std::floor(result.duration)), 1);
    result.speed = cameraSpeed(series, n);

    std::vector<AccelSums> accel(n);
    for (const MotionSample& sample : telemetry.accel) {
        const auto second = secondOf(sample.time, n);
        if (!second) continue;
        const double squared = sample.x * sample.x + sample.y * sample.y + sample.z * sample.z;
        AccelSums& sums = accel[*second];
        ++sums.count;
        sums.magnitude += std::sqrt(squared);
        sums.squared += squared;
        sums.x += sample.x;
        sums.y += sample.y;
        sums.z += sample.z;
    }

    result.shake.assign(n, kNaN);
    for (std::size_t i = 0; i < n; ++i) {
        const AccelSums& sums = accel[i];
        if (sums.count < kMotionPerSecond) continue;
        const double count = static_cast<double>(sums.count);
        const double mean = sums.magnitude / count;
        // The standard deviation of the acceleration's magnitude, which does not depend on how the
        // camera is tilted. Magnitudes of 8 and 12 in equal parts have the mean 10 and the mean
        // square 104, giving 2. The max guards the root against a difference rounded to just below
        // 0.
        result.shake[i] = std::sqrt(std::max(sums.squared / count - mean * mean, 0.0));
    }
    result.shake = smooth(result.shake, 1);

    // The gravity direction of a second is its mean acceleration; turning about it is the gyroscope's
    // component along it.
    std::vector<double> turnSums(n, 0);
    std::vector<std::size_t> turnCounts(n, 0);
    for (const MotionSample& sample : telemetry.gyro) {
        const auto second = secondOf(sample.time, n);
        // Needs the accelerometer loop to have finished, since gravity's direction comes from the
        // sums of the whole second.
        if (!second || accel[*second].count < kMotionPerSecond) continue;
        const AccelSums& g = accel[*second];
        const double length = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
        if (!(length > 0)) continue;
        // Dividing by the length makes gravity a unit vector, so the sums serve as well as the
        // means. A rotation of (0, 0, 0.5) with gravity along z adds 0.5, and a rotation about a
        // level axis adds nothing.
        turnSums[*second] += (sample.x * g.x + sample.y * g.y + sample.z * g.z) / length;
        ++turnCounts[*second];
    }
    result.turns.assign(n, kNaN);
    for (std::size_t i = 0; i < n; ++i) {
        if (turnCounts[i] >= kMotionPerSecond) result.turns[i] = turnSums[i] / static_cast<double>(turnCounts[i]);
    }
    result.turns = smooth(result.turns, 1);

    // A clock from GoPro telemetry is used without the correction. Otherwise the creation date is
    // shifted by it, and a correction other than 0 also stops `align` from trying other time
    // zones. Without a creation date clockStart is not set here, and `align` finds nothing when it
    // has no clock.
    if (telemetry.source == Telemetry::Source::gopro && telemetry.utcAtZero) {
        result.clockStart = telemetry.utcAtZero;
        result.clockIsGPS = true;
    } else {
        if (ride.creationDate()) result.clockStart = *ride.creationDate() + clockCorrection;
        result.clockIsCorrected = clockCorrection != 0;
    }
    return result;
}

// Entry k is the activity's value at second k. Speed and shaking both get the speed series;
// turning gets the change of heading in radians, smoothed, with NaN at both ends, where a
// neighbour is missing.
std::vector<double> reference(const Activity& activity, MatchKind kind) {
    const double span = referenceSpan(activity);
    // A span of 99.5 s gives 101 entries, 0 to 100, so the last part second still has an entry on
    // either side to interpolate between.
    const std::size_t m = std::max<std::size_t>(base::clampedCast<std::size_t>(std::ceil(span)) + 1, 1);
    std::vector<double> speed(m, kNaN);
    for (std::size_t k = 0; k < m; ++k) {
        speed[k] = activity.value(ActivityMetric::speed, static_cast<double>(k), kReferenceMaxGap).value_or(kNaN);
    }
    if (kind != MatchKind::turns) return speed;

    std::vector<double> heading(m, kNaN);
    if (m < 3) return heading;
    // Three neighbouring positions slide along with k, so each one is looked up once.
    auto before = activity.position(0, kReferenceMaxGap);
    auto here = activity.position(1, kReferenceMaxGap);
    for (std::size_t k = 1; k + 1 < m; ++k) {
        const auto after = activity.position(static_cast<double>(k + 1), kReferenceMaxGap);
        // At low speed the scatter of GPS positions outweighs the movement, and the bearing
        // between two of them says little.
        if (before && here && after && std::isfinite(speed[k]) && speed[k] > kTurningSpeed) {
            const double inbound = Geo::bearing(before->lat, before->lon, here->lat, here->lon);
            const double outbound = Geo::bearing(here->lat, here->lon, after->lat, after->lon);
            // Wraps the change of bearing into -180 to 180 degrees. From 350 to 10 the sum is 200,
            // giving 20 rather than -340. Adding 540 instead of 180 keeps the argument of fmod
            // positive for bearings from 0 to 360, as fmod keeps the sign of its argument.
            heading[k] = (std::fmod(outbound - inbound + 540, 360) - 180) * std::numbers::pi / 180;
        }
        before = here;
        here = after;
    }
    return smooth(heading, 1);
}

std::vector<double> speed1Hz(const Activity& activity) { return reference(activity, MatchKind::speed); }

// A running mean over `radius` neighbours either side that leaves out gaps and does not fill them:
// with radius 1, the series 1, 2, 6 becomes 1.5, 3, 4, while 2, NaN, 4 stays as it is.
std::vector<double> smooth(const std::vector<double>& series, int radius) {
    if (radius <= 0 || series.empty()) return series;
    const auto r = static_cast<std::size_t>(radius);
    std::vector<double> result(series.size(), kNaN);
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (!std::isfinite(series[i])) continue;
        double sum = 0;
        std::size_t count = 0;
        // The indices are unsigned, so i - r is taken just where it cannot wrap below 0.
        for (std::size_t j = i > r ? i - r : 0; j <= std::min(series.size() - 1, i + r); ++j) {
            if (!std::isfinite(series[j])) continue;
            sum += series[j];
            ++count;
        }
        // The count is at least 1, since the entry itself was found finite.
        result[i] = sum / static_cast<double>(count);
    }
    return result;
}

std::optional<double> correlation(const std::vector<double>& camera, const std::vector<double>& reference,
                                  double offset) {
    return pearson(Camera(camera), reference, offset);
}

std::optional<double> score(const std::vector<double>& camera, const std::vector<double>& reference, double offset,
                            MatchKind kind) {
    return scored(Camera(camera), reference, offset, kind);
}

// The share of the clip that falls on the activity. A clip of 100 s at offset -40 on an hour's
// activity has 60 s on it, so 0.6; a clip wholly before or after it gets 0.
double overlap(double duration, const Activity& activity, double offset) {
    if (!(duration > 0)) return 0;
    return std::max(0.0, std::min(offset + duration, activity.duration()) - std::max(offset, 0.0)) / duration;
}

// Places the clip near its clock, or near the clock moved by half hours, wherever the series agree
// best. The clock's own place is the fallback when the match is too weak, provided enough of the
// clip lies on the activity there. Without a clock there is no result, and a stop request ends the
// scan by throwing.
std::optional<ActivityAlignment> align(const CameraSignal& signal, const Activity& activity, std::stop_token stop) {
    if (!signal.clockStart) return std::nullopt;
    const double clock = *signal.clockStart - activity.start;
    const bool gpsClock = signal.clockIsGPS;
    const auto method = gpsClock ? ActivityAlignment::Method::gpsClock : ActivityAlignment::Method::cameraClock;

    // The clock first, then a camera clock set to another time zone, in half hours either way.
    std::vector<double> candidates;
    const bool clockKept = overlap(signal.duration, activity, clock) > kMinOverlap;
    if (clockKept) candidates.push_back(clock);
    if (!gpsClock && !signal.clockIsCorrected) {
        for (int k = -kTimeZoneSteps; k <= kTimeZoneSteps; ++k) {
            const double candidate = clock + k * kTimeZoneStep;
            // A clock one hour early, at offset -3600, is put right by k = 2.
            if (k != 0 && overlap(signal.duration, activity, candidate) > kMinOverlap) candidates.push_back(candidate);
        }
    }
    if (candidates.empty()) return std::nullopt;

    const auto match = signal.match(activity);
    // With nothing to correlate, the clock alone decides and the result carries no score.
    if (!match) {
        if (!clockKept) return std::nullopt;
        return ActivityAlignment{clock, method, std::nullopt, clock, std::nullopt};
    }

    const Scan scan(*match, activity, std::move(stop));
    // A GPS clock is searched 20 s either way in 81 probes, a camera clock 600 s either way in 601
    // for each candidate. The candidates lie 1800 s apart, so their windows do not overlap.
    const double halfWidth = gpsClock ? 20 : 600;
    const double step = gpsClock ? 0.5 : 2;
    std::optional<Best> best;
    for (const double candidate : candidates) {
        scan.probe(candidate - halfWidth, step, probeCount(-halfWidth, halfWidth, step), best);
    }
    // The coarse probes are one step apart, so a step either side of the best one is where a
    // higher point of the same peak would lie.
    if (best) best = scan.refine(*best, step);
    const auto clockScore = scan.score(clock);
    const double enough = threshold(match->kind);

    const auto placed = [&](double offset, ActivityAlignment::Method how, std::optional<double> score) {
        return ActivityAlignment{offset, how, score, clock, std::nullopt};
    };
    if (gpsClock) {
        if (!best) return placed(clock, method, clockScore);
        if (best->score >= enough && std::abs(best->offset - clock) <= kGPSClockReach) {
            return placed(best->offset, method, best->score);
        }
        // Further away than the reach, a match has to be strong and clearly ahead of the clock's
        // own place: against a clock score of 0.55 it needs more than 0.75. When the clock has no
        // score, 0.7 is enough.
        if (best->score >= kStrongMatch && (!clockScore || best->score > *clockScore + kClockLead)) {
            return placed(best->offset, ActivityAlignment::Method::matched, best->score);
        }
        return placed(clock, method, clockScore);
    }
    if (best && best->score >= enough) return placed(best->offset, ActivityAlignment::Method::matched, best->score);
    // Here the candidates were other time zones alone, and none of them matched well enough, so
    // there is no place to fall back on.
    if (!clockKept) return std::nullopt;
    return placed(clock, method, clockScore);
}

// Looks for the clip anywhere on the activity. The best score comes back even when it is low, with
// its lead over the best place elsewhere, so it is for the caller to judge how clear the match is.
std::optional<ActivityAlignment> search(const CameraSignal& signal, const Activity& activity, std::stop_token stop) {
    const auto match = signal.match(activity);
    if (!match) return std::nullopt;
    const Scan scan(*match, activity, std::move(stop));

    const double first = -signal.duration / 2;
    // Keeps the clip's middle on the activity: a clip of 60 s on one of 3600 s is tried from -30
    // to 3570, in 1801 probes.
    const std::size_t count = probeCount(first, referenceSpan(activity) - signal.duration / 2, kSearchStep);
    std::vector<double> scores;
    scores.reserve(count);
    std::optional<Best> best;
    scan.probe(first, kSearchStep, count, best, &scores);
    if (!best) return std::nullopt;

    // The lowest a correlation can be, so without a rival the lead is the score plus 1.
    double rival = -1;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        const double offset = first + static_cast<double>(i) * kSearchStep;
        // Offsets close to the best sit on the same peak and score nearly as high, so they say
        // nothing about a second possible place. `scores` has an entry for each probe, NaN
        // included, which is why i gives the offset back.
        if (std::isfinite(scores[i]) && std::abs(offset - best->offset) > kRivalDistance) {
            rival = std::max(rival, scores[i]);
        }
    }
    const Best refined = scan.refine(*best, kSearchStep);
    std::optional<double> clockOffset;
    // Reported beside the result; it has no part in the search.
    if (signal.clockStart) clockOffset = *signal.clockStart - activity.start;
    return ActivityAlignment{refined.offset, ActivityAlignment::Method::matched, refined.score, clockOffset,
                             refined.score - rival};
}

}  // namespace quarrow::ActivityAligner

namespace quarrow {
namespace {

constexpr double kEdgeSeconds = 5;  // of activity track kept either side of a clip

}  // namespace

// Makes a new ride whose GPS points come from the activity, moved onto the clip's clock. The given
// ride stays as it is, since the work is done on a copy of its telemetry, which also keeps the
// motion samples.
std::shared_ptr<const Ride> withGPS(const Ride& ride, const Activity& activity, double offset) {
    Telemetry telemetry = ride.telemetry();
    const auto channel = [&](ActivityMetric metric) -> const std::vector<double>* {
        const auto found = activity.channels.find(metric);
        return found == activity.channels.end() ? nullptr : &found->second;
    };
    const std::vector<double>* altitude = channel(ActivityMetric::altitude);
    const std::vector<double>* speed = channel(ActivityMetric::speed);
    const auto finiteAt = [](const std::vector<double>* values, std::size_t i) -> std::optional<double> {
        // The channel may be missing, shorter than the track or have gaps. Altitude then becomes
        // 0, while speed is left without a value.
        if (!values || i >= values->size() || !std::isfinite((*values)[i])) return std::nullopt;
        return (*values)[i];
    };

    // Drops the camera's own points first, so that the two tracks do not mix.
    telemetry.gps.clear();
    for (std::size_t i = 0; i < activity.count() && i < activity.lat.size() && i < activity.lon.size(); ++i) {
        if (!std::isfinite(activity.lat[i]) || !std::isfinite(activity.lon[i])) continue;
        const double time = activity.times[i] - offset;
        // At offset 100, a point at activity time 130 falls at clip time 30. A clip of 60 s keeps
        // the points from -5 to 65, and a NaN time fails the test.
        if (!(time >= -kEdgeSeconds && time <= ride.duration() + kEdgeSeconds)) continue;
        telemetry.gps.push_back(GPSPoint{time, activity.lat[i], activity.lon[i], finiteAt(altitude, i).value_or(0),
                                         finiteAt(speed, i), 3, std::nullopt});
    }
    telemetry.source = Telemetry::Source::activity;
    // The moment of clip time 0 by the activity's clock. As the source is now the activity,
    // `signal` would not take this for a GoPro GPS clock.
    telemetry.utcAtZero = activity.start + offset;
    return std::make_shared<const Ride>(ride.name(), ride.chapters(), ride.naturalSize(), ride.preferredTransform(),
                                        ride.frameRate(), ride.creationDate(), std::move(telemetry), std::nullopt, 0,
                                        ride.extras(), ride.warnings());
}

}  // namespace quarrow
