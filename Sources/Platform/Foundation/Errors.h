#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quarrow::base {

/// Content that does not have the form its format asks for: a JSON value of the wrong kind, a date or
/// UUID text that cannot be read. The message names the problem and the value.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A file that cannot be read, written or moved into place. The message names the file and the cause.
class FileError : public std::runtime_error {
public:
    FileError(std::filesystem::path path, const std::string& reason);

    const std::filesystem::path& path() const { return path_; }
    /// The cause alone, without the file's name.
    const std::string& reason() const { return reason_; }

private:
    std::filesystem::path path_;
    std::string reason_;
};

/// A name that must lead to a regular file and does not: a pipe, device, socket or folder stands there, or its
/// symbolic links lead round in a loop. Nothing was read or written; the message names the file and what it is.
class NotAFileError : public FileError {
public:
    using FileError::FileError;
};

}  // namespace quarrow::base
