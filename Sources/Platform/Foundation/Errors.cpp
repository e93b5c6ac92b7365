/*
 * Joins path and cause into the message before the path is moved.
 */
#include "Platform/Foundation/Errors.h"

namespace quarrow::base {

FileError::FileError(std::filesystem::path path, const std::string& reason)
    : std::runtime_error(path.string() + ": " + reason), path_(std::move(path)), reason_(reason) {}

}  // namespace quarrow::base
