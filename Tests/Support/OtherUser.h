#pragma once

// What a person without root meets: files and folders another user owns, which they may read but not write. The
// tests run as root, whom no permission stops, so a test takes on the unprivileged account "nobody" for the step
// that must meet the refusal: in a child process it ends with a bound, or for a while in the whole process.

#include "Support/KilledChild.h"

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow::testing {

/// A user and group of the system.
struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
};

/// The account "nobody", which owns nothing a test makes.
inline Account nobody() {
    const passwd* entry = ::getpwnam("nobody");
    if (!entry) throw std::runtime_error("the system has no account \"nobody\"");
    return {entry->pw_uid, entry->pw_gid};
}

/// Gives `account` the folder at `path`, as a folder of their own they may write.
inline void giveTo(const std::filesystem::path& path, const Account& account) {
    if (::chown(path.c_str(), account.uid, account.gid) != 0)
        throw std::runtime_error("chown " + path.string() + ": " + std::strerror(errno));
}

/// Lets every user through `folder` and the folders above it (read and search, never write), as a home folder
/// and the projects in it are to the person: a test's scratch folders are its own alone.
inline void openToOthers(const std::filesystem::path& folder) {
    for (auto step = folder; !step.empty() && step != step.root_path(); step = step.parent_path()) {
        struct stat status {};
        if (::stat(step.c_str(), &status) != 0 || (status.st_mode & 0005) == 0005) continue;
        ::chmod(step.c_str(), (status.st_mode & 07777) | 0005);
    }
}

/// The Trash of the data folder `data` (`$XDG_DATA_HOME`) as a file manager once run with sudo leaves it, for as
/// long as it lives: the Trash is `person`'s, the folders inside it where the files and their notes go are root's,
/// and `person` may reach it but write nothing into them. Gone afterwards, so that the next test makes its own.
class TrashLeftToRoot {
public:
    TrashLeftToRoot(const std::filesystem::path& data, const Account& person) : trash_(data / "Trash") {
        std::filesystem::remove_all(trash_);
        std::filesystem::create_directories(trash_ / "files");
        std::filesystem::create_directories(trash_ / "info");
        ::chmod((trash_ / "files").c_str(), 0700);
        ::chmod((trash_ / "info").c_str(), 0700);
        openToOthers(data);
        giveTo(trash_, person);
    }
    ~TrashLeftToRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(trash_, ignored);
    }
    TrashLeftToRoot(const TrashLeftToRoot&) = delete;
    TrashLeftToRoot& operator=(const TrashLeftToRoot&) = delete;

    const std::filesystem::path& path() const { return trash_; }

private:
    std::filesystem::path trash_;
};

/// For as long as it lives, every thread of the process acts as `account` in each check of a permission (the
/// effective ids; the real ones stay root's, which takes them back). Whatever the test does meanwhile must be
/// allowed to that account.
class ActingAs {
public:
    explicit ActingAs(const Account& account) {
        groups_.resize(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))));
        if (::getgroups(static_cast<int>(groups_.size()), groups_.data()) < 0) groups_.clear();
        const gid_t group = account.gid;
        if (::setgroups(1, &group) != 0 || ::setegid(account.gid) != 0 || ::seteuid(account.uid) != 0)
            throw std::runtime_error(std::string("cannot act as another user: ") + std::strerror(errno));
    }
    ~ActingAs() {
        // Root again first: only root may take back its groups.
        (void)!::seteuid(0);
        (void)!::setegid(0);
        (void)!::setgroups(groups_.size(), groups_.data());
    }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

private:
    std::vector<gid_t> groups_;
};

/// Runs `work` in a child process as `account` (for good: it cannot become root again) and gives the number it
/// returns (0 to 255), or none when it had not returned by `bound`: the child is then ended. `work` runs alone
/// in the child, so it may only use what needs no other thread.
inline std::optional<int> runAs(const Account& account, const std::function<int()>& work, std::chrono::seconds bound) {
    int pipe[2];
    if (::pipe(pipe) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    if (beforeFork()) beforeFork()();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const gid_t group = account.gid;
        int result = 255;
        if (::setgroups(1, &group) == 0 && ::setgid(account.gid) == 0 && ::setuid(account.uid) == 0) {
            try {
                result = work() & 0xff;
            } catch (...) {
                result = 254;
            }
        }
        const unsigned char byte = static_cast<unsigned char>(result);
        (void)!::write(pipe[1], &byte, 1);
        ::_exit(0);
    }
    ::close(pipe[1]);
    if (child < 0) {
        ::close(pipe[0]);
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    // Waits on the child's answer itself, up to the bound.
    pollfd answer{pipe[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::optional<int> result;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        const int ready = ::poll(&answer, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        unsigned char byte = 0;
        if (ready > 0 && ::read(pipe[0], &byte, 1) == 1) result = byte;
        break;
    }
    ::close(pipe[0]);
    if (!result) ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return result;
}

}  // namespace quarrow::testing
