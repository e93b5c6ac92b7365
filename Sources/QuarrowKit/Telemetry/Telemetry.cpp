#include "QuarrowKit/Telemetry/Telemetry.h"
#include "Platform/Foundation/Json.h"

namespace quarrow {

namespace json = base::json;

GPSPoint GPSPoint::fromJson(const base::Json& object) {
    return {json::required<double>(object, "time"),  json::required<double>(object, "lat"),
            json::required<double>(object, "lon"),   json::required<double>(object, "alt"),
            json::optional<double>(object, "speed"), json::optional<int>(object, "fix"),
            json::optional<double>(object, "dop")};
}

base::Json GPSPoint::toJson() const {
    base::Json object = {{"time", time}, {"lat", lat}, {"lon", lon}, {"alt", alt}};
    json::put(object, "speed", speed);
    json::put(object, "fix", fix);
    json::put(object, "dop", dop);
    return object;
}

MotionSample MotionSample::fromJson(const base::Json& object) {
    return {json::required<double>(object, "time"), json::required<double>(object, "x"),
            json::required<double>(object, "y"), json::required<double>(object, "z")};
}

base::Json MotionSample::toJson() const { return {{"time", time}, {"x", x}, {"y", y}, {"z", z}}; }

void Telemetry::append(const Telemetry& other) {
    gps.insert(gps.end(), other.gps.begin(), other.gps.end());
    accel.insert(accel.end(), other.accel.begin(), other.accel.end());
    gyro.insert(gyro.end(), other.gyro.begin(), other.gyro.end());
    if (!utcAtZero) utcAtZero = other.utcAtZero;
    if (!deviceName) deviceName = other.deviceName;
    if (!accelAxisOrder) accelAxisOrder = other.accelAxisOrder;
    if (source == Source::none) source = other.source;
}

}  // namespace quarrow
