#pragma once

#include "ApplicationModel/DropItem.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

/// The content the sidebar accepts, in this order: file URLs, movies, images (Linux has no file promises).
struct DropTypes {
    static const std::vector<std::string>& accepted();  // "text/uri-list", "video/*", "image/*"
    /// Whether a drag carrying these MIME types can be dropped.
    static bool accepts(const std::vector<std::string>& mimeTypes);
};

/// The items of a drop: each URL is one item (a local file, else an "other"). Without a local file, the
/// drop's data is one item too: the first "video/…" type, else the first "image/…" type, that `writeData`
/// (given the MIME type) makes a file of; it returns none for a type it cannot use, and its exceptions pass
/// through. A drop with neither is one "other". `localFiles` holds, per URL, its local file or none.
std::vector<DropItem> dropItems(const std::vector<std::optional<std::filesystem::path>>& localFiles,
                                const std::vector<std::string>& mimeTypes,
                                const std::function<std::optional<std::filesystem::path>(std::string_view)>& writeData);

/// The file name under which dropped data of `mimeType` is written: the name of the web address it came
/// with (`webName`, decoded, its own extension replaced), else "Dropped photo" or "Dropped video", with the
/// extension of the type; none for a type the import takes no file of ("image/gif", "text/plain").
std::optional<std::string> droppedDataName(std::string_view mimeType, std::string_view webName);

}  // namespace quarrow::app
