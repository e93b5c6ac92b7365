#include "QuarrowKit/Rides/Analysis/RideSensorData.h"

#include "QuarrowKit/Project/Ride.h"

namespace quarrow {

SensorData readSensorData(const Ride& ride) {
    SensorData::Builder builder;
    for (const Ride::Chapter& chapter : ride.chapters()) builder.read(chapter.url, chapter.start);
    return {builder.device, builder.finish(), ride.duration()};
}

}  // namespace quarrow
