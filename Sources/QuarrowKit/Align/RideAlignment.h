#pragma once

#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Align/SyncMark.h"
#include "QuarrowKit/Align/TimeMap.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quarrow {

/// How two rides of one route line up for a side-by-side comparison: which section of ride A is
/// compared, where ride B starts it, and how far along the common route each rider is at every moment.
/// A position is metres along A's route for a GPS alignment and seconds of A's clock since `aStart` for
/// one made from sync marks; every query works the same on both. A value, read from any thread.
struct RideAlignment {
    /// Stored by its text in the project file's compare entry.
    enum class Method { gps, manual };

    struct TimeMaps {
        TimeMap a;  // plays A in real time
        TimeMap b;  // keeps B at A's route position
    };

    double aStart = 0;             // seconds of A: start of the section compared
    double aEnd = 0;               // seconds of A: end of the section
    double bStart = 0;             // seconds of B at `aStart`
    double bAvailableEnd = 0;      // seconds of B: the last B time searched, or B's duration
    double startOffsetMeters = 0;  // how far B passes from A's start point; 0 for marks
    double routeLength = 0;        // metres of A's route (GPS) or seconds of the section (marks)
    double coveredLength = 0;      // how far B got along A's route, in the same unit
    std::vector<double> aT;        // A times …
    std::vector<double> aS;        // … and A's position at each, never decreasing
    std::vector<double> bT;        // B times …
    std::vector<double> bS;        // … and B's position along A's route at each, never decreasing
    Method method = Method::gps;
    std::vector<SyncMark> marks;  // sorted by `a`; empty for GPS

    /// The alignment of A's section `aRange` with a ride B of `bDuration` seconds by sync marks. Throws
    /// `QuarrowError` (alignment failed) without marks, with marks in another order in B than in A, or
    /// when the marks leave nothing of the section on B's footage.
    static RideAlignment manual(std::vector<SyncMark> marks, ClosedRange aRange, double bDuration);

    /// The position of A (or B) at a time of that ride.
    double aDistance(double at) const;
    double bDistance(double at) const;
    /// The first time A (or B) reaches a position; nothing beyond where the ride got.
    std::optional<double> aTime(double atDistance) const;
    std::optional<double> bTime(double atDistance) const;

    /// Seconds by which B is behind A at time `aTime` of A (negative: B is ahead); nothing where it cannot
    /// be measured (for marks: outside the marks, or with fewer than two).
    std::optional<double> gap(double atATime) const;
    /// How long both rides can be shown side by side in real time.
    double raceDuration() const;
    /// Maps that play A in real time and B at the same route position, sampled every `step` seconds; B's
    /// source time never goes backwards. Throws std::invalid_argument for a step that is not a positive
    /// number, which would never reach the end of the section.
    TimeMaps positionLockedMaps(double step) const;

    /// One line for the compare workspace's status line, its lengths in the rider's units.
    std::string summary(UnitSystem units) const;

    bool operator==(const RideAlignment&) const = default;
};

constexpr std::array<base::EnumCase<RideAlignment::Method>, 2> enumCases(RideAlignment::Method) {
    return {{{RideAlignment::Method::gps, "gps"}, {RideAlignment::Method::manual, "manual"}}};
}

}  // namespace quarrow
