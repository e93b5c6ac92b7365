#include "Export/UnsavedExports.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "Export/ExportNames.h"
#include "Platform/Foundation/AtomicFile.h"
#include "QuarrowKit/Core/CountText.h"
#include "Support/MessageText.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quarrow::app {

namespace {

namespace fs = std::filesystem;

// Past any folder's count of exports of one name: only a file system that says every name is taken gets here.
constexpr int kMaxNumber = 10000;

std::string whyNotMoved(int error) {
    if (error == EXDEV) return "the project is on another drive";
    std::string reason = std::strerror(error);
    if (!reason.empty()) reason.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(reason.front())));
    return reason;
}

// Where the file written is now: under its name, or renamed by the rider in the same folder.
std::optional<fs::path> whereNow(const WrittenExport& written) {
    if (const auto there = WrittenExport::at(written.file); there && there->sameFile(written)) return written.file;
    std::error_code error;
    fs::directory_iterator entry(written.file.parent_path(), error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error))
        if (const auto there = WrittenExport::at(entry->path()); there && there->sameFile(written))
            return entry->path();
    return std::nullopt;
}

}  // namespace

std::optional<WrittenExport> WrittenExport::at(const std::filesystem::path& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return WrittenExport{file, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                         static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

bool WrittenExport::sameFile(const WrittenExport& other) const {
    // The time too: a file made where one was removed may be given its inode again.
    return device == other.device && inode == other.inode && modified == other.modified;
}

std::vector<std::filesystem::path> ownExports(std::vector<std::filesystem::path> files,
                                              const std::vector<WrittenExport>& own) {
    std::erase_if(files, [&own](const fs::path& file) {
        const auto there = WrittenExport::at(file);
        return !there ||
               std::none_of(own.begin(), own.end(), [&](const WrittenExport& w) { return w.sameFile(*there); });
    });
    return files;
}

struct UnsavedExports::Origin {
    std::vector<WrittenExport> files;  // written while it had no file, waiting for its first save
    int running = 0;                   // its exports not ended yet
    std::optional<Path> folder;        // its exports folder, from its first save on
    bool discarded = false;            // left without ever being saved
};

UnsavedExports::UnsavedExports(AppModel& model) : model_(model) {}

UnsavedExports::~UnsavedExports() = default;

UnsavedExports& UnsavedExports::of(const AppModel& model) { return model.part<UnsavedExports>(); }

void UnsavedExports::projectReplaced() { discard(); }

void UnsavedExports::projectMoved(const ProjectMove& move) {
    // Save As leaves the folder where it is, with what the first save took into it; a media copy moves no folder.
    if (move.kind != ProjectMove::Kind::rename) return;
    for (const auto& origin : origins_)
        if (origin->folder) origin->folder = move.inMovedFolder(*origin->folder);
}

std::shared_ptr<UnsavedExports::Origin> UnsavedExports::exportBegun() {
    if (model_.projectURL()) return nullptr;
    if (!current_) {
        current_ = std::make_shared<Origin>();
        origins_.push_back(current_);
    }
    ++current_->running;
    return current_;
}

std::optional<UnsavedExports::Path> UnsavedExports::exportEnded(const std::shared_ptr<Origin>& origin,
                                                                const std::optional<WrittenExport>& written) {
    std::optional<Path> place;
    if (written) place = written->file;
    if (!origin) return place;
    --origin->running;
    if (written) {
        if (origin->folder) {
            place = move({*written}, *origin->folder).front();
        } else if (origin->discarded) {
            if (inSharedFolder(written->file)) place = move({*written}, discardFolder()).front();
        } else {
            origin->files.push_back(*written);
        }
    }
    forgetEnded();
    return place;
}

void UnsavedExports::projectSaved() {
    if (!model_.projectURL()) return;
    if (current_ && !current_->folder) {
        current_->folder = model_.settings().projectExportsFolder(model_.projectURL());
        move(std::exchange(current_->files, {}), *current_->folder, true);
    }
    // A folder the untitled project's exports left empty goes with them; one holding anything (another editor's
    // exports, what was put aside) stays, as removing a folder removes only an empty one.
    const Path untitled = model_.settings().projectFolder({});
    if (standardized(untitled) == standardized(model_.settings().projectFolder(model_.projectURL()))) return;
    std::error_code ignored;
    if (!current_ || current_->running == 0) fs::remove(untitled / "exports", ignored);
    fs::remove(untitled, ignored);
}

void UnsavedExports::discard() {
    // What runs for the project it leaves goes on holding it; the project open next starts anew.
    const std::shared_ptr<Origin> left = std::exchange(current_, nullptr);
    forgetEnded();
    if (!left || left->folder) return;
    left->discarded = true;
    const bool listedAny = !left->files.empty();
    std::vector<WrittenExport> aside;
    // Those in the exports folder the rider chose, which every project lists, stay there.
    for (auto& written : std::exchange(left->files, {}))
        if (inSharedFolder(written.file)) aside.push_back(std::move(written));
    move(aside, discardFolder());
    // What the project's list showed leaves it, moved or not.
    if (listedAny) model_.setExportsRevision(model_.exportsRevision() + 1);
}

std::optional<std::vector<WrittenExport>> UnsavedExports::listed() const {
    if (model_.projectURL() || !model_.settings().exportsPerProject()) return std::nullopt;
    if (!current_) return std::vector<WrittenExport>{};
    return current_->files;
}

bool UnsavedExports::leavesExports(bool running) const {
    if (model_.projectURL() || !current_ || current_->folder || !model_.settings().exportsPerProject()) return false;
    if (running && current_->running > 0) return true;
    return std::any_of(current_->files.begin(), current_->files.end(),
                       [this](const WrittenExport& written) { return inSharedFolder(written.file); });
}

std::optional<std::string> UnsavedExports::discardNote(bool running) const {
    if (!leavesExports(running)) return std::nullopt;
    return "What it exported is kept in " + isolatedName(homeAbbreviated(discardFolder())) + ".";
}

UnsavedExports::Path UnsavedExports::discardFolder() const {
    return model_.settings().projectFolder({}) / "Discarded exports";
}

bool UnsavedExports::inSharedFolder(const Path& file) const {
    return standardized(file.parent_path()) == standardized(model_.settings().projectFolder({}) / "exports");
}

void UnsavedExports::forgetEnded() {
    std::erase_if(origins_, [this](const auto& origin) { return origin != current_ && origin->running == 0; });
}

std::vector<std::optional<UnsavedExports::Path>> UnsavedExports::move(const std::vector<WrittenExport>& files,
                                                                      const Path& folder, bool tellLost) {
    std::vector<std::optional<Path>> places;
    std::vector<std::string> left;
    std::string why;
    Path leftIn;
    std::vector<std::string> lost;
    Path lostIn;
    bool moved = false;
    for (const WrittenExport& written : files) {
        // Removed by the rider meanwhile, or its name taken by another file: nothing of the project's is there.
        const std::optional<Path> file = whereNow(written);
        places.push_back(file);
        if (!file && tellLost) {
            lost.push_back(isolatedName(written.file.filename().string()));
            lostIn = written.file.parent_path();
        }
        if (!file || standardized(file->parent_path()) == standardized(folder)) continue;
        AppSettings::prepare(folder);
        int error = 0;
        Path target;
        for (int number = 1; number <= kMaxNumber; ++number) {
            target = folder / (number == 1 ? file->filename() : numberedPath(*file, number).filename());
            error = base::renameAsNew(*file, target);
            if (error != EEXIST) break;
        }
        if (error == 0) {
            moved = true;
            places.back() = target;
            continue;
        }
        left.push_back(isolatedName(file->filename().string()));
        if (why.empty()) why = whyNotMoved(error);
        leftIn = file->parent_path();
    }
    if (moved) model_.setExportsRevision(model_.exportsRevision() + 1);
    if (left.empty() && lost.empty()) return places;
    std::string text;
    if (!lost.empty()) {
        // Another project may have taken the folder it was written to (one saved there by an earlier version,
        // renamed since), or the rider moved it: either way the project does not have it, and says so.
        const bool one = lost.size() == 1;
        text = joinedNames(lost) + (one ? " was" : " were") + " exported into " +
               isolatedName(homeAbbreviated(lostIn)) + " before the first save and " + (one ? "has" : "have") +
               " been moved or removed since, so " + (one ? "it isn't" : "they aren't") +
               " among the project's exports.";
    }
    if (!left.empty())
        text += (text.empty() ? "" : "\n") + joinedNames(left) + (left.size() == 1 ? " stays in " : " stay in ") +
                isolatedName(homeAbbreviated(leftIn)) + ": " + asSentence(why);
    const bool aside = standardized(folder) == standardized(discardFolder());
    const std::string what = left.size() == 1 ? "export" : "exports";
    std::string title =
        aside ? "Couldn't put the discarded " + what + " aside" : "Couldn't move the " + what + " into the project";
    if (left.empty())
        title = lost.size() == 1 ? "Couldn't find an export"
                                 : "Couldn't find " + countText(static_cast<long long>(lost.size()), "export");
    model_.setError(std::move(title), std::move(text));
    return places;
}

}  // namespace quarrow::app
