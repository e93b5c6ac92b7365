#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Telemetry/MP4Reader.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quarrow {

/// One GPS fix. Times are seconds on the ride's clock (0 = the start of the first chapter file).
struct GPSPoint {
    double time = 0;
    double lat = 0;               // degrees
    double lon = 0;               // degrees
    double alt = 0;               // metres
    std::optional<double> speed;  // ground speed in m/s, when the source gives one
    std::optional<int> fix;       // the receiver's fix type; above 1 is a usable fix
    std::optional<double> dop;    // dilution of precision

    static GPSPoint fromJson(const base::Json& json);
    base::Json toJson() const;
    bool operator==(const GPSPoint&) const = default;
};

/// One accelerometer or gyroscope sample, scaled, in the camera's own axis order.
struct MotionSample {
    double time = 0;
    double x = 0;
    double y = 0;
    double z = 0;

    static MotionSample fromJson(const base::Json& json);
    base::Json toJson() const;
    bool operator==(const MotionSample&) const = default;
};

/// What a ride's camera (or a GPX track, or an activity) says about the ride over time, on the ride's
/// own clock. Never stored.
struct Telemetry {
    /// Where the GPS points came from.
    enum class Source { none, gopro, gpx, activity };

    std::vector<GPSPoint> gps;  // in the order received, chapters one after the other; not sorted
    std::vector<MotionSample> accel;
    std::vector<MotionSample> gyro;
    std::optional<base::Date> utcAtZero;  // the UTC instant of ride time 0
    std::optional<std::string> deviceName;
    std::optional<std::string> accelAxisOrder;  // the camera's axis-order text, as it wrote it
    Source source = Source::none;
    /// The camera's own ids of the recording, read with a chapter's telemetry; each chapter's own, so that
    /// `append` takes none.
    MP4Reader::RecordingIDs recordingIDs;

    bool hasGPS() const { return !gps.empty(); }

    /// Adds the next chapter's telemetry, whose times are already on the ride's clock. The first
    /// chapter that has a UTC anchor, name, axis order or GPS source decides it.
    void append(const Telemetry& other);

    bool operator==(const Telemetry&) const = default;
};

constexpr std::array<base::EnumCase<Telemetry::Source>, 4> enumCases(Telemetry::Source) {
    return {{{Telemetry::Source::none, "none"},
             {Telemetry::Source::gopro, "gopro"},
             {Telemetry::Source::gpx, "gpx"},
             {Telemetry::Source::activity, "activity"}}};
}

}  // namespace quarrow
