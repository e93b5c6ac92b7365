#pragma once

#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Publish/RideFacts.h"

#include <optional>
#include <vector>

namespace quarrow {

class TelemetrySeries;

/// What the GPS of one stretch of a ride says: how far, how long moving, how fast, how much climbing and
/// descent, the highest point and the first and last fixed positions. A stretch without any fix has only
/// its `duration`.
struct RouteStats {
    /// The step of climbing (metres) and the window over which altitudes are smoothed first (seconds).
    static constexpr double kClimbStep = 5;
    static constexpr double kClimbSmoothing = 30;

    bool hasGPS = false;
    double distance = 0;                  // metres
    double movingTime = 0;                // seconds
    double duration = 0;                  // seconds
    std::optional<double> topSpeed;       // metres per second
    std::optional<double> elevationGain;  // metres
    std::optional<double> elevationLoss;  // metres
    std::optional<double> highestPoint;   // metres, of the smoothed altitudes
    std::optional<RideFacts::Coordinate> start;
    std::optional<RideFacts::Coordinate> end;

    /// The centred mean over `window` values, shortened at the ends; a window below 2 or fewer than 3 values
    /// give the list back unchanged.
    static std::vector<double> movingAverage(const std::vector<double>& values, int window);

    /// The climbing of an altitude profile after smoothing: each rise of at least `kClimbStep` counted from
    /// the lowest point since the last counted rise, so that slow climbs count in full and jitter below
    /// the step does not. None for fewer than 2 values.
    static std::optional<double> climbing(const std::vector<double>& altitudes, int smoothing);

    friend bool operator==(const RouteStats&, const RouteStats&) = default;
};

/// The stretch of `series` from `in.lower` to `in.upper` seconds, cut to the series' span. Pure: any thread
/// may call it on a shared series.
RouteStats stats(const TelemetrySeries& series, ClosedRange in);

}  // namespace quarrow
