#pragma once

#include "QuarrowKit/Project/Ride.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quarrow::app {

/// One small capsule telling what a ride's camera recorded: its title, symbol, colour and tooltip.
struct SensorBadge {
    /// Primary badges are drawn in the secondary text colour; the others in their own colour.
    enum class Tint { primary, orange, secondary };
    std::string title;
    std::string symbol;
    Tint tint = Tint::primary;
    std::string help;

    friend bool operator==(const SensorBadge&, const SensorBadge&) = default;
};

/// "200 samples/s": a sample count over the ride's length, a ride shorter than a second counting as one.
std::string sampleRate(std::size_t count, double duration);

/// The badges of a ride in order: with `showsGPS`, first the kind of GPS it has (from an activity, a GPX
/// track, the camera with or without a fix, none), then "Accel" and "Gyro" when the camera recorded them.
std::vector<SensorBadge> sensorBadges(const Ride& ride, bool showsGPS);

}  // namespace quarrow::app
