#include "ProjectFiles/ProjectLock.h"

#include "Support/MessageText.h"

#include <QFile>
#include <QLockFile>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <utility>

namespace quarrow::app {

ProjectLock::ProjectLock(Path projectFile, const std::optional<Path>& folder) : projectFile_(std::move(projectFile)) {
    const Path where = folder.value_or(projectFile_.parent_path());
    const Path name = lockFile(projectFile_).filename();
    folder_ = ::open(where.empty() ? "." : where.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // QLockFile removes its file by the name it was given. Through the folder's descriptor that name still leads
    // to the file once the folder is renamed, where a path would lead to nothing, or to another editor's lock.
    const Path path = folder_ >= 0 ? Path("/proc/self/fd") / std::to_string(folder_) / name : where / name;
    lock_ = std::make_unique<QLockFile>(QFile::decodeName(QByteArray(path.c_str())));
    // Only a holder that is gone makes a lock stale, never its age: a project stays open for hours.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return;
    const bool heldElsewhere = lock_->error() == QLockFile::LockFailedError;
    lock_.reset();
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
    if (heldElsewhere) throw HeldElsewhere(heldMessage(projectFile_));
}

ProjectLock::~ProjectLock() {
    // The lock file goes through the folder's descriptor, so the folder closes after it.
    lock_.reset();
    if (folder_ >= 0) ::close(folder_);
}

std::string ProjectLock::heldMessage(const Path& projectFile) {
    return isolatedName(projectFile.stem().string()) + " is open in another window.";
}

bool ProjectLock::heldElsewhere(const Path& projectFile) {
    std::error_code error;
    // Most names lead to no project at all: one look, and no lock file is made for them.
    if (!std::filesystem::exists(lockFile(projectFile), error)) return false;
    QLockFile lock(QFile::decodeName(QByteArray(lockFile(projectFile).c_str())));
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) return false;
    return lock.error() == QLockFile::LockFailedError;
}

bool ProjectLock::held() const { return lock_ && lock_->isLocked(); }

ProjectLock::Path ProjectLock::lockFile(const Path& projectFile) {
    return projectFile.parent_path() / ("." + projectFile.filename().string() + ".lock");
}

}  // namespace quarrow::app
