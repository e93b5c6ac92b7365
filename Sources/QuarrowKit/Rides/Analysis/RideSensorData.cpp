#include "QuarrowKit/Rides/Analysis/RideSensorData.h"

#include "Platform/Foundation/Cancellation.h"
#include "QuarrowKit/Project/Ride.h"

namespace quarrow {

SensorData readSensorData(const Ride& ride, std::stop_token stop) {
    SensorData::Builder builder;
    for (const Ride::Chapter& chapter : ride.chapters()) {
        base::throwIfStopped(stop);
        if (chapter.asset) chapter.asset->gate()->admit(stop);
        builder.read(chapter.url, chapter.start);
    }
    // What changed while it was read is judged before any of it is kept.
    ride.admit(stop);
    return {builder.device, builder.finish(), ride.duration()};
}

}  // namespace quarrow
