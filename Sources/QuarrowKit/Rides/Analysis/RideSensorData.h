#pragma once

#include "QuarrowKit/Telemetry/SensorData.h"

namespace quarrow {

class Ride;

/// Every sensor stream of a ride's chapter files on the ride's clock, each chapter's rows shifted by its
/// start; `duration` is the ride's. A chapter that cannot be read ends the whole read with its error, since a
/// table with a silent hole would chart and export wrong times.
SensorData readSensorData(const Ride& ride);

}  // namespace quarrow
