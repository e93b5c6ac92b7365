/*
 * Describes a ride's sensors as a list of badges. The GPS badge comes from a chain of tests in
 * which the telemetry's source outranks its samples, so position data taken from a file is not
 * presented as the camera's own. The accelerometer and gyroscope badges depend only on whether
 * samples exist, and the rates shown are averages over the ride's length.
 */
#include "RideEditor/SensorBadgeList.h"

#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Core/CountText.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app {

namespace {

constexpr const char* kDropHint = "Drop a FIT, GPX or TCX file from your bike computer on the sidebar to add it.";

SensorBadge gpsBadge(const Ride& ride) {
    const Telemetry& telemetry = ride.telemetry();
    using Source = Telemetry::Source;
    using Tint = SensorBadge::Tint;
    if (telemetry.source == Source::activity) {
        return {"GPS from data", "location.fill", Tint::primary,
                "The camera had no fix, so position and speed come from the activity file this clip is lined up "
                "with."};
    }
    if (telemetry.source == Source::gpx) {
        // The source can be GPX while the ride has no GPX path, so the text needs a general name
        // to fall back on.
        const std::string file = ride.gpxURL() ? ride.gpxURL()->filename().string() : std::string("a GPX file");
        return {"GPX", "location.fill", Tint::primary, "GPS from " + file};
    }
    // Samples alone do not prove a fix: the ride must also have a valid series, otherwise the
    // badge says so and suggests adding a file.
    if (!telemetry.gps.empty()) {
        if (ride.series() && ride.series()->isValid())
            return {"GPS", "location.fill", Tint::primary, "GPS, " + sampleRate(telemetry.gps.size(), ride.duration())};
        return {"No fix", "location.slash", Tint::orange,
                std::string("The camera recorded GPS but never locked onto satellites, so there's no position or "
                            "speed. ") +
                    kDropHint};
    }
    return {"No GPS", "location.slash", Tint::secondary, std::string("This file has no GPS. ") + kDropHint};
}

}  // namespace

std::string sampleRate(std::size_t count, double duration) {
    // NaN counts as no length, which divides by one as a short ride does.
    const double seconds = std::isnan(duration) ? 1.0 : std::max(duration, 1.0);
    // 90 samples in half a second give 90 per second, not 180, because the divisor is at least 1.
    return countText(base::clampedRound<long long>(static_cast<double>(count) / seconds), "sample") + "/s";
}

std::vector<SensorBadge> sensorBadges(const Ride& ride, bool showsGPS) {
    std::vector<SensorBadge> badges;
    if (showsGPS) badges.push_back(gpsBadge(ride));
    const Telemetry& telemetry = ride.telemetry();
    if (!telemetry.accel.empty()) {
        badges.push_back({"Accel", "move.3d", SensorBadge::Tint::primary,
                          "Accelerometer, " + sampleRate(telemetry.accel.size(), ride.duration())});
    }
    if (!telemetry.gyro.empty()) {
        badges.push_back({"Gyro", "gyroscope", SensorBadge::Tint::primary,
                          "Gyroscope, " + sampleRate(telemetry.gyro.size(), ride.duration())});
    }
    return badges;
}

}  // namespace quarrow::app
