#pragma once

#include "Platform/Foundation/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace quarrow::base {

/// A file open for reading at absolute positions, for formats whose readers jump between small parts of
/// large files (media boxes, metadata samples) instead of reading them whole. Reads do not move a shared
/// position, so one object may serve several threads. Closed when the object goes.
class InputFile {
public:
    /// Throws `FileError` when the file cannot be opened or is no regular file (checked before opening, see
    /// `openRegularFile`).
    explicit InputFile(std::filesystem::path path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// The file's length in bytes when it was opened.
    std::uint64_t size() const { return size_; }

    /// Up to `count` bytes from `offset`: fewer at the end of the file, none from a position at or past it.
    /// The buffer never grows beyond what the file holds from `offset`, whatever `count` says. Throws
    /// `FileError` when the read fails.
    std::vector<std::uint8_t> read(std::uint64_t offset, std::uint64_t count) const;

    /// Fills `into` from `offset`, for readers that stream through a buffer of their own; returns the bytes
    /// read, fewer at the end of the file. Throws `FileError` when the read fails.
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) const;

private:
    std::filesystem::path path_;
    FileDescriptor fd_;
    std::uint64_t size_ = 0;
};

}  // namespace quarrow::base
