#include "QuarrowKit/Align/RouteAligner.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace quarrow::RouteAligner {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kSampleRate = 10;            // of both series
constexpr double kStep = 0.1;                 // seconds between the places followed along the route
constexpr double kMinPointSpacing = 2;        // m between kept route points
constexpr double kMinRouteLength = 20;        // m
constexpr double kStartDirectionReach = 15;   // m along the route that set A's start direction
constexpr std::size_t kDirectionReach = 10;   // B samples either side of a pass's closest point
constexpr std::size_t kCrossingReach = 50;    // B samples either side searched for the start-line crossing
constexpr double kFirstWindow = 30;           // m of route searched for the first place
constexpr double kWindowBack = 15;            // m behind the progress searched later
constexpr double kWindowAhead = 40;           // m ahead at least, …
constexpr double kWindowAheadBase = 25;       // … else this plus …
constexpr double kWindowAheadPerSpeed = 0.4;  // … this many metres per m/s of speed
constexpr double kOffRoute = 40;              // m from the route beyond which a rider has left it
constexpr int kOffRouteSteps = 100;           // steps (10 s) a rider may stay off the route
constexpr double kRouteEndReach = 1;          // m before the route's end at which a walk is done

double norm(Vec2 v) { return std::hypot(v.x, v.y); }
Vec2 minus(Vec2 p, Vec2 q) { return {p.x - q.x, p.y - q.y}; }
double dot(Vec2 p, Vec2 q) { return p.x * q.x + p.y * q.y; }

// A closed range cut to the span a series covers, so that no walk runs past the ride's end; a bound that
// is not a number gives the span's own.
ClosedRange within(ClosedRange range, const TelemetrySeries& series) {
    const ClosedRange span{0, series.duration()};
    const double lower = span.clamped(range.lower, span.lower);
    return {lower, std::max(lower, span.clamped(range.upper, span.upper))};
}

struct Followed {
    std::vector<double> times;
    std::vector<double> progress;
};

// Follows a ride along the route from `from` to `to` seconds: its progress is the farthest route distance
// near it so far, never going back; a rider more than 40 m off the route for over 10 s ends the walk.
Followed follow(const TelemetrySeries& series, const LocalProjection& projection, const Route& route, double from,
                double to, const std::stop_token& stop) {
    Followed followed;
    double progress = 0;
    int offRouteSteps = 0;
    for (std::size_t step = 0;; ++step) {
        const double t = from + static_cast<double>(step) * kStep;
        if (!(t <= to + 1e-9)) break;
        base::throwIfStopped(stop);
        const TelemetryState state = series.state(t);
        const double ahead = std::max(kWindowAheadPerSpeed * state.speed + kWindowAheadBase, kWindowAhead);
        const auto nearest =
            step == 0 ? route.nearest(projection.xy(state.lat, state.lon), 0, kFirstWindow)
                      : route.nearest(projection.xy(state.lat, state.lon), progress - kWindowBack, progress + ahead);
        if (nearest.d > kOffRoute) {
            if (++offRouteSteps > kOffRouteSteps) break;
        } else {
            offRouteSteps = 0;
            progress = std::max(progress, nearest.s);
        }
        followed.times.push_back(t);
        followed.progress.push_back(progress);
        if (progress >= route.length() - kRouteEndReach) break;
    }
    return followed;
}

struct Pass {
    std::size_t closest = 0;  // index of B's point nearest A's start
    double distance = 0;      // its distance from A's start, m
};

}  // namespace

Route::Nearest Route::nearest(Vec2 point, double sLo, double sHi) const {
    if (points.empty() || distances.size() < points.size()) return {0, kInfinity};
    const auto after = std::upper_bound(distances.begin(), distances.end(), sLo);
    std::size_t i = after == distances.begin() ? 0 : static_cast<std::size_t>(after - distances.begin()) - 1;
    Nearest best{distances[i], kInfinity};
    for (; i + 1 < points.size() && distances[i] <= sHi; ++i) {
        const Vec2 segment = minus(points[i + 1], points[i]);
        const double squared = dot(segment, segment);
        const double f = squared > 0 ? std::clamp(dot(minus(point, points[i]), segment) / squared, 0.0, 1.0) : 0;
        const double d = norm(minus(point, {points[i].x + f * segment.x, points[i].y + f * segment.y}));
        if (d < best.d) best = {distances[i] + f * (distances[i + 1] - distances[i]), d};
    }
    return best;
}

RideAlignment align(const TelemetrySeries& a, ClosedRange aRange, const TelemetrySeries& b,
                    std::optional<ClosedRange> bSearch, std::optional<double> bHint, double startThreshold,
                    std::stop_token stop) {
    if (!a.isValid()) throw QuarrowError::noTelemetry("ride A has no GPS");
    if (!b.isValid()) throw QuarrowError::noTelemetry("ride B has no GPS");
    const ClosedRange section = within(aRange, a);
    const ClosedRange searched = within(bSearch.value_or(ClosedRange{0, b.duration()}), b);

    const IndexRange aSamples = a.indexRange(section.lower, section.upper);
    std::optional<LocalProjection> projection;
    for (std::size_t i = aSamples.lower; i <= aSamples.upper && !projection; ++i) {
        if (a.hasFix()[i]) projection.emplace(a.lat()[i], a.lon()[i]);
    }
    if (!projection) throw QuarrowError::noTelemetry("ride A clip has no GPS fix");

    Route route;
    for (std::size_t i = aSamples.lower; i <= aSamples.upper; ++i) {
        if (!a.hasFix()[i]) continue;
        const Vec2 p = projection->xy(a.lat()[i], a.lon()[i]);
        if (route.points.empty()) {
            route.distances.push_back(0);
        } else {
            const double step = norm(minus(p, route.points.back()));
            if (step < kMinPointSpacing) continue;
            route.distances.push_back(route.distances.back() + step);
        }
        route.points.push_back(p);
    }
    if (route.points.size() < 2 || !(route.length() > kMinRouteLength)) {
        throw QuarrowError::alignmentFailed("ride A barely moves in the selected clip");
    }

    const Vec2 origin = route.points.front();
    const auto reach = std::find_if(route.distances.begin(), route.distances.end(),
                                    [](double s) { return s >= kStartDirectionReach; });
    const Vec2 towards = reach == route.distances.end()
                             ? route.points.back()
                             : route.points[static_cast<std::size_t>(reach - route.distances.begin())];
    const double towardsLength = norm(minus(towards, origin));
    const Vec2 direction = towardsLength > 0
                               ? Vec2{(towards.x - origin.x) / towardsLength, (towards.y - origin.y) / towardsLength}
                               : Vec2{1, 0};

    const IndexRange bSamples = b.indexRange(searched.lower, searched.upper);
    std::vector<Vec2> bPoints;
    bPoints.reserve(bSamples.upper - bSamples.lower + 1);
    for (std::size_t i = bSamples.lower; i <= bSamples.upper; ++i) {
        bPoints.push_back(projection->xy(b.lat()[i], b.lon()[i]));
    }
    const auto bTime = [&](double index) { return (static_cast<double>(bSamples.lower) + index) / kSampleRate; };
    const auto bHasFix = [&](std::size_t j) { return static_cast<bool>(b.hasFix()[bSamples.lower + j]); };

    std::vector<Pass> passes;
    std::optional<Pass> open;
    double closestApproach = kInfinity;
    for (std::size_t j = 0; j < bPoints.size(); ++j) {
        const double d = norm(minus(bPoints[j], origin));
        closestApproach = std::min(closestApproach, d);
        if (!bHasFix(j)) continue;
        if (d <= startThreshold) {
            if (!open || d < open->distance) open = Pass{j, d};
        } else if (open) {
            passes.push_back(*open);
            open.reset();
        }
    }
    if (open) passes.push_back(*open);
    if (passes.empty()) {
        throw QuarrowError::alignmentFailed(base::formatted(
            "ride B never passes within %.0f m of A's start (closest %.0f m)", startThreshold, closestApproach));
    }

    const std::size_t lastPoint = bPoints.size() - 1;
    std::vector<Pass> sameWay;
    for (const Pass& pass : passes) {
        const Vec2 before = bPoints[pass.closest >= kDirectionReach ? pass.closest - kDirectionReach : 0];
        const Vec2 after = bPoints[std::min(pass.closest + kDirectionReach, lastPoint)];
        if (dot(direction, minus(after, before)) > 0) sameWay.push_back(pass);
    }
    const std::vector<Pass>& candidates = sameWay.empty() ? passes : sameWay;
    Pass chosen = candidates.front();
    if (bHint) {
        for (const Pass& pass : candidates) {
            if (std::abs(bTime(static_cast<double>(pass.closest)) - *bHint) <
                std::abs(bTime(static_cast<double>(chosen.closest)) - *bHint)) {
                chosen = pass;
            }
        }
    }

    // B's start is where it crosses the line through A's start, square to A's way, going forward.
    const double closestTime = bTime(static_cast<double>(chosen.closest));
    double bStart = closestTime;
    std::optional<double> crossing;
    const auto along = [&](std::size_t j) { return dot(direction, minus(bPoints[j], origin)); };
    const std::size_t firstSegment = chosen.closest >= kCrossingReach ? chosen.closest - kCrossingReach : 0;
    const std::size_t pastSegments = std::min(chosen.closest + kCrossingReach, lastPoint);
    for (std::size_t m = firstSegment; m < pastSegments; ++m) {
        const double h0 = along(m);
        const double h1 = along(m + 1);
        if (!(h0 <= 0 && h1 > 0)) continue;
        const double f = h1 != h0 ? -h0 / (h1 - h0) : 0;
        const double time = bTime(static_cast<double>(m) + f);
        if (!crossing || std::abs(time - closestTime) < std::abs(*crossing - closestTime)) crossing = time;
    }
    if (crossing) bStart = *crossing;

    Followed followedA = follow(a, *projection, route, section.lower, section.upper, stop);
    Followed followedB = follow(b, *projection, route, bStart, searched.upper, stop);
    if (followedA.times.size() < 2 || followedB.times.size() < 2) {
        throw QuarrowError::alignmentFailed("not enough overlapping GPS");
    }

    RideAlignment alignment;
    alignment.aStart = section.lower;
    alignment.aEnd = section.upper;
    alignment.bStart = bStart;
    alignment.bAvailableEnd = searched.upper;
    alignment.startOffsetMeters = chosen.distance;
    alignment.routeLength = route.length();
    alignment.coveredLength = followedB.progress.back();
    alignment.aT = std::move(followedA.times);
    alignment.aS = std::move(followedA.progress);
    alignment.bT = std::move(followedB.times);
    alignment.bS = std::move(followedB.progress);
    alignment.method = RideAlignment::Method::gps;
    return alignment;
}

}  // namespace quarrow::RouteAligner
