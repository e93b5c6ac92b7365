#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace quarrow::testing {

// Files that damaged or hostile input puts where a reader expects an ordinary one. Header-only: each test
// program makes its own in its scratch folder.

/// A FIFO at `path` that no one writes: a reader that opens it for reading the usual way waits for ever.
inline std::filesystem::path makeFifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("mkfifo " + path.string() + ": " + std::strerror(errno));
    }
    return path;
}

/// A file of `bytes` bytes, all of them zero, that takes no room on the disk: the whole file is a hole.
inline std::filesystem::path makeSparseFile(const std::filesystem::path& path, std::uint64_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        const std::string cause = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("sparse file " + path.string() + ": " + cause);
    }
    ::close(fd);
    return path;
}

/// 2 GB: more than any reader takes, and past the range of a signed 32-bit size.
inline constexpr std::uint64_t kSparseBytes = std::uint64_t{2} << 30;

}  // namespace quarrow::testing
