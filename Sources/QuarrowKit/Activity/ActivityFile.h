#pragma once

#include "QuarrowKit/Activity/Activity.h"

#include <filesystem>
#include <set>
#include <string>

/// Tells activity files by their extension and loads them. Safe from any thread.
namespace quarrow::ActivityFile {

/// {"fit", "gpx", "tcx"}.
const std::set<std::string>& extensions();

/// Whether the path's extension, in lower case, is one of `extensions()`. The content is not looked at.
bool isActivityFile(const std::filesystem::path& path);

/// Reads the whole file and decodes it by its extension. Throws `base::FileError` when the file cannot
/// be read, `QuarrowError::invalidFile` naming the file for another extension ("not a FIT, GPX or TCX
/// file") or for fewer than two samples ("no recorded samples"), and passes the decoders' errors on.
/// Blocks while it reads; run it off the interface thread.
Activity load(const std::filesystem::path& path);

}  // namespace quarrow::ActivityFile
