#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quarrow::media {

/// A media file that cannot be opened, read, decoded or written: missing, damaged, of a kind this
/// program cannot decode, without the track asked for, or a disk that refuses the output. `what()` is
/// the file's path, ": " and a reason a person can act on ("has no audio track", "video codec 'prores'
/// is not supported").
class MediaError : public std::runtime_error {
public:
    MediaError(std::filesystem::path path, const std::string& reason);

    const std::filesystem::path& path() const { return path_; }
    /// The reason alone, without the file's path.
    const std::string& reason() const { return reason_; }

private:
    std::filesystem::path path_;
    std::string reason_;
};

}  // namespace quarrow::media
