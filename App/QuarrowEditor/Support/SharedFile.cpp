#include "Support/SharedFile.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace quarrow::app {

namespace {

/// The exclusive lock on "<file>.lock", held while it lives.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& file) : path_(file.string() + ".lock") {
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        do {
            descriptor_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        } while (descriptor_ < 0 && errno == EINTR);
        if (descriptor_ < 0) throw base::FileError(path_, std::strerror(errno));
        int result;
        do {
            result = ::flock(descriptor_, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            ::close(descriptor_);
            throw base::FileError(path_, std::strerror(error));
        }
    }
    ~FileLock() { ::close(descriptor_); }  // closing releases the lock
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    std::filesystem::path path_;
    int descriptor_ = -1;
};

}  // namespace

SharedFile::SharedFile(std::filesystem::path path) : path_(std::move(path)) {}

std::optional<std::string> SharedFile::read() const {
    std::error_code error;
    if (!std::filesystem::exists(path_, error)) return std::nullopt;
    return base::readFile(path_);
}

std::string SharedFile::change(const std::function<std::string(const std::optional<std::string>& current)>& apply) {
    FileLock lock(path_);
    auto bytes = apply(read());
    base::writeFileAtomically(path_, bytes);
    return bytes;
}

}  // namespace quarrow::app
