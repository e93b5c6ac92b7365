#include "Support/MediaCopier.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileDescriptor.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;

std::string errnoText() { return std::strerror(errno); }

// One more than any folder will hold of one name; only a file system that answers "exists" to every name
// gets this far.
constexpr int kMaxNameNumber = 100000;

// The smallest step a copy takes, whatever it is asked for: a step of nothing would end the copy at once.
constexpr std::int64_t kMinStep = 4096;

// How much of each end and of the middle is compared before a file of the same name and size counts as the
// same recording: three reads, however long the file.
constexpr std::int64_t kSampleBlock = std::int64_t{1} << 20;

// Reads `length` bytes at `offset`; fewer only at the end of the file. -1 with errno on failure.
std::int64_t readFully(int fd, char* buffer, std::int64_t length, std::int64_t offset) {
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, buffer + done, static_cast<size_t>(length - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

void writeFully(int fd, const char* buffer, std::int64_t length, const fs::path& destination) {
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, buffer + done, static_cast<size_t>(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw base::FileError(destination, "cannot write: " + errnoText());
        done += n;
    }
}

// Whether `candidate` is a regular file of `size` bytes whose sampled blocks equal the source's. A
// candidate that cannot be read is another file; a source that cannot be read fails the copy. Opened
// without waiting, so that a pipe of that name cannot hold the copy.
bool sameRecording(int source, const fs::path& sourcePath, std::int64_t size, const fs::path& candidate) {
    base::FileDescriptor fd(::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) return false;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != size) return false;

    std::array<std::pair<std::int64_t, std::int64_t>, 3> blocks;  // offset, length
    std::size_t count = 0;
    if (size <= 3 * kSampleBlock) {
        blocks[count++] = {0, size};
    } else {
        blocks[count++] = {0, kSampleBlock};
        blocks[count++] = {(size - kSampleBlock) / 2, kSampleBlock};
        blocks[count++] = {size - kSampleBlock, kSampleBlock};
    }
    const std::int64_t longest = std::min(size, 3 * kSampleBlock);
    const auto mine = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(std::max<std::int64_t>(longest, 1)));
    const auto theirs = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(std::max<std::int64_t>(longest, 1)));
    for (std::size_t i = 0; i < count; ++i) {
        const auto [offset, length] = blocks[i];
        const std::int64_t read = readFully(source, mine.get(), length, offset);
        if (read < 0) throw base::FileError(sourcePath, "cannot read: " + errnoText());
        if (readFully(fd.get(), theirs.get(), length, offset) != read || read != length) return false;
        if (std::memcmp(mine.get(), theirs.get(), static_cast<size_t>(read)) != 0) return false;
    }
    return true;
}

// Whether another copy is filling a part file of the name `target` in `folder` now: the name is that copy's
// unless it loses it to one that finishes first. `ours` is passed over.
bool fillingNow(const fs::path& folder, const std::string& target, const fs::path& ours) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& found = entry->path();
        if (found != ours && base::isPartFileOf(found.filename().string(), target) && base::partFileHeld(found)) {
            return true;
        }
    }
    return false;
}

// Shares the first `size` bytes' blocks, where the file system can. A length of 0 would mean "to the end".
bool cloneRange(int source, int target, std::int64_t size) {
    file_clone_range range{};
    range.src_fd = source;
    range.src_length = static_cast<std::uint64_t>(size);
    return ::ioctl(target, FICLONERANGE, &range) == 0;
}

struct Copying {
    int source;
    const fs::path& sourcePath;
    std::int64_t size;  // what is copied, however much more the file holds by the end
    int target;
    const fs::path& destination;
    const MediaCopier::Progress& progress;
    const std::stop_token& stop;

    void report(std::int64_t bytes) const {
        if (progress) progress(bytes);
        base::throwIfStopped(stop);
    }

    // In the kernel, step by step. False when the file systems cannot do it, before anything was copied.
    bool inKernel(std::int64_t step) const {
        loff_t in = 0;
        loff_t out = 0;
        while (in < size) {
            base::throwIfStopped(stop);
            const ssize_t n = ::copy_file_range(source, &in, target, &out,
                                                static_cast<size_t>(std::min<std::int64_t>(step, size - in)), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && in == 0 && (errno == EXDEV || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)) {
                return false;
            }
            if (n < 0) {
                throw base::FileError(destination, "cannot copy from \"" + sourcePath.string() + "\": " + errnoText());
            }
            if (n == 0) return true;
            report(in);
        }
        return true;
    }

    void throughBuffer(std::int64_t step) const {
        ::posix_fadvise(source, 0, 0, POSIX_FADV_SEQUENTIAL);
        const auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(step));
        std::int64_t done = 0;
        while (done < size) {
            base::throwIfStopped(stop);
            const std::int64_t n = readFully(source, buffer.get(), std::min(step, size - done), done);
            if (n < 0) throw base::FileError(sourcePath, "cannot read: " + errnoText());
            if (n == 0) return;
            writeFully(target, buffer.get(), n, destination);
            done += n;
            report(done);
        }
    }
};

}  // namespace

fs::path MediaCopier::copy(const fs::path& source, const fs::path& folder, const Progress& progress,
                           std::stop_token stop, const Options& options, bool* made) {
    if (made) *made = false;
    base::throwIfStopped(stop);
    // Opened without waiting, so that a pipe of that name cannot hold the copy before it is refused.
    base::FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.get() < 0) throw base::FileError(source, "cannot open: " + errnoText());
    struct stat sourceInfo {};
    if (::fstat(in.get(), &sourceInfo) != 0) throw base::FileError(source, "cannot read: " + errnoText());
    if (!S_ISREG(sourceInfo.st_mode)) throw base::FileError(source, "cannot copy: it is not a file");
    // Linux ignores the flag for a regular file's reads, but some network file systems heed it.
    if (const int flags = ::fcntl(in.get(), F_GETFL); flags >= 0) ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK);
    // The copy is of the file as it was when it began: one still being written would otherwise hold the
    // copy for as long as it grows.
    const std::int64_t size = sourceInfo.st_size;

    // The source's own name first, then "<stem> 2<extension>", "<stem> 3<extension>" …: from `number` on, the
    // first name that nothing stands under and no other copy is filling, or the same recording found on
    // the way.
    const std::string name = source.filename().string();
    const std::string stem = source.stem().string();
    const std::string extension = source.extension().string();
    struct Choice {
        fs::path path;
        int number = 1;
        bool same = false;
    };
    const auto choose = [&](int number, const fs::path& ours) {
        for (;; ++number) {
            if (number > kMaxNameNumber) throw base::FileError(folder / name, "cannot find a free name for a copy");
            const fs::path candidate = folder / (number == 1 ? name : stem + " " + std::to_string(number) + extension);
            struct stat there {};
            if (::lstat(candidate.c_str(), &there) == 0) {
                if (sameRecording(in.get(), source, size, candidate)) return Choice{candidate, number, true};
            } else if (errno != ENOENT) {
                throw base::FileError(candidate, "cannot read: " + errnoText());
            } else if (!fillingNow(folder, candidate.filename().string(), ours)) {
                return Choice{candidate, number, false};
            }
        }
    };
    const auto reused = [&](const fs::path& found) {
        if (progress) progress(size);
        base::throwIfStopped(stop);
        return found;
    };

    Choice choice = choose(1, {});
    if (choice.same) return reused(choice.path);
    base::PartFile part(choice.path);
    struct stat partInfo {};
    if (::fstat(part.descriptor(), &partInfo) != 0) {
        throw base::FileError(part.partPath(), "cannot read: " + errnoText());
    }
    const Copying copying{in.get(), source, size, part.descriptor(), choice.path, progress, stop};
    if (partInfo.st_dev != sourceInfo.st_dev) {
        copying.throughBuffer(std::max(options.acrossVolumesStep, kMinStep));
    } else if (options.clone && size > 0 && cloneRange(in.get(), part.descriptor(), size)) {
        copying.report(size);
    } else if (!copying.inKernel(std::max(options.oneVolumeStep, kMinStep))) {
        // A file system that copies nothing in the kernel (some network and FUSE ones).
        copying.throughBuffer(std::max(options.acrossVolumesStep, kMinStep));
    }

    // The dates go on before the rename, so the copy never shows in place with the date of the copying.
    // A file system that keeps no such dates still gets the copy.
    const std::array<timespec, 2> times{sourceInfo.st_atim, sourceInfo.st_mtim};
    ::futimens(part.descriptor(), times.data());
    // The name is taken only by the move into place. Another copy that got there first with the same
    // recording (one card imported twice at once) is used; with another, this copy takes the next name.
    while (!part.commitAsNew(choice.path)) {
        choice = choose(choice.number, part.partPath());
        if (choice.same) return choice.path;
    }
    if (made) *made = true;
    return choice.path;
}

std::int64_t MediaCopier::size(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t bytes = fs::file_size(file, error);
    if (error) return 0;
    return static_cast<std::int64_t>(bytes);
}

std::vector<fs::path> MediaCopier::removeLeftovers(const fs::path& folder) {
    std::vector<fs::path> removed = base::removeLeftovers(folder);
    if (removed.empty()) return removed;
    // An earlier copier made the copy's name as an empty file before it filled its part file; a dead part
    // file of that name says the copy never finished.
    std::vector<fs::path> emptied;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& found = entry->path();
        struct stat info {};
        if (::lstat(found.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0) continue;
        const std::string target = found.filename().string();
        const bool left = std::any_of(removed.begin(), removed.end(), [&](const fs::path& part) {
            return base::isPartFileOf(part.filename().string(), target);
        });
        if (left && ::unlink(found.c_str()) == 0) emptied.push_back(found);
    }
    removed.insert(removed.end(), emptied.begin(), emptied.end());
    std::sort(removed.begin(), removed.end());
    return removed;
}

}  // namespace quarrow::app
