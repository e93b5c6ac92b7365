/*
 * Serialises changes to one file across processes: `change` and `locked` each hold a scoped lock
 * for their whole body, released on return or exception. `read` takes no lock itself. The lock
 * sits on a sibling file because a rename replaces the data file, and a lock on the replaced one
 * would not exclude whoever opens the new one.
 */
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

/// The exclusive lock on "<file>.lock", held while it lives. Without a wait it blocks until the lock is
/// free; with one, it tries without blocking and lets the wait decide between tries.
class FileLock {
public:
    FileLock(std::filesystem::path path, const SharedFile::LockWait& wait) : path_(std::move(path)) {
        std::error_code ignored;
        // A failure here surfaces in the `open` below, which reports it.
        std::filesystem::create_directories(path_.parent_path(), ignored);
        do {
            descriptor_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        } while (descriptor_ < 0 && errno == EINTR);
        if (descriptor_ < 0) throw base::FileError(path_, std::strerror(errno));
        // Without a `wait` the call blocks, so EWOULDBLOCK cannot arise and the empty function is
        // not called.
        const int operation = wait ? LOCK_EX | LOCK_NB : LOCK_EX;
        for (;;) {
            if (::flock(descriptor_, operation) == 0) return;
            // Saved at once, since `wait` and `close` may overwrite errno.
            const int error = errno;
            if (error == EINTR) continue;
            if (error == EWOULDBLOCK && wait()) continue;
            ::close(descriptor_);
            // The destructor does not run when the constructor throws, hence the close by hand.
            if (error == EWOULDBLOCK) throw SharedFile::LockBusyError(path_, "held by another process");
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

// Appended to the full name, so "a.json" and "a.txt" lock separately.
std::filesystem::path SharedFile::lockPath() const { return path_.string() + ".lock"; }

std::optional<std::string> SharedFile::read() const {
    std::error_code error;
    if (!std::filesystem::exists(path_, error)) return std::nullopt;
    return base::readFile(path_);
}

std::string SharedFile::change(const std::function<std::string(const std::optional<std::string>& current)>& apply,
                               const LockWait& wait) {
    FileLock lock(lockPath(), wait);
    // Read only once the lock is held, or another process's change could be overwritten.
    auto bytes = apply(read());
    base::writeFileAtomically(path_, bytes);
    return bytes;
}

void SharedFile::locked(const std::function<void()>& work, const LockWait& wait) {
    FileLock lock(lockPath(), wait);
    // `work` must not call `change` or `locked` for this path: a second descriptor conflicts even
    // within one process, and without a `wait` it would block forever.
    work();
}

}  // namespace quarrow::app
