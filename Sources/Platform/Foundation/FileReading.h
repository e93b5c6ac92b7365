#pragma once

#include "Platform/Foundation/FileDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace quarrow::base {

// Readers take only regular files. A FIFO blocks the open until some writer comes, which may be never; a
// device such as /dev/zero gives bytes without end; a folder gives none. So the kind is checked before the
// file is opened, and again on the opened file, which may have been swapped in between.

/// Throws `FileError` naming the path unless it is a regular file (symbolic links are followed): "isn't a
/// regular file", or "cannot open: …" with the cause when its kind cannot be read (missing, no access).
/// Opens nothing.
void requireRegularFile(const std::filesystem::path& path);

/// A regular file open for reading, and its length when it was opened.
struct OpenedFile {
    FileDescriptor descriptor;
    std::uint64_t size = 0;
};

/// Opens `path` for reading once `requireRegularFile` allows it. Throws `FileError`.
OpenedFile openRegularFile(const std::filesystem::path& path);

/// The largest file that a reader takes of one kind. `kind` names it in messages ("a project file").
struct SizeLimit {
    std::uint64_t bytes = 0;
    std::string_view kind;
};

/// A size as messages give it: "980 bytes", "12.5 KB", "64 MB", "2.0 GB" (units of 1024).
std::string sizeText(std::uint64_t bytes);

/// The whole content of a regular file. Throws `FileError`.
std::string readFile(const std::filesystem::path& path);

/// The whole content of a regular file of at most `limit.bytes` bytes. A larger file is refused before any
/// of it is read ("is too large for a project file (2 GB; at most 64 MB)"), and so is one that grows past
/// the limit while it is read ("(more than 64 MB)"), so that no more of it than the limit (and one piece)
/// is ever taken into memory.
/// `stop` is tested between pieces of 64 KB (`CancellationError`). Throws `FileError`.
std::string readFile(const std::filesystem::path& path, SizeLimit limit, std::stop_token stop = {});

/// Anything at the path, a dangling link included. A path that cannot be examined counts as free: the
/// write that follows fails and says why, where guessing "taken" could go on for ever.
bool somethingAt(const std::filesystem::path& path);

/// Whether two paths lead to one file; false where either cannot be examined.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

/// What a file is on disk: which one (device and inode), its size, its modification time and the time its inode
/// last changed. Two equal stamps of a path are the same file, unchanged; another put in its place (another card's,
/// of the same name) differs, and so does one rewritten in place with its size and modification time set back
/// (`cp` then `touch -r`, `rsync --inplace -t`): no tool can set the change time back.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t bytes = 0;
    std::int64_t modified = 0;  // nanoseconds since 1970
    std::int64_t changed = 0;   // likewise

    bool operator==(const FileStamp&) const = default;
};

/// The stamp of the file at `path`, links followed; none where it cannot be examined.
std::optional<FileStamp> fileStamp(const std::filesystem::path& path);

}  // namespace quarrow::base
