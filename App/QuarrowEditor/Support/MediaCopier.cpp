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
// candidate that cannot be read is another file; a source that cannot be read fails the copy.
bool sameRecording(int source, const fs::path& sourcePath, std::int64_t size, const fs::path& candidate) {
    base::FileDescriptor fd(::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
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

// The name a copy will take, made as an empty file so that no other copy takes it meanwhile (copies of
// cards whose cameras number their files alike, imported at once); removed again unless the copy is
// renamed over it.
class ClaimedName {
public:
    ClaimedName(fs::path path, const struct stat& made)
        : path_(std::move(path)), device_(made.st_dev), inode_(made.st_ino) {}
    ~ClaimedName() {
        if (kept_) return;
        // Only our own empty file: whatever took its place since is someone else's.
        struct stat now {};
        if (::lstat(path_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_) {
            ::unlink(path_.c_str());
        }
    }
    ClaimedName(const ClaimedName&) = delete;
    ClaimedName& operator=(const ClaimedName&) = delete;

    const fs::path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    fs::path path_;
    dev_t device_;
    ino_t inode_;
    bool kept_ = false;
};

struct Copying {
    int source;
    const fs::path& sourcePath;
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
        for (;;) {
            base::throwIfStopped(stop);
            const ssize_t n = ::copy_file_range(source, &in, target, &out, static_cast<size_t>(step), 0);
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
    }

    void throughBuffer(std::int64_t step) const {
        ::posix_fadvise(source, 0, 0, POSIX_FADV_SEQUENTIAL);
        const auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(step));
        std::int64_t done = 0;
        for (;;) {
            base::throwIfStopped(stop);
            const std::int64_t n = readFully(source, buffer.get(), step, done);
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
                           std::stop_token stop, const Options& options) {
    base::throwIfStopped(stop);
    base::FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw base::FileError(source, "cannot open: " + errnoText());
    struct stat sourceInfo {};
    if (::fstat(in.get(), &sourceInfo) != 0) throw base::FileError(source, "cannot read: " + errnoText());
    if (!S_ISREG(sourceInfo.st_mode)) throw base::FileError(source, "cannot copy: it is not a file");
    const std::int64_t size = sourceInfo.st_size;

    // The source's own name first, then "<stem> 2<extension>", "<stem> 3<extension>" …
    const std::string name = source.filename().string();
    const std::string stem = source.stem().string();
    const std::string extension = source.extension().string();
    std::unique_ptr<ClaimedName> claimed;
    for (int number = 1; !claimed; ++number) {
        if (number > kMaxNameNumber) throw base::FileError(folder / name, "cannot find a free name for a copy");
        const fs::path destination = folder / (number == 1 ? name : stem + " " + std::to_string(number) + extension);
        int made = -1;
        do {
            made = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (made < 0 && errno == EINTR);
        if (made >= 0) {
            base::FileDescriptor placeholder(made);
            struct stat info {};
            if (::fstat(made, &info) != 0) {
                const std::string reason = "cannot read: " + errnoText();
                ::unlink(destination.c_str());
                throw base::FileError(destination, reason);
            }
            claimed = std::make_unique<ClaimedName>(destination, info);
        } else if (errno != EEXIST) {
            throw base::FileError(destination, "cannot create: " + errnoText());
        } else if (sameRecording(in.get(), source, size, destination)) {
            if (progress) progress(size);
            base::throwIfStopped(stop);
            return destination;
        }
    }

    const fs::path& destination = claimed->path();
    base::PartFile part(destination);
    struct stat partInfo {};
    if (::fstat(part.descriptor(), &partInfo) != 0) {
        throw base::FileError(part.partPath(), "cannot read: " + errnoText());
    }
    const Copying copying{in.get(), source, part.descriptor(), destination, progress, stop};
    if (partInfo.st_dev != sourceInfo.st_dev) {
        copying.throughBuffer(std::max(options.acrossVolumesStep, kMinStep));
    } else if (options.clone && ::ioctl(part.descriptor(), FICLONE, in.get()) == 0) {
        copying.report(size);
    } else if (!copying.inKernel(std::max(options.oneVolumeStep, kMinStep))) {
        // A file system that copies nothing in the kernel (some network and FUSE ones).
        copying.throughBuffer(std::max(options.acrossVolumesStep, kMinStep));
    }

    // The dates go on before the rename, so the copy never shows in place with the date of the copying.
    // A file system that keeps no such dates still gets the copy.
    const std::array<timespec, 2> times{sourceInfo.st_atim, sourceInfo.st_mtim};
    ::futimens(part.descriptor(), times.data());
    part.commit();
    claimed->keep();
    return destination;
}

std::int64_t MediaCopier::size(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t bytes = fs::file_size(file, error);
    if (error) return 0;
    return static_cast<std::int64_t>(bytes);
}

}  // namespace quarrow::app
