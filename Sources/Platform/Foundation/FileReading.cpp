#include "Platform/Foundation/FileReading.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarrow::base {
namespace {

[[noreturn]] void failWithErrno(const std::filesystem::path& path, std::string_view what) {
    const int error = errno;
    throw FileError(path, fmt::format("{}: {}", what, std::strerror(error)));
}

[[noreturn]] void failTooLarge(const std::filesystem::path& path, std::uint64_t size, SizeLimit limit) {
    // Just past the limit, both sizes would read alike in rounded units.
    if (size - limit.bytes <= limit.bytes / 1000) {
        throw FileError(path, fmt::format("is too large for {} ({} bytes; at most {})", limit.kind, size, limit.bytes));
    }
    throw FileError(
        path, fmt::format("is too large for {} ({}; at most {})", limit.kind, sizeText(size), sizeText(limit.bytes)));
}

// Appends the rest of the file to `content` in small pieces, so that a stop is noticed within a moment even
// on a slow network share, and stops once it holds more than `maxBytes`: a file that grows while it is
// read is noticed without being taken whole.
void readRest(const std::filesystem::path& path, int fd, std::string& content, std::uint64_t maxBytes,
              const std::stop_token& stop) {
    char piece[1 << 16];
    while (content.size() <= maxBytes) {
        throwIfStopped(stop);
        const ssize_t got = ::read(fd, piece, sizeof piece);
        if (got == 0) return;
        if (got < 0) {
            if (errno == EINTR) continue;
            failWithErrno(path, "cannot read");
        }
        content.append(piece, static_cast<std::size_t>(got));
    }
}

}  // namespace

void requireRegularFile(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) failWithErrno(path, "cannot open");
    if (!S_ISREG(status.st_mode)) throw FileError(path, "isn't a regular file");
}

OpenedFile openRegularFile(const std::filesystem::path& path) {
    requireRegularFile(path);
    // Not blocking, in case a FIFO has taken the file's place since the check; the kind is checked again
    // on what was opened.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) failWithErrno(path, "cannot open");
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) failWithErrno(path, "cannot read its size");
    if (!S_ISREG(status.st_mode)) throw FileError(path, "isn't a regular file");
    // Linux ignores the flag for the reads of a regular file, but some network file systems heed it.
    if (const int flags = ::fcntl(fd.get(), F_GETFL); flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return {std::move(fd), static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0))};
}

std::string sizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kKB = 1024;
    if (bytes < kKB) return fmt::format("{} bytes", bytes);
    const auto [unit, name] = bytes < kKB * kKB         ? std::pair{kKB, "KB"}
                              : bytes < kKB * kKB * kKB ? std::pair{kKB * kKB, "MB"}
                                                        : std::pair{kKB * kKB * kKB, "GB"};
    if (bytes % unit == 0) return fmt::format("{} {}", bytes / unit, name);
    return fmt::format("{:.1f} {}", static_cast<double>(bytes) / static_cast<double>(unit), name);
}

std::string readFile(const std::filesystem::path& path) {
    OpenedFile file = openRegularFile(path);
    std::string content;
    content.reserve(static_cast<std::size_t>(file.size));
    readRest(path, file.descriptor.get(), content, UINT64_MAX, {});
    return content;
}

std::string readFile(const std::filesystem::path& path, SizeLimit limit, std::stop_token stop) {
    OpenedFile file = openRegularFile(path);
    if (file.size > limit.bytes) failTooLarge(path, file.size, limit);
    std::string content;
    content.reserve(static_cast<std::size_t>(file.size));
    readRest(path, file.descriptor.get(), content, limit.bytes, stop);
    if (content.size() > limit.bytes) {
        // It grew while it was read, or it is one of the files (in /proc) whose size says nothing.
        throw FileError(path, fmt::format("is too large for {} (more than {})", limit.kind, sizeText(limit.bytes)));
    }
    return content;
}

bool somethingAt(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

std::optional<FileStamp> fileStamp(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::int64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                     static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

}  // namespace quarrow::base
