#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quarrow::photos {

/// An image that cannot be read: missing, of a kind this program does not read, damaged beyond what the
/// decoder can show, or larger than a picture may be. `what()` is the file's path, ": " and the reason
/// ("is not a JPEG, PNG, HEIF, TIFF or SVG image"); for bytes in memory the reason alone.
class ImageError : public std::runtime_error {
public:
    ImageError(std::filesystem::path path, const std::string& reason);

    /// Empty for bytes in memory.
    const std::filesystem::path& path() const { return path_; }
    /// The reason alone, without the file's path.
    const std::string& reason() const { return reason_; }

private:
    std::filesystem::path path_;
    std::string reason_;
};

}  // namespace quarrow::photos
