#pragma once

// A disk that fills up, for real: a small file system in memory mounted over a folder for as long as the object
// lives, which the test fills to its last byte and empties again. Every write there then meets what a full disk
// answers (no room for data, while names, renames and empty files still go through), which a size limit of the
// process or a fake cannot show. Mounting takes root's rights, which the tests have.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow::testing {

class SmallDisk {
public:
    /// Mounts a file system of `kilobytes` over `folder` (made where missing), hiding what the folder held until it
    /// goes. Throws where it cannot mount.
    explicit SmallDisk(std::filesystem::path folder, std::size_t kilobytes = 512) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
        if (::mount("olvara-test", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            throw std::runtime_error("cannot mount a small disk over " + folder_.string() + ": " +
                                     std::strerror(errno) + " (the tests need root's right to mount)");
    }
    ~SmallDisk() {
        // Detached at once even where a file in it is still open: it goes once the last is closed.
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::filesystem::path& path() const { return folder_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return folder_ / name; }

    /// Takes every byte left with a file of its own, so that the next write of data fails for want of room.
    void fill() {
        const std::filesystem::path filler = folder_ / (".filler-" + std::to_string(fillers_.size()));
        const int descriptor = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (descriptor < 0) throw std::runtime_error("cannot fill " + folder_.string() + ": " + std::strerror(errno));
        const std::vector<char> block(4096, 'f');
        for (;;) {
            const ssize_t written = ::write(descriptor, block.data(), block.size());
            if (written > 0) continue;
            if (written < 0 && errno == EINTR) continue;
            break;
        }
        ::close(descriptor);
        fillers_.push_back(filler);
    }
    /// Gives back what `fill` took.
    void makeRoom() {
        for (const auto& filler : fillers_) ::unlink(filler.c_str());
        fillers_.clear();
    }

private:
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> fillers_;
};

}  // namespace quarrow::testing
