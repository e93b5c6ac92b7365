#include "ProjectFiles/PhotosCopies.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileReading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace quarrow::app {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyStep = std::size_t{8} << 20;  // bounded memory; a stop is noticed each step
// Cameras name files by a counter that restarts, so one name and one size is no proof of one photo; three
// blocks (start, middle, end) tell such files apart without reading whole videos.
constexpr std::int64_t kSampleBlock = std::int64_t{64} << 10;

std::int64_t sizeOf(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

struct Descriptor {
    int fd = -1;
    explicit Descriptor(const fs::path& file) : fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

bool readBlock(int fd, std::int64_t offset, std::vector<char>& block) {
    for (std::size_t got = 0; got < block.size();) {
        const ssize_t n = ::pread(fd, block.data() + got, block.size() - got, static_cast<off_t>(offset) + got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // an error, or the file shrank meanwhile
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether two files of `size` bytes hold the same sampled blocks; a file that cannot be read never matches.
bool sameSamples(const fs::path& a, const fs::path& b, std::int64_t size) {
    const Descriptor first(a);
    const Descriptor second(b);
    if (first.fd < 0 || second.fd < 0) return false;
    const std::int64_t block = std::min(size, kSampleBlock);
    std::vector<char> left(static_cast<std::size_t>(block));
    std::vector<char> right(left.size());
    for (const std::int64_t offset : {std::int64_t{0}, (size - block) / 2, size - block}) {
        if (!readBlock(first.fd, offset, left) || !readBlock(second.fd, offset, right)) return false;
        if (left != right) return false;
    }
    return true;
}

// Up to the size the file had when it was opened: a file still being written (or one whose size says
// nothing) would otherwise hold the copy for as long as it grows.
void copyInto(const fs::path& from, base::PartFile& part, const PhotosCopies::Progress& progress,
              std::stop_token stop) {
    const base::OpenedFile opened = base::openRegularFile(from);
    const int source = opened.descriptor.get();
    const auto size = static_cast<std::int64_t>(opened.size);
    // Taken before reading, which may set the access time.
    struct stat info {};
    const bool dated = ::fstat(source, &info) == 0;
    std::vector<char> buffer(kCopyStep);
    std::int64_t total = 0;
    while (total < size) {
        base::throwIfStopped(stop);
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size - total, kCopyStep));
        const ssize_t got = ::read(source, buffer.data(), want);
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
        if (progress) progress(total);
    }
    // The copy keeps the source's dates, as a move would: a photo without a camera date is dated by its
    // modification time. A file system that keeps no such dates still gets the copy.
    if (dated) {
        const std::array<timespec, 2> times{info.st_atim, info.st_mtim};
        ::futimens(part.descriptor(), times.data());
    }
}

}  // namespace

fs::path PhotosCopies::keep(const fs::path& file, bool isOriginal, const fs::path& folder, const Progress& progress,
                            std::stop_token stop, bool* made) {
    if (made) *made = false;
    // A pipe would hold the copy until something writes to it, a device would fill the disk.
    base::requireRegularFile(file);
    const std::int64_t size = sizeOf(file);
    const std::string base = file.stem().string();
    const std::string extension = file.extension().string();
    const auto nameOf = [&](int n) { return folder / ((n == 1 ? base : base + " " + std::to_string(n)) + extension); };
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw base::FileError(folder, error.message());

    // From `n` on, the first name nothing has, or one that holds this file already (`same`).
    struct Name {
        int number = 1;
        bool same = false;
    };
    const auto firstFree = [&](int n) {
        for (;; ++n) {
            const fs::path candidate = nameOf(n);
            if (!fs::exists(fs::symlink_status(candidate))) return Name{n, false};
            // An unreadable size on either side never matches.
            const std::int64_t there = sizeOf(candidate);
            if (size >= 0 && there >= 0 && size == there && sameSamples(file, candidate, size)) return Name{n, true};
        }
    };
    const auto usedAgain = [&](const Name& name) {
        if (!isOriginal) fs::remove(file, error);  // a temporary file that is no longer needed
        return nameOf(name.number);
    };

    Name name = firstFree(1);
    if (name.same) return usedAgain(name);
    if (!isOriginal) {
        int moved = base::renameAsNew(file, nameOf(name.number));
        while (moved == EEXIST) {
            name = firstFree(name.number);
            if (name.same) return usedAgain(name);
            moved = base::renameAsNew(file, nameOf(name.number));
        }
        if (moved == 0) {
            if (progress && size >= 0) progress(size);
            if (made) *made = true;
            return nameOf(name.number);
        }
        // A rename cannot cross volumes; a copy can.
    }
    base::PartFile part(nameOf(name.number));
    copyInto(file, part, progress, stop);
    // A name that another copy took while this one was written is never replaced: the next one is taken.
    while (!part.commitAsNew(nameOf(name.number))) {
        name = firstFree(name.number);
        if (name.same) return usedAgain(name);  // the part file goes with `part`
    }
    if (made) *made = true;
    return nameOf(name.number);
}

}  // namespace quarrow::app
