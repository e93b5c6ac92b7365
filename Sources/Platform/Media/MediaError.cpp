/*
 * Joins path and reason into the base class's message before the path is moved away.
 */
#include "Platform/Media/MediaError.h"

#include <utility>

namespace quarrow::media {

MediaError::MediaError(std::filesystem::path path, const std::string& reason)
    : std::runtime_error(path.string() + ": " + reason), path_(std::move(path)), reason_(reason) {}

}  // namespace quarrow::media
