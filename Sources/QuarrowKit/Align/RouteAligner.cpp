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

// A's route: the positions of the section's samples that have a fix, each kept point at least 2 m from the
// one before.
Route routeOf(const TelemetrySeries& a, IndexRange samples, const LocalProjection& projection) {
    Route route;
    for (std::size_t i = samples.lower; i <= samples.upper; ++i) {
        if (!a.hasFix()[i]) continue;
        const Vec2 p = projection.xy(a.lat()[i], a.lon()[i]);
        if (route.points.empty()) {
            route.distances.push_back(0);
        } else {
            const double step = norm(minus(p, route.points.back()));
            if (step < kMinPointSpacing) continue;
            route.distances.push_back(route.distances.back() + step);
        }
        route.points.push_back(p);
    }
    return route;
}

// The unit vector from the route's first point to its first point 15 m along (its last when none is).
Vec2 startDirection(const Route& route) {
    const auto reach = std::find_if(route.distances.begin(), route.distances.end(),
                                    [](double s) { return s >= kStartDirectionReach; });
    const Vec2 from = route.points.front();
    const Vec2 to = reach == route.distances.end()
                        ? route.points.back()
                        : route.points[static_cast<std::size_t>(reach - route.distances.begin())];
    const double length = norm(minus(to, from));
    return length > 0 ? Vec2{(to.x - from.x) / length, (to.y - from.y) / length} : Vec2{1, 0};
}

// B's positions over the samples searched, fixed or not, counted from the first of them.
struct Track {
    const TelemetrySeries& series;
    IndexRange samples;
    std::vector<Vec2> points;

    Track(const TelemetrySeries& series, IndexRange samples, const LocalProjection& projection)
        : series(series), samples(samples) {
        points.reserve(samples.upper - samples.lower + 1);
        for (std::size_t i = samples.lower; i <= samples.upper; ++i) {
            points.push_back(projection.xy(series.lat()[i], series.lon()[i]));
        }
    }

    double time(double index) const { return (static_cast<double>(samples.lower) + index) / kSampleRate; }
    bool hasFix(std::size_t j) const { return series.hasFix()[samples.lower + j]; }
    std::size_t last() const { return points.size() - 1; }
};

// The runs of B's fixed points within `threshold` of A's start, each with its closest point.
std::vector<Pass> passesOf(const Track& b, Vec2 start, double threshold) {
    std::vector<Pass> passes;
    std::optional<Pass> open;
    for (std::size_t j = 0; j < b.points.size(); ++j) {
        if (!b.hasFix(j)) continue;
        const double d = norm(minus(b.points[j], start));
        if (d <= threshold) {
            if (!open || d < open->distance) open = Pass{j, d};
        } else if (open) {
            passes.push_back(*open);
            open.reset();
        }
    }
    if (open) passes.push_back(*open);
    if (passes.empty()) {
        double closest = kInfinity;
        for (const Vec2& p : b.points) closest = std::min(closest, norm(minus(p, start)));
        throw QuarrowError::alignmentFailed(
            base::formatted("ride B never passes within %.0f m of A's start (closest %.0f m)", threshold, closest));
    }
    return passes;
}

// The pass along which B goes A's way (any pass when none does): the first, or the one nearest the hint.
Pass chosenPass(const std::vector<Pass>& passes, const Track& b, Vec2 direction, std::optional<double> hint) {
    std::vector<Pass> sameWay;
    for (const Pass& pass : passes) {
        const Vec2 before = b.points[pass.closest >= kDirectionReach ? pass.closest - kDirectionReach : 0];
        const Vec2 after = b.points[std::min(pass.closest + kDirectionReach, b.last())];
        if (dot(direction, minus(after, before)) > 0) sameWay.push_back(pass);
    }
    const std::vector<Pass>& candidates = sameWay.empty() ? passes : sameWay;
    Pass chosen = candidates.front();
    if (!hint) return chosen;
    const auto fromHint = [&](const Pass& pass) { return std::abs(b.time(static_cast<double>(pass.closest)) - *hint); };
    for (const Pass& pass : candidates) {
        if (fromHint(pass) < fromHint(chosen)) chosen = pass;
    }
    return chosen;
}

// When B crosses the line through A's start square to A's way, going forward, within 5 s of the pass's
// closest point (the crossing nearest it); the closest point's time when it never does.
double startCrossing(const Track& b, const Pass& pass, Vec2 start, Vec2 direction) {
    const double closestTime = b.time(static_cast<double>(pass.closest));
    const auto ahead = [&](std::size_t j) { return dot(direction, minus(b.points[j], start)); };
    std::optional<double> crossing;
    const std::size_t first = pass.closest >= kCrossingReach ? pass.closest - kCrossingReach : 0;
    const std::size_t past = std::min(pass.closest + kCrossingReach, b.last());
    for (std::size_t m = first; m < past; ++m) {
        const double h0 = ahead(m);
        const double h1 = ahead(m + 1);
        if (!(h0 <= 0 && h1 > 0)) continue;
        const double time = b.time(static_cast<double>(m) + (h1 != h0 ? -h0 / (h1 - h0) : 0));
        if (!crossing || std::abs(time - closestTime) < std::abs(*crossing - closestTime)) crossing = time;
    }
    return crossing.value_or(closestTime);
}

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

    const Route route = routeOf(a, aSamples, *projection);
    if (route.points.size() < 2 || !(route.length() > kMinRouteLength)) {
        throw QuarrowError::alignmentFailed("ride A barely moves in the selected clip");
    }
    const Vec2 start = route.points.front();
    const Vec2 direction = startDirection(route);

    const Track track(b, b.indexRange(searched.lower, searched.upper), *projection);
    const Pass chosen = chosenPass(passesOf(track, start, startThreshold), track, direction, bHint);
    const double bStart = startCrossing(track, chosen, start, direction);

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
