#pragma once

#include "QuarrowKit/Render/ExportPreset.h"

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace quarrow::app {

/// The longest file name, in bytes, that the file systems exports go to accept.
inline constexpr std::size_t kFileNameLimit = 255;

/// The name of an exported video before its number and extension: `baseName` with "/" and ":" (and any NUL)
/// made "-", then " – ", the preset's platform, " " and its name with ":" made "x":
/// "Trip 3-4- Alps – Instagram Reel 9x16".
std::string exportStem(std::string_view baseName, const ExportPreset& preset);

/// The file name of the `number`th export under a name (1 gives none, 2 gives " 2") with ".mp4". The part
/// taken from `baseName` is shortened at a whole UTF-8 character until the name fits `kFileNameLimit` bytes,
/// so a long ride or timeline name still exports and keeps its platform and preset.
std::string exportFileName(std::string_view baseName, const ExportPreset& preset, int number = 1);

/// `file` with " " and `number` before its extension ("Ride.mp4", 2: "Ride 2.mp4"), its stem shortened at a whole
/// UTF-8 character where the name would pass `kFileNameLimit` bytes: the names a file takes where its own is taken.
std::filesystem::path numberedPath(const std::filesystem::path& file, int number);

/// The first name in `folder` that nothing (a file, a folder, a dangling link) holds and that is not in `held`
/// (the targets of exports still running, which have not made their file yet): the plain name, then " 2",
/// " 3", … before the extension. A folder that cannot be read counts as empty, leaving the failure to the
/// write.
std::filesystem::path uniqueExportPath(const std::filesystem::path& folder, std::string_view baseName,
                                       const ExportPreset& preset, const std::set<std::filesystem::path>& held = {});

}  // namespace quarrow::app
