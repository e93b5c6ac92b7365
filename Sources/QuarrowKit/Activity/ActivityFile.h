#pragma once

#include "QuarrowKit/Activity/Activity.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <stop_token>
#include <string>

/// Tells activity files by their extension and loads them. Safe from any thread.
namespace quarrow::ActivityFile {

/// {"fit", "gpx", "tcx"}.
const std::set<std::string>& extensions();

/// Whether the path's extension, in lower case, is one of `extensions()`. The content is not looked at.
bool isActivityFile(const std::filesystem::path& path);

/// The largest activity files read. A FIT file takes some 30 to 100 bytes a record, 3 to 9 MB for a day
/// logged every second; GPX and TCX take some 100 to 500 bytes a point, 9 to 45 MB for that day. Both limits
/// leave room for several such days and refuse, before reading, the files that only damage or malice make
/// so large.
inline constexpr std::uint64_t kMaxFITBytes = std::uint64_t{32} << 20;
inline constexpr std::uint64_t kMaxXMLBytes = std::uint64_t{128} << 20;

/// Reads the whole file and decodes it by its extension. Throws `base::FileError` when the file cannot be
/// read, and, before reading, for a path that is no regular file (a FIFO, a device) or a file larger than
/// the limit of its kind; `QuarrowError::invalidFile` naming the file for another extension ("not a FIT, GPX
/// or TCX file"), for an empty file, and for points that make no two samples, saying why ("its 296 points carry
/// no times that can be read", `PointTally::refusal`); passes the decoders' errors on;
/// `base::CancellationError` when `stop` ends the read. Blocks while it reads; run it off the interface
/// thread.
Activity load(const std::filesystem::path& path, std::stop_token stop = {});

}  // namespace quarrow::ActivityFile
