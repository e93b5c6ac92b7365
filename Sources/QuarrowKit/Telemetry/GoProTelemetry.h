#pragma once

#include "Platform/Foundation/Date.h"
#include "QuarrowKit/Telemetry/GPMF.h"
#include "QuarrowKit/Telemetry/Telemetry.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quarrow {

/// Reads the GPS points, accelerometer and gyroscope samples, the camera's name and axis order and the UTC
/// anchor of one camera chapter file from its GPMF metadata track. Synchronous; shares no state, so chapters
/// may be read on several threads at once.
namespace GoProTelemetry {

/// 2000-01-01 00:00:00 UTC, the epoch of the day count in "GPS9" rows.
inline constexpr base::Date gps9Epoch{
    std::chrono::duration<double>(std::chrono::sys_days{std::chrono::year{2000} / 1 / 1}.time_since_epoch()).count()};

/// The telemetry of one chapter file whose first frame lies at `timeOffset` seconds on the ride's clock;
/// source `gopro`, with the file's recording ids. Nothing when the file has no "gpmd" track. Only that track's samples
/// are read, one at a time at their offsets. Throws what reading the file throws (`base::FileError`,
/// `QuarrowError::invalidFile` "no moov box").
std::optional<Telemetry> extract(const std::filesystem::path& file, double timeOffset);

/// Adds what one sample payload, starting at `start` and lasting `duration` seconds, says.
void decode(std::span<const std::uint8_t> payload, double start, double duration, Telemetry& into);

/// Adds what one "STRM" record says; its records are read in order, so a scale, type, fix or date applies
/// to the data records that follow it.
void decodeStream(const GPMFNode& stream, double start, double duration, Telemetry& into);

/// A "GPSU" text ("230415123045.500", fraction optional) as a UTC date; nothing when it cannot be read.
std::optional<base::Date> parseGPSU(std::string_view text);

/// The rows divided by the scale list: one scale divides every value, several divide value by value, and
/// values beyond the list or with a scale of 0 stay as they are.
GPMFRows scaled(GPMFRows rows, const std::vector<double>& scale);

/// Adds "GPS9" rows (latitude, longitude, altitude, 2D speed, 3D speed, days since 2000, seconds of the
/// day, precision, fix) as points; the first row with a fix sets the UTC anchor when there is none yet.
void appendGPS9(const GPMFRows& rows, double start, double duration, Telemetry& into);

/// Rows of at least three values as samples spread evenly over the payload's time.
std::vector<MotionSample> motion(const GPMFRows& rows, double start, double duration);

}  // namespace GoProTelemetry
}  // namespace quarrow
