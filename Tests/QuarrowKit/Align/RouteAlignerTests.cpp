#include "QuarrowKit/Align/RouteAligner.h"

#include "Platform/Foundation/Cancellation.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <stop_token>
#include <vector>

namespace quarrow {
namespace {

using RouteAligner::Route;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
const LocalProjection kPlane(46.05, 14.5);

// A loop of 150 m radius through the origin: heading east there, turning left.
constexpr double kRadius = 150;
const double kLoop = 2 * std::numbers::pi * kRadius;

Vec2 onLoop(double s) {
    const double angle = s / kRadius;
    return {kRadius * std::sin(angle), kRadius * (1 - std::cos(angle))};
}

Vec2 offLoop(double s, double outward) {
    const double angle = s / kRadius;
    const Vec2 p = onLoop(s);
    return {p.x + outward * std::sin(angle), p.y - outward * std::cos(angle)};
}

// A ride that is at `where(t)` (metres in the plane), recorded at 10 Hz with a 3D fix for `seconds`.
TelemetrySeries ridden(double seconds, const std::function<Vec2(double)>& where) {
    Telemetry telemetry;
    for (int i = 0; i <= static_cast<int>(std::round(seconds * 10)); ++i) {
        const double t = i / 10.0;
        const Vec2 p = where(t);
        const Vec2 before = where(t - 0.05);
        const Vec2 after = where(t + 0.05);
        const double speed = std::hypot(after.x - before.x, after.y - before.y) / 0.1;
        telemetry.gps.push_back({t, kPlane.lat0 + p.y / kPlane.ky, kPlane.lon0 + p.x / kPlane.kx, 300, speed, 3, 1.0});
    }
    return TelemetrySeries(telemetry, seconds);
}

// Ride A: one lap at 8 m/s from the origin.
TelemetrySeries rideA() {
    return ridden(125, [](double t) { return onLoop(8 * t); });
}

// Ride B: the same loop at 10 m/s from 150 m before A's start, so it crosses A's start at 15 s.
TelemetrySeries rideB(double seconds = 120) {
    return ridden(seconds, [](double t) { return onLoop(10 * t - 150); });
}

bool neverDecreases(const std::vector<double>& values) { return std::is_sorted(values.begin(), values.end()); }

TEST(RouteAligner, FollowsTwoLapsOfOneLoop) {
    const auto a = rideA();
    const auto b = rideB();
    const RideAlignment alignment = RouteAligner::align(a, {0, 110}, b, std::nullopt, std::nullopt, 30);
    EXPECT_EQ(alignment.method, RideAlignment::Method::gps);
    EXPECT_EQ(alignment.aStart, 0);
    EXPECT_EQ(alignment.aEnd, 110);
    EXPECT_NEAR(alignment.bStart, 15, 0.02);
    EXPECT_EQ(alignment.bAvailableEnd, 120);
    EXPECT_LT(alignment.startOffsetMeters, 0.5);
    EXPECT_NEAR(alignment.routeLength, 880, 3);
    EXPECT_GE(alignment.coveredLength, alignment.routeLength - 1);
    EXPECT_TRUE(alignment.marks.empty());
    EXPECT_TRUE(neverDecreases(alignment.aS));
    EXPECT_TRUE(neverDecreases(alignment.bS));
    EXPECT_EQ(alignment.aT.front(), 0);
    EXPECT_NEAR(alignment.aT[1], 0.1, 1e-12);
    EXPECT_EQ(alignment.bT.front(), alignment.bStart);

    // A is 400 m along at 50 s; B, 2 m/s faster, got there at 55 s, 40 s after its start: 10 s ahead.
    EXPECT_NEAR(*alignment.gap(50), -10, 0.15);
    EXPECT_NEAR(*alignment.gap(100), -20, 0.15);
    EXPECT_THAT(alignment.summary(UnitSystem::metric), HasSubstr("B crosses A's start at 0:15.0 ("));
    const auto maps = alignment.positionLockedMaps(0.5);
    EXPECT_NEAR(maps.b.source(40), 15 + 32, 0.15);  // where A is after 40 s, B is 32 s after its start
}

TEST(RouteAligner, TakesThePassThatGoesAsAGoes) {
    const auto a = rideA();
    // B rides the loop backwards through A's start (at 10 s), turns, and crosses it forwards at 30 s.
    const auto b = ridden(150, [](double t) { return onLoop(t <= 20 ? 100 - 10 * t : -100 + 10 * (t - 20)); });
    for (const std::optional<double> hint : {std::optional<double>(), std::optional<double>(10)}) {
        const auto alignment = RouteAligner::align(a, {0, 100}, b, std::nullopt, hint, 30);
        EXPECT_NEAR(alignment.bStart, 30, 0.02);
    }

    // Laps forwards: the first pass, or the one nearer the hint.
    const auto twice = rideB(250);
    const double secondLap = 15 + kLoop / 10;
    struct Case {
        std::optional<double> hint;
        double bStart;
    };
    const double thirdLap = secondLap + kLoop / 10;
    const Case cases[] = {{std::nullopt, 15}, {100, secondLap}, {60, 15}, {190, thirdLap}, {-40, 15}};
    for (const auto& [hint, bStart] : cases) {
        EXPECT_NEAR(RouteAligner::align(a, {0, 100}, twice, std::nullopt, hint, 30).bStart, bStart, 0.02)
            << hint.value_or(kNaN);
    }
    // A search range that leaves out the first lap finds the second.
    EXPECT_NEAR(RouteAligner::align(a, {0, 100}, twice, ClosedRange{60, 250}, std::nullopt, 30).bStart, secondLap,
                0.02);
}

TEST(RouteAligner, WithoutACrossingBStartsAtItsClosestPoint) {
    const auto a = rideA();
    // B rides north 10 m beyond A's start line: it never crosses it.
    const auto b = ridden(20, [](double t) { return Vec2{10, -50 + 5 * t}; });
    const auto alignment = RouteAligner::align(a, {0, 100}, b, std::nullopt, std::nullopt, 30);
    EXPECT_DOUBLE_EQ(alignment.bStart, 10);
    EXPECT_NEAR(alignment.startOffsetMeters, 10, 1e-6);
}

TEST(RouteAligner, LeavingTheRouteForMoreThanTenSecondsEndsTheRide) {
    const auto a = rideA();
    struct Case {
        double away;  // seconds of the detour, more than 40 m off the route for about three quarters of it
        bool ends;
    };
    for (const auto& [away, ends] : {Case{6, false}, Case{20, true}}) {
        SCOPED_TRACE(away);
        // B leaves the loop at 300 m along (45 s), goes up to 100 m out and back, then rides on.
        const auto b = ridden(160, [away](double t) {
            if (t < 45) return onLoop(10 * t - 150);
            if (t < 45 + away) return offLoop(300, 100 * std::sin(std::numbers::pi * (t - 45) / away));
            return onLoop(300 + 10 * (t - 45 - away));
        });
        const auto alignment = RouteAligner::align(a, {0, 110}, b, std::nullopt, std::nullopt, 30);
        EXPECT_TRUE(neverDecreases(alignment.bS));
        if (ends) {
            EXPECT_NEAR(alignment.coveredLength, 300, 5);
            // More than 40 m out from 45 + 0.13 × 20 s; the walk gives up after 10 s of that.
            EXPECT_NEAR(alignment.bT.back(), 45 + 0.131 * 20 + 10, 0.3);
            EXPECT_EQ(alignment.gap(50), std::nullopt);  // A is 400 m along, where B never got
            EXPECT_TRUE(alignment.gap(30).has_value());
        } else {
            EXPECT_GE(alignment.coveredLength, alignment.routeLength - 1);
            EXPECT_NEAR(alignment.bDistance(46), alignment.bDistance(44.5 + away), 6);  // held while away
        }
    }
}

TEST(RouteAligner, ProgressNeverRunsBackwards) {
    // A rides 200 m, doubles back 60 m, then rides on: its route runs over the doubled stretch twice.
    const auto a = ridden(70, [](double t) {
        const double s = t < 25 ? 8 * t : t < 32.5 ? 200 - 8 * (t - 25) : 140 + 8 * (t - 32.5);
        return onLoop(s);
    });
    const auto alignment = RouteAligner::align(a, {0, 70}, rideB(), std::nullopt, std::nullopt, 30);
    EXPECT_TRUE(neverDecreases(alignment.aS));
    EXPECT_TRUE(neverDecreases(alignment.bS));
    // Route points keep 2 m apart, so each turnaround cuts a few metres.
    EXPECT_NEAR(alignment.routeLength, 560, 8);
    EXPECT_NEAR(alignment.aDistance(30), 240, 5);  // 40 m back: on the way back, not the way out
    EXPECT_NEAR(alignment.aDistance(60), 480, 8);
}

TEST(RouteAligner, FailuresSayWhatWentWrong) {
    const auto a = rideA();
    const auto b = rideB();
    const TelemetrySeries noGPS(Telemetry{}, 60);
    const auto earlyFixOnly = ridden(20, [](double t) { return onLoop(8 * t); });
    const TelemetrySeries fixThenNothing(
        [] {
            Telemetry telemetry;
            for (int i = 0; i <= 200; ++i) telemetry.gps.push_back({i / 10.0, 46.05, 14.5 + i * 1e-5, 300, 8, 3, 1});
            return telemetry;
        }(),
        200);
    const auto standing = ridden(60, [](double t) { return Vec2{0.5 * std::sin(t), 0.5 * std::cos(3 * t)}; });
    const auto far = ridden(20, [](double t) { return Vec2{112.4, -50 + 5 * t}; });
    struct Case {
        const char* name;
        std::function<void()> align;
        const char* message;
    };
    const Case cases[] = {
        {"A without GPS",
         [&] {
             RouteAligner::align(noGPS, {0, 60}, b, std::nullopt, std::nullopt, 30);
         },
         "No GPS telemetry: ride A has no GPS"},
        {"B without GPS",
         [&] {
             RouteAligner::align(a, {0, 60}, noGPS, std::nullopt, std::nullopt, 30);
         },
         "No GPS telemetry: ride B has no GPS"},
        {"no fix in A's section",
         [&] {
             RouteAligner::align(fixThenNothing, {100, 150}, b, std::nullopt, std::nullopt, 30);
         },
         "No GPS telemetry: ride A clip has no GPS fix"},
        {"A stands still",
         [&] {
             RouteAligner::align(standing, {0, 60}, b, std::nullopt, std::nullopt, 30);
         },
         "Alignment failed: ride A barely moves in the selected clip"},
        {"A moves 16 m",
         [&] {
             RouteAligner::align(earlyFixOnly, {0, 2}, b, std::nullopt, std::nullopt, 30);
         },
         "Alignment failed: ride A barely moves in the selected clip"},
        {"B never near",
         [&] {
             RouteAligner::align(a, {0, 60}, far, std::nullopt, std::nullopt, 30);
         },
         "Alignment failed: ride B never passes within 30 m of A's start (closest 112 m)"},
        {"B searched only after its closest point",
         [&] {
             RouteAligner::align(a, {0, 60}, far, ClosedRange{18, 20}, std::nullopt, 30);
         },
         "Alignment failed: ride B never passes within 30 m of A's start (closest 119 m)"},
        {"B's search ends as it crosses",
         [&] {
             RouteAligner::align(a, {0, 60}, b, ClosedRange{0, 15.05}, std::nullopt, 30);
         },
         "Alignment failed: not enough overlapping GPS"},
    };
    for (const auto& [name, align, message] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THAT(align, ThrowsMessage<QuarrowError>(::testing::StrEq(message)));
    }
}

TEST(RouteAligner, RangesBeyondTheRidesAreCutToThem) {
    const auto a = rideA();
    const auto b = rideB();
    const auto alignment = RouteAligner::align(a, {-50, 1e12}, b, ClosedRange{-1e12, 1e15}, std::nullopt, 30);
    EXPECT_EQ(alignment.aStart, 0);
    EXPECT_EQ(alignment.aEnd, 125);
    EXPECT_EQ(alignment.bAvailableEnd, 120);
    EXPECT_LE(alignment.aT.back(), 125);
    EXPECT_LE(alignment.bT.back(), 120);
    const auto unbounded = RouteAligner::align(a, {kNaN, kNaN}, b, ClosedRange{kNaN, kInfinity}, kNaN, 30);
    EXPECT_EQ(unbounded.aEnd, 125);
    EXPECT_NEAR(unbounded.bStart, 15, 0.02);
}

TEST(RouteAligner, StopsWhenAsked) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(RouteAligner::align(rideA(), {0, 110}, rideB(), std::nullopt, std::nullopt, 30, stop.get_token()),
                 base::CancellationError);
}

TEST(RouteAligner, NearestLooksOnlyWithinTheWindow) {
    // A hairpin: out east 100 m, back west 10 m north of the way out.
    Route route;
    route.points = {{0, 0}, {100, 0}, {100, 0}, {0, 10}};
    route.distances = {0, 100, 100, 100 + std::hypot(100, 10)};
    struct Case {
        Vec2 point;
        double sLo, sHi;
        double s, d;
    };
    const double back = route.distances.back();
    constexpr double kOnTheWayBack = 150.548;  // (50, 8) projected onto the way back, 2.985 m from it
    const Case cases[] = {
        {{50, 8}, 0, 40, 50, 8},                      // the way out, though the way back is nearer
        {{50, 8}, 100, 250, kOnTheWayBack, 2.985},    // the way back
        {{50, 8}, -100, 1000, kOnTheWayBack, 2.985},  // everything: the nearest of all
        {{120, 0}, 90, 110, 100, 20},                 // past the hairpin's tip
        {{50, 8}, 300, 400, back, kInfinity},         // beyond the route: no segment
        {{-5, 0}, -50, -10, 0, kInfinity},            // the window ends before the route begins
        {{-5, 0}, -50, 0, 0, 5},                      // the first segment starts inside the window
    };
    for (const auto& [point, sLo, sHi, s, d] : cases) {
        SCOPED_TRACE(::testing::Message() << sLo << " … " << sHi);
        const auto nearest = route.nearest(point, sLo, sHi);
        EXPECT_NEAR(nearest.s, s, 1e-3);
        if (std::isinf(d)) {
            EXPECT_TRUE(std::isinf(nearest.d));
        } else {
            EXPECT_NEAR(nearest.d, d, 1e-3);
        }
    }
    EXPECT_TRUE(std::isinf(Route{}.nearest({0, 0}, 0, 10).d));
}

}  // namespace
}  // namespace quarrow
