#include "Platform/Foundation/AtomicFile.h"

#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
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
std::string randomSuffix() {
    thread_local std::random_device device;
    std::uint64_t bits = std::uint64_t{device()} << 32 | device();
    constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuv";
    std::string suffix(10, ' ');
    for (char& c : suffix) {
        c = kDigits[bits & 31];
        bits >>= 5;
    }
    return suffix;
}

// "<name>.<random>.part" beside the target. A name too long to take the suffix is shortened at a whole
// character, so that any file that can be saved at all can be saved this way.
std::filesystem::path partName(const std::filesystem::path& target) {
    const std::string tail = "." + randomSuffix() + ".part";
    std::string name = target.filename().string();
    if (name.size() + tail.size() > NAME_MAX) {
        std::size_t cut = NAME_MAX - tail.size();
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return target.parent_path() / (name + tail);
}

}  // namespace

PartFile::PartFile(std::filesystem::path target) : target_(std::move(target)) {
    // A name already taken (by another writer, or left by one that died) is passed over for a fresh one;
    // the bound only keeps a file system that answers "exists" to everything from holding us forever.
    constexpr int kAttempts = 100;
    for (int attempt = 1;; ++attempt) {
        part_ = partName(target_);
        fd_ = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) break;
        if ((errno != EEXIST && errno != EINTR) || attempt == kAttempts) {
            throw FileError(part_, "cannot create: " + errnoText());
        }
    }
    try {
        keepPermissions();
    } catch (...) {
        ::close(fd_);
        ::unlink(part_.c_str());
        throw;
    }
}

PartFile::~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) {
        std::error_code ignored;
        std::filesystem::remove(part_, ignored);
    }
}

void PartFile::keepPermissions() {
    struct stat replaced {};
    if (::stat(target_.c_str(), &replaced) != 0) {
        if (errno == ENOENT) return;  // a new file keeps the mode it was made with
        throw FileError(target_, "cannot read the permissions: " + errnoText());
    }
    // Only a file's permissions are worth keeping: a folder in the way makes the rename fail and say so.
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

void PartFile::commit() {
    while (::fsync(fd_) != 0) {
        if (errno != EINTR) throw FileError(part_, "cannot flush to disk: " + errnoText());
    }
    // Linux releases the descriptor even when close reports an error, so it is never closed twice.
    if (::close(std::exchange(fd_, -1)) != 0) throw FileError(part_, "cannot close: " + errnoText());
    if (::rename(part_.c_str(), target_.c_str()) != 0) {
        throw FileError(target_, "cannot move the finished file into place: " + errnoText());
    }
    committed_ = true;
    syncDirectory(target_.parent_path());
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

std::filesystem::path moveAside(const std::filesystem::path& file, std::string_view label) {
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
