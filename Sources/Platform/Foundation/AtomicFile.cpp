#include "Platform/Foundation/AtomicFile.h"

#include "Platform/Foundation/Errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace quarrow::base {
namespace {

std::string errnoText() { return std::strerror(errno); }

// Closes a descriptor on every path out of a scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

void syncFile(const std::filesystem::path& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw FileError(path, "cannot open to flush: " + errnoText());
    if (::fsync(fd.get()) != 0) throw FileError(path, "cannot flush to disk: " + errnoText());
}

// After a rename the directory entry itself must reach the disk; failure here loses no data already
// written, so it is not reported.
void syncDirectory(const std::filesystem::path& directory) {
    Descriptor fd(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

PartFile::PartFile(std::filesystem::path target) : target_(std::move(target)) {
    part_ = target_;
    part_ += ".part";
}

PartFile::~PartFile() {
    if (!committed_) {
        std::error_code ignored;
        std::filesystem::remove(part_, ignored);
    }
}

void PartFile::commit() {
    syncFile(part_);
    if (::rename(part_.c_str(), target_.c_str()) != 0) {
        throw FileError(target_, "cannot move the finished file into place: " + errnoText());
    }
    committed_ = true;
    syncDirectory(target_.parent_path());
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    PartFile file(target);
    {
        Descriptor fd(::open(file.partPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (fd.get() < 0) throw FileError(file.partPath(), "cannot create: " + errnoText());
        size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw FileError(file.partPath(), "cannot write: " + errnoText());
            }
            written += static_cast<size_t>(n);
        }
        if (::close(fd.release()) != 0) throw FileError(file.partPath(), "cannot close: " + errnoText());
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

std::string readFile(const std::filesystem::path& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw FileError(path, "cannot open: " + errnoText());
    std::string content;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(path, "cannot read: " + errnoText());
        }
        content.append(buffer, static_cast<size_t>(n));
    }
    return content;
}

}  // namespace quarrow::base
