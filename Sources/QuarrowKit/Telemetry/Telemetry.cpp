/*
 * Converts GPS points and motion samples to and from JSON and joins the telemetry of successive
 * chapters. One constant field table per type drives both directions, so reading and writing
 * cannot disagree on a field's name.
 */
#include "QuarrowKit/Telemetry/Telemetry.h"

#include "QuarrowKit/Core/RecordFields.h"

namespace quarrow {

namespace {

// The fields marked optional are exactly the std::optional members of the point.
constexpr auto kPointFields = record::Fields<GPSPoint>()
                                  .required("time", &GPSPoint::time)
                                  .required("lat", &GPSPoint::lat)
                                  .required("lon", &GPSPoint::lon)
                                  .required("alt", &GPSPoint::alt)
                                  .optional("speed", &GPSPoint::speed)
                                  .optional("fix", &GPSPoint::fix)
                                  .optional("dop", &GPSPoint::dop);
constexpr auto kMotionFields = record::Fields<MotionSample>()
                                   .required("time", &MotionSample::time)
                                   .required("x", &MotionSample::x)
                                   .required("y", &MotionSample::y)
                                   .required("z", &MotionSample::z);

}  // namespace

GPSPoint GPSPoint::fromJson(const base::Json& object) { return kPointFields.read(object); }

base::Json GPSPoint::toJson() const { return kPointFields.write(*this); }

MotionSample MotionSample::fromJson(const base::Json& object) { return kMotionFields.read(object); }

base::Json MotionSample::toJson() const { return kMotionFields.write(*this); }

// Samples go behind those already held, without sorting or shifting times, so chapters must be
// appended in riding order.
void Telemetry::append(const Telemetry& other) {
    gps.insert(gps.end(), other.gps.begin(), other.gps.end());
    accel.insert(accel.end(), other.accel.begin(), other.accel.end());
    gyro.insert(gyro.end(), other.gyro.begin(), other.gyro.end());
    // The anchor belongs to ride time 0, not to a chapter's start, so one from a later chapter
    // serves the earlier ones too.
    if (!utcAtZero) utcAtZero = other.utcAtZero;
    if (!deviceName) deviceName = other.deviceName;
    if (!accelAxisOrder) accelAxisOrder = other.accelAxisOrder;
    if (source == Source::none) source = other.source;
}

}  // namespace quarrow
