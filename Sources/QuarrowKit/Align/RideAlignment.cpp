/*
 * Builds an alignment from sync marks and answers position, time and gap queries on any alignment.
 * manual() reduces the marks to two short series, B's time against position and A's, and the
 * queries interpolate in these forwards (time to position) or backwards (position to first time).
 * The gap and the position-locked maps chain the two: A's time gives a position, and that position
 * gives B's time. Only gap() and summary() branch on the method, because gaps from marks are read
 * from the marks themselves.
 */
#include "QuarrowKit/Align/RideAlignment.h"

#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Align/Interp.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quarrow {
namespace {

constexpr double kShortestSection = 0.5;  // seconds of A that must lie on B's footage

// The marks as two parallel series, so that Interp can look up either one by the other. Needs at
// least one mark, with both series in rising order.
struct MarkTimes {
    std::vector<double> a;
    std::vector<double> b;

    explicit MarkTimes(const std::vector<SyncMark>& marks) {
        for (const auto& mark : marks) {
            a.push_back(mark.a);
            b.push_back(mark.b);
        }
    }

    // B's time at a time of A: between the marks by the marks, outside them at A's own rate.
    double toB(double t) const {
        if (t <= a.front()) return b.front() + (t - a.front());
        if (t >= a.back()) return b.back() + (t - a.back());
        return Interp::at(a, b, t);
    }

    // The time of A at which B's footage begins.
    double footageStart() const {
        // Inverts toB() for a B time of 0. With a first mark at a = 10, b = 4, B's footage begins
        // at 6 s of A; when the marks straddle 0, the swapped lookup finds the place between them.
        if (b.front() >= 0) return a.front() - b.front();
        if (b.back() <= 0) return a.back() - b.back();
        return Interp::at(b, a, 0);
    }
};

}  // namespace

RideAlignment RideAlignment::manual(std::vector<SyncMark> marks, ClosedRange aRange, double bDuration) {
    std::stable_sort(marks.begin(), marks.end(), [](const SyncMark& x, const SyncMark& y) { return x.a < y.a; });
    if (marks.empty()) throw QuarrowError::alignmentFailed("add a sync mark: find the same spot in both videos");
    for (std::size_t k = 1; k < marks.size(); ++k) {
        // Strictly rising B times keep the inverse lookup in footageStart() unambiguous. The
        // negated test also rejects a time that is not a number.
        if (!(marks[k].b > marks[k - 1].b)) {
            throw QuarrowError::alignmentFailed(base::formatted(
                "marks %d and %d are in a different order in B than in A \u2014 marks must follow the trail in both "
                "videos",
                k, k + 1));
        }
    }
    const MarkTimes times(marks);
    const double hi = aRange.upper;
    const double aStart = std::max(aRange.lower, times.footageStart());
    if (!(hi > aStart + kShortestSection)) {
        throw QuarrowError::alignmentFailed("the section on A ends before ride B's footage begins");
    }

    // toB() is linear between marks, so the section's ends and the marks strictly inside it
    // describe it in full; the strict bounds keep a mark at an end from being added twice.
    std::vector<double> knotsA = {aStart};
    for (const double a : times.a) {
        if (a > aStart && a < hi) knotsA.push_back(a);
    }
    knotsA.push_back(hi);
    std::vector<double> knotsB;
    for (const double a : knotsA) knotsB.push_back(times.toB(a));

    const auto pastB = std::find_if(knotsB.begin(), knotsB.end(), [&](double b) { return b > bDuration; });
    if (pastB == knotsB.begin())
        throw QuarrowError::alignmentFailed("the marks put the section after the end of ride B");
    if (pastB != knotsB.end()) {
        const auto j = static_cast<std::size_t>(pastB - knotsB.begin());
        // Cuts the segment where B's footage runs out. From A 10 to 30 and B 4 to 24 with a
        // bDuration of 14, lastA is 10 + 10 / 20 * 20 = 20. The divisor is positive because knot j
        // - 1 is at or before bDuration and knot j is past it. This has to be read before the
        // resize drops knot j.
        const double lastA =
            knotsA[j - 1] + (bDuration - knotsB[j - 1]) / (knotsB[j] - knotsB[j - 1]) * (knotsA[j] - knotsA[j - 1]);
        knotsA.resize(j);
        knotsB.resize(j);
        knotsA.push_back(lastA);
        knotsB.push_back(bDuration);
    }

    RideAlignment alignment;
    alignment.aStart = aStart;
    alignment.aEnd = hi;
    alignment.bStart = times.toB(aStart);
    alignment.bAvailableEnd = bDuration;
    alignment.startOffsetMeters = 0;
    alignment.routeLength = hi - aStart;
    alignment.coveredLength = knotsA.back() - aStart;
    alignment.aT = {aStart, hi};
    // A's position is its own elapsed time, a straight line that two points describe.
    alignment.aS = {0, hi - aStart};
    alignment.bT = knotsB;
    // B's position at a knot is the section time A shows at the matching moment, which puts both
    // rides on one scale.
    for (const double a : knotsA) alignment.bS.push_back(a - aStart);
    alignment.method = Method::manual;
    alignment.marks = std::move(marks);
    return alignment;
}

double RideAlignment::aDistance(double at) const { return Interp::at(aT, aS, at); }

double RideAlignment::bDistance(double at) const { return Interp::at(bT, bS, at); }

std::optional<double> RideAlignment::aTime(double atDistance) const { return Interp::firstReach(aT, aS, atDistance); }

std::optional<double> RideAlignment::bTime(double atDistance) const { return Interp::firstReach(bT, bS, atDistance); }

std::optional<double> RideAlignment::gap(double atATime) const {
    const double t = atATime;
    if (method == Method::manual) {
        if (marks.size() < 2 || !(t >= marks.front().a - 1e-6 && t <= marks.back().a + 1e-6)) return std::nullopt;
        const MarkTimes times(marks);
        // Time B has taken since its start, less the time A has taken: with aStart 10, bStart 4
        // and B at 27 when A is at 30, the gap is 23 - 20 = 3 s.
        return (Interp::at(times.a, times.b, t) - bStart) - (t - aStart);
    }
    const double position = aDistance(t);
    if (!(position <= coveredLength)) return std::nullopt;
    const auto b = bTime(position);
    // A's first arrival at the position is used instead of t, so while A stands still the gap
    // stays what it was on arrival.
    const auto a = aTime(position);
    if (!a || !b) return std::nullopt;
    return (*b - bStart) - (*a - aStart);
}

double RideAlignment::raceDuration() const { return std::max(std::min(bAvailableEnd - bStart, aEnd - aStart), 0.0); }

RideAlignment::TimeMaps RideAlignment::positionLockedMaps(double step) const {
    if (!(step > 0) || !std::isfinite(step)) {
        throw std::invalid_argument("position-locked maps need a positive step, not " + std::to_string(step));
    }
    std::vector<double> comp;
    std::vector<double> bSource;
    double elapsed = 0;
    for (double t = aStart; t <= aEnd + 1e-9; t = aStart + elapsed) {
        const double position = aDistance(t);
        if (position > coveredLength) break;
        const auto tb = bTime(position);
        if (!tb) break;
        comp.push_back(elapsed);
        bSource.push_back(bSource.empty() ? *tb : std::max(*tb, bSource.back()));
        elapsed += step;
    }
    // A step longer than the section yields a single sample; one millisecond at normal speed from
    // both starts stands in, so each map still spans some time.
    if (comp.size() < 2) {
        comp = {0, 0.001};
        bSource = {bStart, bStart + 0.001};
    }
    // A's map ends at the last sample B has, so both maps have the same length even when the loop
    // stopped early.
    const double length = comp.back();
    return {TimeMap::linear(aStart, length), TimeMap(std::move(comp), std::move(bSource))};
}

std::string RideAlignment::summary(UnitSystem units) const {
    const std::string bStartText = TimeFormat::clock(bStart, true);
    if (method == Method::gps) {
        const double percent = routeLength == 0 ? 0 : coveredLength * 100 / routeLength;
        return base::formatted(
            "B crosses A's start at %s (%.1f %s away). Route %.2f %s, B on route for %.2f %s (%.0f%%).", bStartText,
            elevation(units, startOffsetMeters), base::asciiLowercased(elevationUnit(units)),
            distance(units, routeLength), base::asciiLowercased(distanceUnit(units)), distance(units, coveredLength),
            base::asciiLowercased(distanceUnit(units)), percent);
    }
    std::string text = "Synced by " + countText(marks.size(), "mark") + " \u00B7 B starts at " + bStartText;
    // Marks outside the section do not count: with marks at 5, 20 and 90 s and a section from 10
    // to 60, only one is left and the text asks for a later mark.
    std::vector<double> inSection;
    for (const auto& mark : marks) {
        if (mark.a >= aStart - 1e-6 && mark.a <= aEnd + 1e-6) inSection.push_back(mark.a);
    }
    const auto lastGap = inSection.size() >= 2 ? gap(inSection.back()) : std::nullopt;
    if (lastGap) {
        return text + base::formatted(" \u00B7 at the last mark %s is ahead by %.1f s", *lastGap >= 0 ? "A" : "B",
                                      std::abs(*lastGap));
    }
    return text + " \u00B7 add a later mark (a checkpoint) to measure the gap";
}

}  // namespace quarrow
