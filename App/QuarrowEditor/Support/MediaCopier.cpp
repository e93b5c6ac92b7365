#include "Support/MediaCopier.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileDescriptor.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// Whether `name` is the part file that a `base::PartFile` of `target` makes: "<target's name>.<ten letters
// and digits>.part", the name shortened when it would not fit with them.
bool isPartFileOf(std::string_view name, std::string_view target) {
    constexpr std::string_view kTail = ".part";
    constexpr std::size_t kRandom = 10;
    constexpr std::size_t kAdded = 1 + kRandom + kTail.size();
    if (name.size() <= kAdded || !name.ends_with(kTail) || name[name.size() - kAdded] != '.') return false;
    const std::string_view random = name.substr(name.size() - kAdded + 1, kRandom);
    if (!std::all_of(random.begin(), random.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'v'); })) {
        return false;
    }
    const std::string_view kept = name.substr(0, name.size() - kAdded);
    return kept == target || (target.size() + kAdded > NAME_MAX && target.starts_with(kept));
}

// Whether a copy is filling `part` now. Each copy holds a lock on its part file from the moment it makes
// it; the system lets go of the lock of a process that dies, so a part file nobody holds was left by one.
bool beingFilled(const fs::path& part) {
    base::FileDescriptor fd(::open(part.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) return errno != ENOENT;
    return ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0;
}

// The empty regular file at `destination` when no copy is filling it, with the part files it left, which
// go when the name is taken over. A copy that dies after claiming its name leaves both. Nothing when the
// file is another's or the folder cannot be listed.
struct LeftEmpty {
    struct stat info;
    std::vector<fs::path> parts;
};
std::optional<LeftEmpty> leftEmpty(const fs::path& destination, const fs::path& ours) {
    LeftEmpty left{};
    if (::lstat(destination.c_str(), &left.info) != 0 || !S_ISREG(left.info.st_mode) || left.info.st_size != 0) {
        return std::nullopt;
    }
    const std::string target = destination.filename().string();
    std::error_code error;
    for (fs::directory_iterator entry(destination.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path& found = entry->path();
        if (found.filename() == ours.filename() || !isPartFileOf(found.filename().string(), target)) continue;
        if (beingFilled(found)) return std::nullopt;
        left.parts.push_back(found);
    }
    if (error) return std::nullopt;
    return left;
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
    // The part file is made before the name is claimed and stays until the copy is renamed over it: a name
    // being filled always has a part file beside it, so an empty file without one was left by a copy that
    // never finished.
    std::unique_ptr<base::PartFile> part;
    std::unique_ptr<ClaimedName> claimed;  // dropped before the part file, so the name is never bare
    for (int number = 1; !claimed; ++number) {
        if (number > kMaxNameNumber) throw base::FileError(folder / name, "cannot find a free name for a copy");
        const fs::path destination = folder / (number == 1 ? name : stem + " " + std::to_string(number) + extension);
        part = std::make_unique<base::PartFile>(destination);
        // Held until the part file goes: renamed into place or removed. Another copy testing whether this one
        // is alive holds it for an instant only.
        while (::flock(part->descriptor(), LOCK_EX) != 0) {
            if (errno != EINTR) throw base::FileError(part->partPath(), "cannot lock: " + errnoText());
        }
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
            part.reset();
            if (progress) progress(size);
            base::throwIfStopped(stop);
            return destination;
        } else if (const auto left = leftEmpty(destination, part->partPath())) {
            for (const fs::path& stale : left->parts) ::unlink(stale.c_str());
            claimed = std::make_unique<ClaimedName>(destination, left->info);
        }
    }

    const fs::path& destination = claimed->path();
    struct stat partInfo {};
    if (::fstat(part->descriptor(), &partInfo) != 0) {
        throw base::FileError(part->partPath(), "cannot read: " + errnoText());
    }
    const Copying copying{in.get(), source, part->descriptor(), destination, progress, stop};
    if (partInfo.st_dev != sourceInfo.st_dev) {
        copying.throughBuffer(std::max(options.acrossVolumesStep, kMinStep));
    } else if (options.clone && ::ioctl(part->descriptor(), FICLONE, in.get()) == 0) {
        copying.report(size);
    } else if (!copying.inKernel(std::max(options.oneVolumeStep, kMinStep))) {
        // A file system that copies nothing in the kernel (some network and FUSE ones).
        copying.throughBuffer(std::max(options.acrossVolumesStep, kMinStep));
    }

    // The dates go on before the rename, so the copy never shows in place with the date of the copying.
    // A file system that keeps no such dates still gets the copy.
    const std::array<timespec, 2> times{sourceInfo.st_atim, sourceInfo.st_mtim};
    ::futimens(part->descriptor(), times.data());
    part->commit();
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
