#include "ProjectFiles/ProjectLock.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Errors.h"
#include "Support/MessageText.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

namespace quarrow::app {

namespace {

using Clock = ProjectLock::Clock;

/// What a lock file says of its holder.
struct Holder {
    long long pid = 0;
    std::string host;
    std::string bootId;
    std::optional<Clock::time_point> since;  // none in an earlier version's file
};

std::string thisHost() { return QSysInfo::machineHostName().toStdString(); }
std::string thisBoot() { return QSysInfo::bootUniqueId().toStdString(); }

std::string thisProcessNamespace() {
    std::array<char, 128> link{};
    const ssize_t n = ::readlink("/proc/self/ns/pid", link.data(), link.size() - 1);
    return n > 0 ? std::string(link.data(), static_cast<std::size_t>(n)) : std::string();
}

std::string contents() {
    const auto since = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    const std::string program = QCoreApplication::applicationName().toStdString();
    return std::to_string(::getpid()) + "\n" + program + "\n" + thisHost() + "\n" +
           QSysInfo::machineUniqueId().toStdString() + "\n" + thisBoot() + "\n" + std::to_string(since) + "\n" +
           thisProcessNamespace() + "\n";
}

std::string readAll(int fd) {
    std::string text;
    std::array<char, 1024> buffer{};
    for (off_t at = 0; text.size() < 16 * 1024;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

std::optional<Holder> holderIn(const std::string& text, const struct stat& info) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    if (lines.size() < 3) return std::nullopt;
    Holder holder;
    try {
        holder.pid = std::stoll(lines[0]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    holder.host = lines[2];
    if (lines.size() >= 5) holder.bootId = lines[4];
    if (lines.size() >= 7) {
        try {
            holder.since = Clock::time_point(std::chrono::seconds(std::stoll(lines[5])));
        } catch (const std::exception&) {
        }
    }
    if (!holder.since)
        holder.since = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    return holder;
}

enum class Verdict { dead, unseen };

/// The holder of a lock file whose `flock` nobody holds. Every version kept that `flock` while it held the
/// project, so the holder is gone wherever this editor would see its lock: its process number may be another
/// program's by now.
Verdict judged(const Holder& holder) {
    const bool thisComputer = holder.host.empty() || holder.host == thisHost();
    const bool thisBootTime = !holder.bootId.empty() && holder.bootId == thisBoot();
    return thisBootTime || thisComputer ? Verdict::dead : Verdict::unseen;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

/// The file a project file's symbolic links lead to, whose lock holds it; links that lead nowhere readable
/// leave the name as it is, and the write that follows says why.
ProjectLock::Path linkedFile(const ProjectLock::Path& projectFile) {
    try {
        return base::linkedFile(projectFile);
    } catch (const base::FileError&) {
        return projectFile;
    }
}

/// Takes the `flock` of `fd` without waiting: false when another open file holds it. A file system without
/// locks holds nothing.
bool locked(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        return errno != EWOULDBLOCK;
    }
}

std::string sinceText(Clock::time_point since) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since.time_since_epoch()).count();
    return base::formatDate(base::Date{static_cast<double>(seconds)}, "d MMM yyyy 'at' HH:mm", "en");
}

}  // namespace

ProjectLock::ProjectLock(Path projectFile, const std::optional<Path>& folder, bool takeUnseen)
    : projectFile_(folder ? std::move(projectFile) : linkedFile(projectFile)) {
    const Path where = folder.value_or(projectFile_.parent_path());
    const std::string name = lockFile(projectFile_).filename().string();
    folder_ = ::open(where.empty() ? "." : where.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return;
    const std::string title = isolatedName(projectFile_.stem().string());
    // A few tries: a lock file removed by its holder, or as a dead one's, between its opening and its lock is
    // made again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::openat(folder_, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) break;
        struct stat opened {};
        struct stat named {};
        if (!locked(fd)) {
            ::close(fd);
            ::close(std::exchange(folder_, -1));
            throw HeldElsewhere(heldMessage(projectFile_));
        }
        if (::fstat(fd, &opened) != 0 || ::fstatat(folder_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(opened, named)) {
            ::close(fd);
            continue;
        }
        if (const auto holder = holderIn(readAll(fd), opened)) {
            if (judged(*holder) == Verdict::unseen && !takeUnseen) {
                ::close(fd);
                ::close(std::exchange(folder_, -1));
                throw HolderUnseen(
                    title + " is open on " + isolatedName(holder->host) + " since " + sinceText(*holder->since) + ".",
                    holder->host, *holder->since);
            }
        }
        const std::string text = contents();
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            // Held all the same: the lock is what keeps the project, what it says only names the holder.
        }
        fd_ = fd;
        return;
    }
    ::close(std::exchange(folder_, -1));
}

ProjectLock::~ProjectLock() {
    if (fd_ >= 0) {
        // Only the file this hold made goes: its name may lead to another by now.
        struct stat mine {};
        struct stat named {};
        const std::string name = lockFile(projectFile_).filename().string();
        if (::fstat(fd_, &mine) == 0 && ::fstatat(folder_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(mine, named))
            ::unlinkat(folder_, name.c_str(), 0);
        ::close(fd_);
    }
    if (folder_ >= 0) ::close(folder_);
}

bool ProjectLock::keeps(const Path& projectFile, const std::optional<Path>& folder) const {
    if (fd_ < 0) return false;
    const Path lock = folder ? *folder / lockFile(projectFile).filename() : lockFile(linkedFile(projectFile));
    struct stat mine {};
    struct stat named {};
    return ::fstat(fd_, &mine) == 0 && ::lstat(lock.c_str(), &named) == 0 && sameFile(mine, named);
}

ProjectLock::Path ProjectLock::lockFile(const Path& projectFile) {
    return projectFile.parent_path() / ("." + projectFile.filename().string() + ".lock");
}

std::string ProjectLock::heldMessage(const Path& projectFile) {
    return isolatedName(projectFile.stem().string()) + " is open in another window.";
}

bool ProjectLock::heldElsewhere(const Path& projectFile) {
    // Most names lead to no project at all: one look, and no lock file is made for them.
    const int fd = ::open(lockFile(linkedFile(projectFile)).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat opened {};
    bool held = true;
    if (locked(fd) && ::fstat(fd, &opened) == 0) {
        const auto holder = S_ISREG(opened.st_mode) ? holderIn(readAll(fd), opened) : std::nullopt;
        held = holder && judged(*holder) != Verdict::dead;
    }
    ::close(fd);
    return held;
}

std::vector<ProjectLock::Path> ProjectLock::removeDeadLocks(const Path& folder) {
    std::vector<Path> removed;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with(".") || !name.ends_with(".json.lock")) continue;
        const int fd = ::open(entry->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat opened {};
        struct stat named {};
        // The `flock` taken stays until the name is gone, so that no editor takes the file meanwhile.
        const bool dead = locked(fd) && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && [&] {
            const auto holder = holderIn(readAll(fd), opened);
            return !holder || judged(*holder) == Verdict::dead;
        }();
        if (dead && ::lstat(entry->path().c_str(), &named) == 0 && sameFile(opened, named) &&
            ::unlink(entry->path().c_str()) == 0)
            removed.push_back(entry->path());
        ::close(fd);
    }
    return removed;
}

}  // namespace quarrow::app
