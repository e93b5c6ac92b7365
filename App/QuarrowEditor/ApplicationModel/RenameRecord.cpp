#include "ApplicationModel/RenameRecord.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileReading.h"

#include <system_error>
#include <utility>

namespace quarrow::app {

namespace {

namespace fs = std::filesystem;

using base::sameFile;
using base::somethingAt;

}  // namespace

RenameRecord::RenameRecord(fs::path folder, std::string name)
    : folder_(std::move(folder)),
      name_(std::move(name)),
      file_(folder_.parent_path() / ("." + folder_.filename().string() + ".renaming")) {}

std::optional<RenameRecord> RenameRecord::find(const fs::path& folder) {
    RenameRecord record(folder, {});
    if (!somethingAt(record.file_)) return std::nullopt;
    try {
        record.name_ = base::readFile(record.file_, {4096, "a rename record"});
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Anything but a plain name is not a record this program wrote.
    if (record.name_.empty() || record.name_ == "." || record.name_ == ".." ||
        record.name_.find('/') != std::string::npos)
        return std::nullopt;
    return record;
}

fs::path RenameRecord::newFolder() const { return folder_.parent_path() / name_; }

fs::path RenameRecord::stagedFile() const { return folder_ / (name_ + ".json"); }

fs::path RenameRecord::newFile() const { return newFolder() / (name_ + ".json"); }

void RenameRecord::write() const { base::writeFileAtomically(file_, name_); }

void RenameRecord::remove() const {
    std::error_code error;
    fs::remove(file_, error);
}

fs::path RenameRecord::settle(const fs::path& projectFile) const {
    const fs::path renamed = newFile();
    bool moved = false;
    try {
        // The document under the new name is whole: the rename goes on from where it stopped. A change of
        // letter case alone finds its new name taken on a volume that ignores case, and stays as it is.
        if (somethingAt(stagedFile()) && !somethingAt(newFolder())) fs::rename(folder_, newFolder());
        moved = !somethingAt(folder_) && somethingAt(renamed);
        if (moved) {
            const bool inFolder = projectFile.parent_path().lexically_normal() == folder_.lexically_normal();
            const fs::path oldFile = inFolder ? newFolder() / projectFile.filename() : projectFile;
            if (somethingAt(oldFile) && !sameFile(oldFile, renamed)) fs::remove(oldFile);
        }
        remove();
    } catch (const std::exception&) {
        // Left as it is, whole, for the next start to try again.
    }
    return moved ? renamed : projectFile;
}

}  // namespace quarrow::app
