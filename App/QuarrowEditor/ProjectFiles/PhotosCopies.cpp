#include "ProjectFiles/PhotosCopies.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Errors.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace quarrow::app {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyStep = std::size_t{8} << 20;  // bounded memory; a stop is noticed each step

std::int64_t sizeOf(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

void copyWhole(const fs::path& from, const fs::path& to, std::atomic<std::int64_t>* bytes, std::stop_token stop) {
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) throw base::FileError(from, std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{source};
    base::PartFile part(to);
    std::vector<char> buffer(kCopyStep);
    std::int64_t total = 0;
    for (;;) {
        base::throwIfStopped(stop);
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            throw base::FileError(from, std::strerror(errno));
        }
        if (got == 0) break;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put =
                ::write(part.descriptor(), buffer.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0) {
                if (errno == EINTR) continue;
                throw base::FileError(part.partPath(), std::strerror(errno));
            }
            written += put;
        }
        total += got;
        if (bytes) bytes->store(total);
    }
    part.commit();
}

}  // namespace

fs::path PhotosCopies::keep(const fs::path& file, bool isOriginal, const fs::path& folder,
                            std::atomic<std::int64_t>* bytes, std::stop_token stop) {
    const std::int64_t size = sizeOf(file);
    const std::string base = file.stem().string();
    const std::string extension = file.extension().string();
    for (int n = 1;; ++n) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) throw base::FileError(folder, error.message());
        const fs::path candidate = folder / ((n == 1 ? base : base + " " + std::to_string(n)) + extension);
        if (!fs::exists(fs::symlink_status(candidate))) {
            if (!isOriginal) {
                // A rename cannot cross volumes; a copy can.
                fs::rename(file, candidate, error);
                if (!error) {
                    if (bytes && size >= 0) bytes->store(size);
                    return candidate;
                }
            }
            copyWhole(file, candidate, bytes, stop);
            return candidate;
        }
        // An unreadable size on either side never matches.
        const std::int64_t there = sizeOf(candidate);
        if (size >= 0 && there >= 0 && size == there) {
            if (!isOriginal) fs::remove(file, error);  // a temporary file that is no longer needed
            return candidate;
        }
    }
}

}  // namespace quarrow::app
