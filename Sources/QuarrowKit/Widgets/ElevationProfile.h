#pragma once

#include "QuarrowKit/Telemetry/TelemetrySeries.h"
#include "QuarrowKit/Widgets/RideExtras.h"

#include <optional>
#include <utility>
#include <vector>

namespace quarrow {

/// The curve of the elevation-profile widget: the ride's smoothed elevation sampled once per composition
/// over the lane's route range, each sample placed along the profile by distance and normalised in height,
/// with the climb gained up to it. Made once when a composition is built and then read by the renderer for
/// every frame; an immutable value. All lists have the same length, at least 2.
struct ElevationProfile {
    /// The profile's reading at a source time.
    struct Reading {
        double x = 0;                     // position along the profile, 0 … 1
        std::optional<double> elevation;  // metres
        std::optional<double> gain;       // metres climbed since the first sample
        bool operator==(const Reading&) const = default;
    };

    std::vector<double> times;       // source seconds of the samples, ascending
    std::vector<double> x;           // position of each sample along the profile, 0 … 1
    std::vector<double> y;           // height of each sample, 0 … 1
    std::vector<double> elevations;  // smoothed, metres
    std::vector<double> gain;        // cumulative climb, metres

    /// Samples `samples` intervals (`samples` + 1 instants) of the source range (lower, upper): the
    /// elevation from the activity where it has one, else from the camera's GPS fixes; instants with
    /// neither are left out. Nothing unless lower < upper (both finite) and `samples` ≥ 1, or when fewer
    /// than 2 instants have an elevation.
    static std::optional<ElevationProfile> make(const TelemetrySeries& series, const RideExtras& extras,
                                                std::pair<double, double> range, int samples);

    /// Position, elevation and gain at source time `at`, interpolated between the samples around it; the
    /// first sample (with no gain yet) before the profile, the last one after it.
    Reading at(double at) const;
};

}  // namespace quarrow
