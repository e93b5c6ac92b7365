#pragma once

#include "QuarrowKit/Telemetry/SensorData.h"

#include <stop_token>

namespace quarrow {

class Ride;

/// Every sensor stream of a ride's chapter files on the ride's clock, each chapter's rows shifted by its
/// start; `duration` is the ride's. A chapter that cannot be read ends the whole read with its error, since a
/// table with a silent hole would chart and export wrong times. `stop` is tested before each chapter
/// (`base::CancellationError`). Each chapter is admitted through its gate before it is read and all again once
/// they are (`Ride::admit`): `base::AnotherFileError` where one holds another recording.
SensorData readSensorData(const Ride& ride, std::stop_token stop = {});

}  // namespace quarrow
