#include "ApplicationModel/RenameRecord.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Uuid.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace quarrow::app {

namespace {

namespace fs = std::filesystem;

using base::sameFile;
using base::somethingAt;

constexpr std::string_view kRecordTail = ".renaming";
constexpr std::string_view kPassageHead = ".renaming-";

bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\n') == std::string::npos;
}

/// Opens `file` and takes its exclusive lock without waiting: -1 when it cannot be opened or another open
/// file holds it.
int openHeld(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno == EINTR) continue;
        // A file system without locks holds nothing: the record is as free as it was before holds.
        if (errno != EWOULDBLOCK) return fd;
        ::close(fd);
        return -1;
    }
}

}  // namespace

struct RenameRecord::Hold {
    int fd = -1;
    explicit Hold(int descriptor) : fd(descriptor) {}
    ~Hold() {
        if (fd >= 0) ::close(fd);  // closing lets go of the lock
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

RenameRecord::RenameRecord(fs::path folder, std::string name)
    : folder_(std::move(folder)),
      name_(std::move(name)),
      passage_(std::string(kPassageHead) + base::Uuid::random().text()),
      file_(folder_.parent_path() / ("." + folder_.filename().string() + std::string(kRecordTail))) {}

std::optional<RenameRecord> RenameRecord::find(const fs::path& folder) {
    RenameRecord record(folder, {});
    if (!somethingAt(record.file_)) return std::nullopt;
    const int fd = openHeld(record.file_);
    if (fd < 0) return std::nullopt;
    record.hold_ = std::make_shared<Hold>(fd);
    std::string text;
    try {
        text = base::readFile(record.file_, {4096, "a rename record"});
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const auto end = text.find('\n');
    record.name_ = text.substr(0, end);
    // A record of an earlier version names no passage: its passage is one nothing lies at.
    record.passage_.clear();
    if (end != std::string::npos) {
        const std::string passage = text.substr(end + 1);
        if (!passage.starts_with(kPassageHead) || !plainName(passage)) return std::nullopt;
        record.passage_ = passage;
    }
    // Anything but a plain name is not a record this program wrote.
    if (!plainName(record.name_)) return std::nullopt;
    return record;
}

std::vector<fs::path> RenameRecord::removeLeftovers(const fs::path& folder) {
    const fs::path parent = folder.parent_path();
    const std::string own = folder.filename().string();
    std::vector<fs::path> removed;
    std::error_code error;
    for (fs::directory_iterator entry(parent, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with(".")) continue;
        if (base::isPartFileName(name)) {
            // A record's part file: a writer that died while it wrote the record left it.
            const std::string kept =
                name.substr(0, name.rfind('.', name.size() - std::string_view(".part").size() - 1));
            if (!kept.ends_with(kRecordTail) || base::partFileHeld(entry->path())) continue;
            std::error_code gone;
            if (fs::remove(entry->path(), gone)) removed.push_back(entry->path());
            continue;
        }
        if (!name.ends_with(kRecordTail) || name.size() <= 1 + kRecordTail.size()) continue;
        const fs::path renamedFolder = parent / name.substr(1, name.size() - 1 - kRecordTail.size());
        const auto record = find(renamedFolder);
        // Finished: the folder went to `folder`'s name and nothing is left halfway.
        if (!record || record->name_ != own || somethingAt(renamedFolder)) continue;
        if (!record->passage_.empty() && somethingAt(parent / record->passage_)) continue;
        std::error_code gone;
        if (fs::remove(record->file_, gone)) removed.push_back(record->file_);
    }
    return removed;
}

fs::path RenameRecord::newFolder() const { return folder_.parent_path() / name_; }

fs::path RenameRecord::stagedFile() const { return folder_ / (name_ + ".json"); }

fs::path RenameRecord::newFile() const { return newFolder() / (name_ + ".json"); }

void RenameRecord::write() {
    base::PartFile part(file_);
    const std::string text = name_ + "\n" + passage_;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(part.descriptor(), text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw base::FileError(part.partPath(), std::string("cannot write: ") + std::strerror(errno));
        }
        written += static_cast<std::size_t>(n);
    }
    // The part file's lock is on its open file, which a second descriptor keeps once the part file lets go
    // of its own: the record is held from before it has its name.
    const int fd = ::fcntl(part.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw base::FileError(part.partPath(), std::string("cannot hold: ") + std::strerror(errno));
    auto hold = std::make_shared<Hold>(fd);
    part.commit();
    hold_ = std::move(hold);
}

void RenameRecord::remove() const {
    std::error_code error;
    fs::remove(file_, error);
}

fs::path RenameRecord::settle(const fs::path& projectFile) const {
    const fs::path renamed = newFile();
    bool moved = false;
    try {
        if (!passage_.empty()) {
            // Stopped halfway through a change of letter case: the file, then the folder, goes on to its
            // new name.
            const fs::path filePassage = folder_ / passage_;
            const fs::path folderPassage = folder_.parent_path() / passage_;
            if (somethingAt(filePassage) && !somethingAt(stagedFile())) fs::rename(filePassage, stagedFile());
            if (somethingAt(folderPassage) && !somethingAt(folder_) && !somethingAt(newFolder()))
                fs::rename(folderPassage, newFolder());
        }
        // The document under the new name is whole: the rename goes on from where it stopped. A change of
        // letter case alone finds its new name taken on a volume that ignores case, and stays as it is.
        if (somethingAt(stagedFile()) && !somethingAt(newFolder())) fs::rename(folder_, newFolder());
        moved = !somethingAt(folder_) && somethingAt(renamed);
        if (moved) {
            const bool inFolder = projectFile.parent_path().lexically_normal() == folder_.lexically_normal();
            const fs::path oldFile = inFolder ? newFolder() / projectFile.filename() : projectFile;
            if (somethingAt(oldFile) && !sameFile(oldFile, renamed)) fs::remove(oldFile);
        }
    } catch (const std::exception&) {
        // Left as it is, whole, for the next start to try again.
    }
    return moved ? renamed : projectFile;
}

}  // namespace quarrow::app
