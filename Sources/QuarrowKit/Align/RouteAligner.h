#pragma once

#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Core/Geo.h"

#include <optional>
#include <stop_token>
#include <vector>

namespace quarrow {

class TelemetrySeries;

/// Lines up two rides of one trail by their GPS for the side-by-side comparison: draws A's section as a
/// route in local metres, finds where B passes A's start going A's way, and follows both rides along the
/// route in tenth-second steps. Every walk and list is bounded by the rides' own series (a section or a
/// search range that claims more is cut to the ride), never by a time that was asked for. Pure; any thread.
namespace RouteAligner {

/// A's route as a polyline in metres of the local projection (x east, y north), with the distance along the
/// route at each point (0 at the first, never decreasing).
struct Route {
    struct Nearest {
        double s = 0;  // route distance of the nearest point, m
        double d = 0;  // its distance from the point asked about, m
    };

    std::vector<Vec2> points;
    std::vector<double> distances;

    double length() const { return distances.empty() ? 0 : distances.back(); }

    /// The nearest point on the segments that start within route distances `sLo` … `sHi`, and its distance;
    /// (the distance at `sLo`'s point, infinity) when no segment starts there.
    Nearest nearest(Vec2 point, double sLo, double sHi) const;
};

/// The GPS alignment of A's section `aRange` with B, whose start is looked for in `bSearch` (default all of
/// B), preferring the pass of A's start nearest `bHint` seconds of B when given; B must pass within
/// `startThreshold` metres of A's start. Throws `QuarrowError`: no telemetry when a ride has no GPS or A's
/// section no fix; alignment failed when A barely moves, B never passes A's start, or the two overlap too
/// little. Throws `base::CancellationError` when stopped.
RideAlignment align(const TelemetrySeries& a, ClosedRange aRange, const TelemetrySeries& b,
                    std::optional<ClosedRange> bSearch, std::optional<double> bHint, double startThreshold,
                    std::stop_token stop = {});

}  // namespace RouteAligner
}  // namespace quarrow
