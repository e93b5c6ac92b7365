/*
 * Builds the message first, in the base class, while `path` is still whole; only then is it moved.
 */
#include "Platform/Photos/ImageError.h"

#include <utility>

namespace quarrow::photos {

ImageError::ImageError(std::filesystem::path path, const std::string& reason)
    : std::runtime_error(path.empty() ? reason : path.string() + ": " + reason),
      path_(std::move(path)),
      reason_(reason) {}

}  // namespace quarrow::photos
