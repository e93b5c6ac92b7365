/*
 * Turns irregular GPS points into evenly spaced lists that can be queried by ride time. The
 * constructor filters the points through clean(), interpolates them onto the sample grid, settles
 * and smooths the speeds, and then sums distance and moving time from those smoothed speeds, so
 * the order of its loops matters. The queries convert a time to a fractional sample index with
 * index() and blend the two samples around it. The lists are sized and zeroed before the early
 * return, so queries also work on a series without usable points.
 */
#include "QuarrowKit/Telemetry/TelemetrySeries.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/Geo.h"
#include "QuarrowKit/Core/MovingAverage.h"
#include "QuarrowKit/Core/QuarrowError.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace quarrow {
namespace {

constexpr double kMaxSpeed = 100;  // m/s; faster fixes and jumps are receiver noise
constexpr double kMaxDOP = 10;
constexpr double kRunGap = 2.5;         // seconds between points that split a run
constexpr double kMinRunLength = 1;     // seconds a run must last to be kept
constexpr double kFixReach = 3;         // seconds from a point within which a sample has a fix
constexpr double kBridgedGap = 30;      // seconds between points that still count as one fix
constexpr double kMovingSpeed = 1;      // m/s above which time counts as moving
constexpr double kDistanceSpeed = 0.5;  // m/s from which distance is added
constexpr size_t kHeadingReach = 10;    // samples either side for the heading
constexpr size_t kSpeedReach = 10;      // samples either side for a speed from positions
// Has to stay 1 / kRate, or the summed distance and moving time would no longer match the sample
// times.
constexpr double kSampleSeconds = 0.1;

// A missing fix, DOP or speed does not count against a point; only a value that is present can
// reject it.
bool usable(const GPSPoint& point) {
    if (!std::isfinite(point.time) || !std::isfinite(point.lat) || !std::isfinite(point.lon)) return false;
    if (point.lat == 0 && point.lon == 0) return false;
    if (point.fix && *point.fix < 2) return false;
    if (point.dop && *point.dop > kMaxDOP) return false;
    if (point.speed && (!std::isfinite(*point.speed) || *point.speed > kMaxSpeed)) return false;
    return true;
}

double lerp(double a, double b, double w) { return a + (b - a) * w; }

}  // namespace

std::vector<GPSPoint> TelemetrySeries::clean(const std::vector<GPSPoint>& points) {
    std::vector<GPSPoint> usablePoints;
    usablePoints.reserve(points.size());
    std::copy_if(points.begin(), points.end(), std::back_inserter(usablePoints), usable);
    // The stable sort keeps points of equal time in their incoming order.
    std::stable_sort(usablePoints.begin(), usablePoints.end(),
                     [](const GPSPoint& a, const GPSPoint& b) { return a.time < b.time; });

    // A dropped jump never becomes the reference: the next point is measured against the last kept one.
    std::vector<GPSPoint> kept;
    kept.reserve(usablePoints.size());
    for (const GPSPoint& point : usablePoints) {
        // A point with the same time as the last kept one skips the speed test, which would divide
        // by 0.
        if (!kept.empty() && point.time > kept.back().time) {
            const GPSPoint& last = kept.back();
            // With points 150 m apart at 0 s and 1 s, the second needs 150 m/s and is dropped. A
            // third at the same place at 2 s needs 75 m/s from the first and is kept.
            const double speed = Geo::distance(last.lat, last.lon, point.lat, point.lon) / (point.time - last.time);
            if (!(speed <= kMaxSpeed)) continue;
        }
        kept.push_back(point);
    }

    std::vector<GPSPoint> result;
    result.reserve(kept.size());
    size_t runStart = 0;
    const auto closeRun = [&](size_t end) {
        // The first test also covers an empty list, where kept[end - 1] would be out of bounds. A
        // lone point lasts 0 s and is dropped as a run.
        if (end > runStart && kept[end - 1].time - kept[runStart].time >= kMinRunLength) {
            result.insert(result.end(), kept.begin() + static_cast<std::ptrdiff_t>(runStart),
                          kept.begin() + static_cast<std::ptrdiff_t>(end));
        }
        runStart = end;
    };
    for (size_t i = 1; i < kept.size(); ++i) {
        if (kept[i].time - kept[i - 1].time > kRunGap) closeRun(i);
    }
    closeRun(kept.size());
    return result;
}

std::vector<double> TelemetrySeries::movingAverage(const std::vector<double>& values, int window) {
    return values.size() < 3 ? values : centredMovingAverage(values, window);
}

TelemetrySeries::TelemetrySeries(const Telemetry& telemetry, double duration) {
    // NaN fails this comparison and the next one, so it ends up as duration 0.
    if (duration > kLongestDuration) {
        throw QuarrowError::invalidFile(
            std::nullopt, base::formatted("a ride of %.0f hours is longer than any recording", duration / 3600));
    }
    duration_ = duration > 0 ? duration : 0;
    // The extra sample covers both ends: 2.05 s gives ceil(20.5) + 1 = 22 samples, the last one at
    // 2.1 s.
    const size_t n = base::clampedCast<size_t>(std::ceil(duration_ * kRate)) + 1;
    lat_.assign(n, 0);
    lon_.assign(n, 0);
    alt_.assign(n, 0);
    speed_.assign(n, 0);
    distance_.assign(n, 0);
    movingTime_.assign(n, 0);
    hasFix_.assign(n, false);

    const auto points = clean(telemetry.gps);
    if (points.size() < 2) return;

    // One point without a speed makes all speeds come from positions, as the loop below
    // dereferences the speed of both neighbours.
    const bool hasSpeeds = std::all_of(points.begin(), points.end(), [](const GPSPoint& p) { return p.speed; });
    const double firstTime = points.front().time;
    const double lastTime = points.back().time;
    // Sample times only grow, so the pair of surrounding points moves forward in a single pass. It
    // stops at the last two points, which keeps pair + 1 in range.
    size_t pair = 0;
    for (size_t j = 0; j < n; ++j) {
        const double t = static_cast<double>(j) / kRate;
        while (pair + 2 < points.size() && points[pair + 1].time <= t) ++pair;
        const GPSPoint& a = points[pair];
        const GPSPoint& b = points[pair + 1];
        // Outside the pair the nearer point's values are held. These two cases also catch a pair
        // with equal times before the division.
        const double w = t <= a.time ? 0 : t >= b.time ? 1 : (t - a.time) / (b.time - a.time);
        lat_[j] = lerp(a.lat, b.lat, w);
        lon_[j] = lerp(a.lon, b.lon, w);
        alt_[j] = lerp(a.alt, b.alt, w);
        if (hasSpeeds) speed_[j] = lerp(*a.speed, *b.speed, w);
        const double nearest = std::min(std::abs(t - a.time), std::abs(t - b.time));
        // Between points at 10 s and 50 s, 12 s has a fix (2 s away) but 20 s has none (10 s
        // away). A 20 s gap has a fix throughout. Positions are interpolated either way.
        hasFix_[j] = t >= firstTime - kFixReach && t <= lastTime + kFixReach &&
                     (nearest <= kFixReach || b.time - a.time <= kBridgedGap);
    }

    if (!hasSpeeds) {
        // Needs the finished position lists. The span is 2 s in the middle and shrinks at the
        // ends: sample 0 of a long ride uses samples 0 to 10, which is 1 s. A single sample gets
        // speed 0.
        for (size_t k = 0; k < n; ++k) {
            const size_t lo = k >= kSpeedReach ? k - kSpeedReach : 0;
            const size_t hi = std::min(k + kSpeedReach, n - 1);
            speed_[k] =
                hi > lo ? Geo::distance(lat_[lo], lon_[lo], lat_[hi], lon_[hi]) / (static_cast<double>(hi - lo) / kRate)
                        : 0;
        }
    }
    speed_ = movingAverage(speed_, hasSpeeds ? 7 : 11);
    for (double& v : speed_) {
        // Written as a negation so that NaN becomes 0 too. The sums below then never decrease.
        if (!(v >= 0)) v = 0;
    }

    for (size_t j = 1; j < n; ++j) {
        // Each step uses the mean speed of its two samples: 0.4 m/s adds nothing, 0.8 m/s adds
        // 0.08 m but no moving time, and 2 m/s adds 0.2 m and 0.1 s.
        const double v = (speed_[j - 1] + speed_[j]) / 2;
        distance_[j] = distance_[j - 1] + (v >= kDistanceSpeed ? v * kSampleSeconds : 0);
        movingTime_[j] = movingTime_[j - 1] + (v > kMovingSpeed ? kSampleSeconds : 0);
    }
    maxSpeed_ = *std::max_element(speed_.begin(), speed_.end());
    isValid_ = true;
}

double TelemetrySeries::index(double at) const {
    // std::clamp would pass NaN through, and the callers convert the result to an integer.
    if (std::isnan(at)) at = 0;
    return std::clamp(at * kRate, 0.0, static_cast<double>(count() - 1));
}

TelemetryState TelemetrySeries::state(double at) const {
    const double x = index(at);
    // At 3.27 s the index is 32.7: samples 32 and 33 are blended with weight 0.7, the heading
    // spans samples 22 to 42, and the fix is that of sample 32. At the last sample both neighbours
    // are the same one.
    const auto i = static_cast<size_t>(x);
    const double f = x - static_cast<double>(i);
    const size_t next = std::min(i + 1, count() - 1);
    const auto interpolated = [&](const std::vector<double>& list) { return lerp(list[i], list[next], f); };
    const size_t from = i >= kHeadingReach ? i - kHeadingReach : 0;
    const size_t to = std::min(i + kHeadingReach, count() - 1);
    return {interpolated(lat_),
            interpolated(lon_),
            interpolated(alt_),
            interpolated(speed_),
            interpolated(distance_),
            interpolated(movingTime_),
            Geo::bearing(lat_[from], lon_[from], lat_[to], lon_[to]),
            isValid_ && hasFix_[i]};
}

std::optional<double> TelemetrySeries::speed(double at) const {
    if (!isValid_) return std::nullopt;
    const double x = index(at);
    const auto i = static_cast<size_t>(x);
    if (!hasFix_[i]) return std::nullopt;
    const size_t next = std::min(i + 1, count() - 1);
    return lerp(speed_[i], speed_[next], x - static_cast<double>(i));
}

IndexRange TelemetrySeries::indexRange(double start, double end) const {
    const auto lower = static_cast<size_t>(std::floor(index(start)));
    // Rounding outwards makes the samples enclose the range: 1.23 s to 1.51 s gives 12 to 16.
    const auto upper = static_cast<size_t>(std::ceil(index(end)));
    return {lower, std::max(lower, upper)};
}

}  // namespace quarrow
