#include "Platform/Foundation/AtomicFile.h"

#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/FileReading.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <utility>

namespace quarrow::base {
namespace {

std::string errnoText() { return std::strerror(errno); }

// After a rename the directory entry itself must reach the disk; failure here loses no data already
// written, so it is not reported.
void syncDirectory(const std::filesystem::path& directory) {
    FileDescriptor fd(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

// The user's rights or the file system do not allow it: only the superuser gives a file away, and memory
// cards keep no owners or permissions. The file is then written as any new file would be.
bool refused(int error) { return error == EPERM || error == EINVAL || error == EOPNOTSUPP; }

// Ten characters of lower-case letters and digits, 50 random bits: names never meet by chance, and no two
// differ only in case, which the file systems of memory cards could not tell apart.
constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuv";
constexpr std::size_t kRandomLength = 10;
constexpr std::string_view kPartTail = ".part";
constexpr std::size_t kPartAdded = 1 + kRandomLength + kPartTail.size();

// Where the file system keeps no locks, a leftover is told by its age: no writer leaves its file unchanged
// this long, and one that did would only have to write it again.
constexpr auto kUnchangedWhenLeft = std::chrono::hours(24);

std::string randomSuffix() {
    thread_local std::random_device device;
    std::uint64_t bits = std::uint64_t{device()} << 32 | device();
    std::string suffix(kRandomLength, ' ');
    for (char& c : suffix) {
        c = kDigits[bits & 31];
        bits >>= 5;
    }
    return suffix;
}

// "<name>.<random>.part" beside the target. A name too long to take the suffix is shortened at a whole
// character, so that any file that can be saved at all can be saved this way.
std::filesystem::path partName(const std::filesystem::path& target) {
    const std::string tail = "." + randomSuffix() + std::string(kPartTail);
    std::string name = target.filename().string();
    if (name.size() + tail.size() > NAME_MAX) {
        std::size_t cut = NAME_MAX - tail.size();
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return target.parent_path() / (name + tail);
}

// Links followed before a target counts as a loop, as the kernel's own limit for a path.
constexpr int kMaxLinks = 40;

std::string kindText(mode_t mode) {
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "something other than a file";
}

// A rename puts a file in the place of whatever has the name: a pipe a reader waits on, a device node (for
// the superuser, a system's own) would be gone.
NotAFileError notRegular(const std::filesystem::path& target, mode_t mode) {
    return NotAFileError(target, "cannot write over " + kindText(mode) + ": only a regular file is replaced");
}

// The file that writing `target` replaces: `target` itself, or the file its symbolic links lead to, so that
// the links stay and go on naming the new file. Throws `NotAFileError` when that is no regular file; a name that cannot
// be looked at is left to the writing, which says why.
std::filesystem::path destinationOf(const std::filesystem::path& target) {
    const std::filesystem::path at = linkedFile(target);
    struct stat info {};
    if (::lstat(at.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) throw notRegular(target, info.st_mode);
    return at;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

using FileKey = std::pair<std::uint64_t, std::uint64_t>;  // device and inode

FileKey keyOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// The part files and staging folders this process holds now. Their locks tell other processes; this tells
// the process itself, whose own locks a file system that emulates `flock` with record locks (NFS) never
// refuses it. Never destroyed, so that a holder going at exit still finds it.
struct HeldHere {
    std::mutex mutex;
    std::multiset<FileKey> files;  // guarded by mutex
};
HeldHere& heldHere() {
    static auto* held = new HeldHere;
    return *held;
}

std::optional<FileKey> noteHeld(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    auto& held = heldHere();
    const std::lock_guard lock(held.mutex);
    held.files.insert(keyOf(info));
    return keyOf(info);
}

void forgetHeld(std::optional<FileKey>& key) {
    if (!key) return;
    auto& held = heldHere();
    const std::lock_guard lock(held.mutex);
    if (const auto found = held.files.find(*key); found != held.files.end()) held.files.erase(found);
    key.reset();
}

bool heldByThisProcess(const struct stat& info) {
    auto& held = heldHere();
    const std::lock_guard lock(held.mutex);
    return held.files.contains(keyOf(info));
}

// Who holds the file or folder open at `fd`: nobody (the lock is now the caller's), another writer, or
// unknown where the file system keeps no locks.
enum class Holder { nobody, writer, unknown };
Holder holderOf(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Holder::nobody;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Holder::writer : Holder::unknown;
    }
}

bool unchangedForLong(const struct stat& info) {
    using namespace std::chrono;
    const auto changed = system_clock::time_point(
        duration_cast<system_clock::duration>(seconds(info.st_mtim.tv_sec) + nanoseconds(info.st_mtim.tv_nsec)));
    return system_clock::now() - changed > kUnchangedWhenLeft;
}

// Removes the regular file `file` when `left` says, from its status and who holds it, that a writer left it;
// the lock taken to tell is kept until the name is gone, and a name that leads to another file by then
// stays.
template <class Left>
bool removeWhen(const std::filesystem::path& file, Left left) {
    // Without waiting, so that a pipe of that name cannot hold the removal.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
    if (!left(fd.get(), opened)) return false;
    struct stat named {};
    if (::lstat(file.c_str(), &named) != 0 || !sameFile(named, opened)) return false;
    return ::unlink(file.c_str()) == 0;
}

}  // namespace

std::filesystem::path linkedFile(const std::filesystem::path& path) {
    std::filesystem::path at = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        if (links == kMaxLinks)
            throw NotAFileError(path, "cannot follow its symbolic links: they lead round in a loop");
        std::error_code error;
        const std::filesystem::path named = std::filesystem::read_symlink(at, error);
        if (error) throw FileError(path, "cannot read the symbolic link: " + error.message());
        at = named.is_absolute() ? named : at.parent_path() / named;
    }
}

PartFile::PartFile(std::filesystem::path target) : target_(std::move(target)), destination_(destinationOf(target_)) {
    // A name already taken (by another writer, or left by one that died) is passed over for a fresh one;
    // the bound only keeps a file system that answers "exists" to everything from holding us forever.
    constexpr int kAttempts = 100;
    for (int attempt = 1;; ++attempt) {
        part_ = partName(destination_);
        fd_ = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            held_ = noteHeld(fd_);
            if (hold()) break;
            // Taken for a leftover in the instant before the lock: its remover unlinks the name.
            release();
            errno = EEXIST;
        }
        if ((errno != EEXIST && errno != EINTR) || attempt == kAttempts) {
            throw FileError(part_, "cannot create: " + errnoText());
        }
    }
    try {
        keepPermissions();
    } catch (...) {
        ::unlink(part_.c_str());
        release();
        throw;
    }
}

PartFile::~PartFile() {
    // Unlinked while still held, so that nothing else is ever removed under its name.
    if (!committed_) ::unlink(part_.c_str());
    release();
}

void PartFile::release() {
    forgetHeld(held_);
    // Flushed when committed, the file loses nothing to a failing close, and Linux releases the descriptor
    // anyway.
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

bool PartFile::hold() {
    switch (holderOf(fd_)) {
    case Holder::writer:
        return false;
    case Holder::unknown:
        return true;  // no locks here: removals of leftovers go by age
    case Holder::nobody:
        break;
    }
    struct stat mine {};
    struct stat named {};
    return ::fstat(fd_, &mine) == 0 && ::lstat(part_.c_str(), &named) == 0 && sameFile(mine, named);
}

void PartFile::keepPermissions() {
    struct stat replaced {};
    if (::lstat(destination_.c_str(), &replaced) != 0) {
        if (errno == ENOENT) return;  // a new file keeps the mode it was made with
        throw FileError(target_, "cannot read the permissions: " + errnoText());
    }
    // Whatever took the name since it was looked at is refused when the file is moved into place.
    if (!S_ISREG(replaced.st_mode)) return;
    struct stat made {};
    if (::fstat(fd_, &made) != 0) throw FileError(part_, "cannot read the permissions: " + errnoText());
    // Owner and group first: a change of owner may clear permission bits.
    mode_t mode = replaced.st_mode & 0777;
    if ((replaced.st_uid != made.st_uid || replaced.st_gid != made.st_gid) &&
        ::fchown(fd_, replaced.st_uid, replaced.st_gid) != 0) {
        // Only the superuser gives a file away, and only to a group of one's own.
        if (!refused(errno)) throw FileError(part_, "cannot set the owner: " + errnoText());
        if (replaced.st_gid != made.st_gid && ::fchown(fd_, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
            if (!refused(errno)) throw FileError(part_, "cannot set the group: " + errnoText());
            // The file now belongs to another group: it gets no more than everyone else.
            mode = (mode & ~S_IRWXG) | ((mode & S_IRWXO) << 3);
        }
    }
    if (mode != (made.st_mode & 0777) && ::fchmod(fd_, mode) != 0 && !refused(errno)) {
        throw FileError(part_, "cannot set the permissions: " + errnoText());
    }
}

void PartFile::flush() {
    if (flushed_) return;
    while (::fsync(fd_) != 0) {
        if (errno != EINTR) throw FileError(part_, "cannot flush to disk: " + errnoText());
    }
    flushed_ = true;
}

void PartFile::committedTo(const std::filesystem::path& name) {
    committed_ = true;
    // Let go of only once it has its name, so that a removal of leftovers stays off it until then.
    release();
    syncDirectory(name.parent_path());
}

void PartFile::commit() {
    flush();
    // Looked at again, as a pipe or a link may have taken the name while the file was written.
    struct stat there {};
    if (::lstat(destination_.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) throw notRegular(target_, there.st_mode);
    if (::rename(part_.c_str(), destination_.c_str()) != 0) {
        throw FileError(target_, "cannot move the finished file into place: " + errnoText());
    }
    committedTo(destination_);
}

bool PartFile::commitAsNew(const std::filesystem::path& name) {
    flush();
    if (const int error = renameAsNew(part_, name)) {
        if (error == EEXIST) return false;
        throw FileError(name, "cannot move the finished file into place: " + std::string(std::strerror(error)));
    }
    committedTo(name);
    return true;
}

std::filesystem::path PartFile::commitUnderFreeName(const NumberedName& numbered) {
    // Past any folder's count of files of one name: only a file system that says every name is taken gets here.
    constexpr int kMaxNumber = 10000;
    for (int number = 1; number <= kMaxNumber; ++number) {
        const std::filesystem::path name = number == 1 ? target_ : numbered(number);
        if (commitAsNew(name)) return name;
    }
    throw FileError(target_, "cannot move the finished file into place: no free name");
}

int renameAsNew(const std::filesystem::path& from, const std::filesystem::path& to) {
    int result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a second link is made only under a free name, and
        // a crash before the first name goes leaves the file under both.
        result = ::link(from.c_str(), to.c_str());
        if (result == 0) {
            ::unlink(from.c_str());
        } else if (errno != EEXIST) {
            // Nor links (the file systems of memory cards): check first, and accept the small race.
            struct stat there {};
            if (::lstat(to.c_str(), &there) == 0) {
                errno = EEXIST;
            } else {
                result = ::rename(from.c_str(), to.c_str());
            }
        }
    }
    return result == 0 ? 0 : errno;
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    PartFile file(target);
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.descriptor(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(file.partPath(), "cannot write: " + errnoText());
        }
        written += static_cast<size_t>(n);
    }
    file.commit();
}

bool writeFileUnlessHeld(const std::filesystem::path& target, std::string_view bytes) {
    try {
        if (readFile(target, {bytes.size(), "the file"}) == bytes) return false;
    } catch (const FileError&) {
        // Missing, longer or unreadable: the write says what is wrong, if anything.
    }
    writeFileAtomically(target, bytes);
    return true;
}

bool isPartFileName(std::string_view name) {
    if (name.size() <= kPartAdded || !name.ends_with(kPartTail) || name[name.size() - kPartAdded] != '.') return false;
    const std::string_view random = name.substr(name.size() - kPartAdded + 1, kRandomLength);
    return std::all_of(random.begin(), random.end(), [](char c) { return kDigits.find(c) != std::string_view::npos; });
}

bool isPartFileOf(std::string_view name, std::string_view target) {
    if (!isPartFileName(name)) return false;
    const std::string_view kept = name.substr(0, name.size() - kPartAdded);
    return kept == target || (target.size() + kPartAdded > NAME_MAX && target.starts_with(kept));
}

bool partFileHeld(const std::filesystem::path& part) {
    const FileDescriptor fd(::open(part.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    // A file that cannot be opened cannot be told either: it counts as held unless it is gone.
    if (fd.get() < 0) return errno != ENOENT;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || heldByThisProcess(info)) return true;
    const Holder holder = holderOf(fd.get());
    return holder == Holder::writer || (holder == Holder::unknown && !unchangedForLong(info));
}

std::vector<std::filesystem::path> removeLeftovers(const std::filesystem::path& folder,
                                                   const std::vector<std::string>& staged) {
    std::vector<std::filesystem::path> parts;
    std::vector<std::filesystem::path> stagedFiles;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (isPartFileName(name)) {
            parts.push_back(entry->path());
        } else if (std::find(staged.begin(), staged.end(), name) != staged.end()) {
            stagedFiles.push_back(entry->path());
        }
    }

    std::vector<std::filesystem::path> removed;
    for (const auto& part : parts) {
        const bool gone = removeWhen(part, [](int fd, const struct stat& info) {
            if (heldByThisProcess(info)) return false;
            const Holder holder = holderOf(fd);
            return holder == Holder::nobody || (holder == Holder::unknown && unchangedForLong(info));
        });
        if (gone) removed.push_back(part);
    }
    if (!stagedFiles.empty()) {
        // The folder's lock stays taken while its staged files go, so that no writer holds it meanwhile.
        const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat info {};
        const bool open = fd.get() >= 0 && ::fstat(fd.get(), &info) == 0 && !heldByThisProcess(info);
        const Holder holder = open ? holderOf(fd.get()) : Holder::writer;
        for (const auto& file : stagedFiles) {
            const bool gone = removeWhen(file, [holder](int, const struct stat& info) {
                return holder == Holder::nobody || (holder == Holder::unknown && unchangedForLong(info));
            });
            if (gone) removed.push_back(file);
        }
    }
    if (!removed.empty()) syncDirectory(folder);
    std::sort(removed.begin(), removed.end());
    return removed;
}

FolderHold::FolderHold(const std::filesystem::path& folder)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    held_ = noteHeld(fd_);
    // Where the file system keeps no locks, only this process knows of the hold: other processes then take
    // the staged files by their age.
    while (::flock(fd_, LOCK_SH) != 0 && errno == EINTR) {
    }
}

FolderHold::~FolderHold() {
    forgetHeld(held_);
    if (fd_ >= 0) ::close(fd_);
}

std::filesystem::path moveAside(const std::filesystem::path& path, std::string_view label) {
    // The file kept is the one a link names: moving the link would keep only a name for the file about to change.
    const std::filesystem::path file = linkedFile(path);
    for (int number = 1;; ++number) {
        std::string name = file.stem().string() + " (" + std::string(label);
        if (number > 1) name += " " + std::to_string(number);
        name += ")" + file.extension().string();
        const auto aside = file.parent_path() / name;
        int result = ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: check first, and accept the small race.
            if (std::filesystem::exists(aside)) {
                errno = EEXIST;
            } else {
                result = ::rename(file.c_str(), aside.c_str());
            }
        }
        if (result == 0) {
            syncDirectory(file.parent_path());
            return aside;
        }
        if (errno != EEXIST) throw FileError(file, "cannot move aside to \"" + name + "\": " + errnoText());
    }
}

}  // namespace quarrow::base
