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
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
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

// Copies in this process choose and claim their names one at a time: two that chose at once would both take
// a name, and the chapters of one of them would go under two numbers when the second moves to the next.
std::mutex& claiming() {
    static std::mutex lock;
    return lock;
}

// The source file opened for its copy, with its size when the copy began.
struct Source {
    fs::path path;
    base::FileDescriptor fd{-1};
    struct stat info {};
    std::exception_ptr error;  // why it cannot be copied; nothing else is done with it then
};

Source openSource(const fs::path& path) {
    Source source;
    source.path = path;
    try {
        // Opened without waiting, so that a pipe of that name cannot hold the copy before it is refused.
        source.fd = base::FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (source.fd.get() < 0) throw base::FileError(path, "cannot open: " + errnoText());
        if (::fstat(source.fd.get(), &source.info) != 0) throw base::FileError(path, "cannot read: " + errnoText());
        if (!S_ISREG(source.info.st_mode)) throw base::FileError(path, "cannot copy: it is not a file");
        // Linux ignores the flag for a regular file's reads, but some network file systems heed it.
        if (const int flags = ::fcntl(source.fd.get(), F_GETFL); flags >= 0)
            ::fcntl(source.fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    } catch (const base::FileError&) {
        source.error = std::current_exception();
    }
    return source;
}

// `name` in `folder` under `number`: the name itself for 1, else "<stem> <number><extension>".
fs::path numbered(const fs::path& folder, const fs::path& name, int number) {
    const std::string file = name.filename().string();
    if (number == 1) return folder / file;
    return folder / (name.stem().string() + " " + std::to_string(number) + name.extension().string());
}

enum class NameState { free, same, taken };

// What stands under `candidate`: nothing (and no other copy is filling it), the same recording as `source`
// (none: any file there takes the name), or another file.
NameState stateOf(const fs::path& candidate, const Source* source, const fs::path& folder, const fs::path& ours) {
    struct stat there {};
    if (::lstat(candidate.c_str(), &there) == 0) {
        return source && sameRecording(source->fd.get(), source->path, source->info.st_size, candidate)
                   ? NameState::same
                   : NameState::taken;
    }
    if (errno != ENOENT) throw base::FileError(candidate, "cannot read: " + errnoText());
    return fillingNow(folder, candidate.filename().string(), ours) ? NameState::taken : NameState::free;
}

// From `number` on, the first name of `source` that nothing stands under and no other copy is filling, or
// the same recording found on the way.
std::pair<fs::path, NameState> firstFit(const Source& source, const fs::path& folder, int number,
                                        const fs::path& ours) {
    for (;; ++number) {
        if (number > kMaxNameNumber)
            throw base::FileError(folder / source.path.filename(), "cannot find a free name for a copy");
        const fs::path candidate = numbered(folder, source.path, number);
        const NameState state = stateOf(candidate, &source, folder, ours);
        if (state != NameState::taken) return {candidate, state};
    }
}

// The first number under which each source's name is free or holds the same recording and each of `besides`
// is free, with what stands under each source's name there.
std::pair<int, std::vector<NameState>> groupNumber(const std::vector<Source>& sources,
                                                   const std::vector<fs::path>& besides, const fs::path& folder) {
    for (int number = 1; number <= kMaxNameNumber; ++number) {
        std::vector<NameState> states;
        for (const Source& source : sources) {
            states.push_back(source.error ? NameState::free
                                          : stateOf(numbered(folder, source.path, number), &source, folder, {}));
            if (states.back() == NameState::taken) break;
        }
        const bool fits = states.size() == sources.size() && states.back() != NameState::taken &&
                          std::all_of(besides.begin(), besides.end(), [&](const fs::path& name) {
                              return stateOf(numbered(folder, name, number), nullptr, folder, {}) == NameState::free;
                          });
        if (fits) return {number, std::move(states)};
    }
    throw base::FileError(folder / sources.front().path.filename(), "cannot find a free name for a copy");
}

}  // namespace

std::vector<MediaCopier::Copy> MediaCopier::copyRecording(const std::vector<fs::path>& chapters,
                                                          const std::vector<fs::path>& besides, const fs::path& folder,
                                                          const RecordingProgress& progress, std::stop_token stop,
                                                          const Options& options) {
    base::throwIfStopped(stop);
    if (chapters.empty()) return {};
    std::vector<Source> sources;
    for (const auto& chapter : chapters) sources.push_back(openSource(chapter));
    std::vector<Copy> copies(chapters.size());
    for (std::size_t i = 0; i < chapters.size(); ++i) copies[i] = {chapters[i], false, sources[i].error};

    // Where each source lies already, or the name each copy takes, with the part file that holds it meanwhile.
    std::vector<std::optional<fs::path>> found(sources.size());
    std::vector<std::unique_ptr<base::PartFile>> parts(sources.size());
    int number = 1;
    {
        std::scoped_lock claim(claiming());
        // Copies already there, under their own name families (as earlier versions named each chapter on its
        // own), are used again whole: the projects that name them keep working.
        bool allThere = true;
        for (std::size_t i = 0; i < sources.size() && allThere; ++i) {
            if (sources[i].error) continue;
            const auto [path, state] = firstFit(sources[i], folder, 1, {});
            if (state == NameState::same) found[i] = path;
            allThere = state == NameState::same;
        }
        if (!allThere) {
            found.assign(sources.size(), std::nullopt);
            std::vector<NameState> states;
            std::tie(number, states) = groupNumber(sources, besides, folder);
            for (std::size_t i = 0; i < sources.size(); ++i) {
                if (sources[i].error) continue;
                const fs::path name = numbered(folder, sources[i].path, number);
                if (states[i] == NameState::same) {
                    found[i] = name;
                } else {
                    try {
                        parts[i] = std::make_unique<base::PartFile>(name);
                    } catch (const std::exception&) {
                        copies[i].error = std::current_exception();
                    }
                }
            }
        }
    }

    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (copies[i].error) continue;
        const Source& source = sources[i];
        const std::int64_t size = source.info.st_size;
        const Progress one = [&](std::int64_t bytes) {
            if (progress) progress(i, bytes);
        };
        if (found[i]) {
            one(size);
            base::throwIfStopped(stop);
            copies[i].path = *found[i];
            continue;
        }
        try {
            base::PartFile& part = *parts[i];
            struct stat partInfo {};
            if (::fstat(part.descriptor(), &partInfo) != 0) {
                throw base::FileError(part.partPath(), "cannot read: " + errnoText());
            }
            const fs::path name = part.target();
            const Copying copying{source.fd.get(), source.path, size, part.descriptor(), name, one, stop};
            if (partInfo.st_dev != source.info.st_dev) {
                copying.throughBuffer(std::max(options.acrossVolumesStep, kMinStep));
            } else if (options.clone && size > 0 && cloneRange(source.fd.get(), part.descriptor(), size)) {
                copying.report(size);
            } else if (!copying.inKernel(std::max(options.oneVolumeStep, kMinStep))) {
                // A file system that copies nothing in the kernel (some network and FUSE ones).
                copying.throughBuffer(std::max(options.acrossVolumesStep, kMinStep));
            }

            // The dates go on before the rename, so the copy never shows in place with the date of the copying.
            // A file system that keeps no such dates still gets the copy.
            const std::array<timespec, 2> times{source.info.st_atim, source.info.st_mtim};
            ::futimens(part.descriptor(), times.data());
            // The name is taken only by the move into place. Another copy that got there first with the same
            // recording (one card imported twice at once) is used; with another (a copier that did not see this
            // one's claim), this chapter takes the next name that suits it alone.
            fs::path target = name;
            bool same = false;
            while (!part.commitAsNew(target)) {
                const auto [next, state] = firstFit(source, folder, number, part.partPath());
                target = next;
                if (state == NameState::same) {
                    same = true;
                    break;
                }
            }
            parts[i].reset();
            copies[i].path = target;
            copies[i].made = !same;
        } catch (const base::CancellationError&) {
            throw;
        } catch (const std::exception&) {
            parts[i].reset();
            copies[i].error = std::current_exception();
        }
    }
    return copies;
}

fs::path MediaCopier::copy(const fs::path& source, const fs::path& folder, const Progress& progress,
                           std::stop_token stop, const Options& options, bool* made) {
    if (made) *made = false;
    const auto copies = copyRecording(
        {source}, {}, folder,
        [&](std::size_t, std::int64_t bytes) {
            if (progress) progress(bytes);
        },
        std::move(stop), options);
    if (copies.front().error) std::rethrow_exception(copies.front().error);
    if (made) *made = copies.front().made;
    return copies.front().path;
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
