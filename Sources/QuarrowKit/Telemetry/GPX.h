#pragma once

#include "Platform/Foundation/Date.h"
#include "QuarrowKit/Telemetry/Telemetry.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace quarrow {

/// One track point of a GPX document.
struct GPXPoint {
    base::Date date;
    double lat = 0;               // degrees
    double lon = 0;               // degrees
    double ele = 0;               // metres; 0 when the point has none or it is not a number
    std::optional<double> speed;  // as written (m/s by the GPX convention); absent when none or not a number

    bool operator==(const GPXPoint&) const = default;
};

/// Reads the track points of GPX files and places them on a ride's clock. Each parse has its own state, so
/// any number may run at once on any thread.
namespace GPX {

/// The largest GPX file read for a ride. A day logged every second is some 9 to 30 MB of GPX (100 to 350
/// bytes a point, with a device's extensions); this leaves room for several such days and refuses, before
/// reading, the files that only damage or malice make so large.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{128} << 20;

/// The track points of a GPX file, sorted by time. A file that cannot be read throws `base::FileError`, and
/// so, before reading, does a path that is no regular file (a FIFO, a device) or a file larger than
/// `kMaxFileBytes`; `stop` ends the read (`base::CancellationError`). The document's own failures are those
/// of the bytes' reader below.
std::vector<GPXPoint> parse(const std::filesystem::path& url, std::stop_token stop = {});

/// The track points ("trkpt" elements with numeric "lat" and "lon" attributes and a readable "time")
/// sorted by time, points of equal time in document order. Throws `QuarrowError::invalidFile` with no file
/// and what is wrong with the file when the document is not well-formed ("not a GPX file", "it is cut short
/// at line 40", "it is damaged at line 3, column 5").
/// External entities are never loaded and entity declarations are refused.
std::vector<GPXPoint> parse(std::string_view data);

/// The points (sorted by date) as telemetry with source `gpx`: each at ride time offset + (its date −
/// `zeroDate`), `utcAtZero` = `zeroDate` − offset. With `autoTimezoneFix`, a track that would not overlap
/// the `duration` seconds of video at all is moved by the whole number of half hours (up to 14 hours either
/// way) that overlaps it most, which undoes a camera clock set to another time zone.
Telemetry telemetry(const std::vector<GPXPoint>& points, base::Date zeroDate, double duration, double offset,
                    bool autoTimezoneFix);

}  // namespace GPX
}  // namespace quarrow
