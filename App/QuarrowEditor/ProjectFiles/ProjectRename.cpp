#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RenameRecord.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Uuid.h"
#include "ProjectFiles/ProjectLock.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace quarrow::app {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

using base::sameFile;
using base::somethingAt;

}  // namespace

void ProjectSession::rename(const Path& from, const Path& to, const std::string& passage,
                            const std::function<void()>& halfway) {
    if (lowered(standardized(from).string()) != lowered(standardized(to).string())) {
        std::filesystem::rename(from, to);
        return;
    }
    // Only letter case differs, which a case-insensitive volume takes for the same name: go through a
    // name of its own.
    const Path temporary =
        from.parent_path() / (passage.empty() ? ".renaming-" + base::Uuid::random().text() : passage);
    std::filesystem::rename(from, temporary);
    if (halfway) halfway();
    std::filesystem::rename(temporary, to);
}

void ProjectSession::renameProject(std::string_view requested, std::function<void(bool)> done, bool readingsAsked) {
    const auto finish = [&done](bool result) {
        if (done) done(result);
    };
    const std::string name = trimmed(requested);
    if (name.empty()) return finish(false);
    const std::string newName = AppSettings::safeName(name);

    if (!model_.projectURL()) {
        const Path folder = model_.settings().projectsFolder() / newName;
        if (const auto refusal = unsavedFolderRefusal(folder)) {
            model_.setError("Couldn't rename", *refusal);
            return finish(false);
        }
        if (somethingAt(folder)) {
            model_.setError("Couldn't rename", "There's already a project or folder called “" + newName + "” in " +
                                                   homeAbbreviated(model_.settings().projectsFolder()) +
                                                   ". Pick another name.");
            return finish(false);
        }
        return finish(saveProject(folder / (newName + ".json")));
    }
    if (projectName() == newName) return finish(true);
    // Renaming rewrites the file: not over what a newer version keeps, nor under another editor.
    if (const auto refusal = rewriteRefusal()) {
        model_.setError("Couldn't rename", *refusal);
        return finish(false);
    }
    const Path oldFolder = model_.settings().projectFolder(model_.projectURL());
    const Path parent = oldFolder.parent_path();
    const Path newFolder = parent / newName;
    const Path newFile = newFolder / (newName + ".json");
    const bool caseOnly = lowered(standardized(newFolder).string()) == lowered(standardized(oldFolder).string());
    if (const auto refusal = unsavedFolderRefusal(newFolder); refusal && !caseOnly) {
        model_.setError("Couldn't rename", *refusal);
        return finish(false);
    }
    if (!caseOnly && somethingAt(newFolder)) {
        model_.setError("Couldn't rename", "There's already a folder called “" + newName + "” in " +
                                               homeAbbreviated(parent) + ". Pick another name.");
        return finish(false);
    }
    std::map<std::string, std::string> moves;
    const std::string oldPrefix = standardized(oldFolder).string() + "/";
    // Every file the document names, the rides' GPX tracks and the logos among them.
    for (const auto& stored : makeDocument(false).storedPaths()) {
        const std::string path = standardized(stored).string();
        if (path.starts_with(oldPrefix)) moves.emplace(stored, newFolder.string() + path.substr(oldPrefix.size() - 1));
    }
    // The folder moves under nothing that reads or writes it, and a reopen replaces no item that work
    // still lands on: the rename is refused, or waits and is then made again from the start.
    auto& work = RunningWork::of(model_);
    const auto decision = work.decide(ProjectChange::rename, !moves.empty());
    if (decision.refused()) {
        model_.setError("Couldn't rename", decision.refusal("rename the project"));
        return finish(false);
    }
    // The reopen below reads each ride's reading from the moved folder, so every reading must be on disk
    // before the folder moves: the writes are asked now and waited for below.
    if (!readingsAsked) {
        for (const auto& ride : model_.rides())
            if (ride->engine()) saveEngineWhereMissing(model_, *ride);
        // Edits still waiting to be saved go into the post folders before they move with the project; those
        // written on the pool are waited for below. A save asked for meanwhile, or one another editor's lock sent
        // back, goes where the folder went.
        work.savePendingPosts();
    }
    if (work.decide(ProjectChange::rename, !moves.empty()).waits()) {
        RunningTask waiting;
        waiting.kind = WorkKind::reopen;
        waiting.reads = {oldFolder};
        waiting.until = "the project is renamed";
        auto ticket = std::make_shared<RunningWork::Ticket>(work.add(std::move(waiting)));
        auto pending = std::make_shared<std::function<void(bool)>>(std::move(done));
        work.whenSettled(
            ProjectChange::rename, !moves.empty(),
            [this, ticket, pending, name] {
                ticket->reset();
                renameProject(name, std::move(*pending), true);
            },
            [ticket, pending] {
                ticket->reset();
                if (*pending) (*pending)(false);
            });
        return;
    }
    const ProjectDocument document = makeDocument(true);
    const Path projectFile = *model_.projectURL();
    RenameRecord record(oldFolder, newName);
    const Path staged = record.stagedFile();
    const ProjectDocument relocated = document.relocating(moves);
    const auto step = [this](RenameStep next) {
        if (renameStepForTesting_) renameStepForTesting_(next);
    };
    // One step at a time, each leaving a project that opens whole: the document under the new name in the
    // old folder first, naming the media where the folder will put them (an open finds them where they are
    // meanwhile), then the folder, and the file under the old name last. The record lets the next start
    // finish or undo a rename that a crash cut short.
    bool recorded = false;
    bool renamedFile = false;
    bool written = false;
    // The new name is held before anything moves, in the folder that becomes the new one, so that no other
    // editor opens the project under either name meanwhile.
    std::unique_ptr<ProjectLock> renamedLock;
    try {
        step(RenameStep::record);
        record.write();
        recorded = true;
        std::filesystem::create_directories(oldFolder);
        // On a drive that ignores letter case a change of case alone names the lock file the project holds.
        if (!lock_ || !lock_->keeps(newFile, oldFolder))
            renamedLock = std::make_unique<ProjectLock>(newFile, oldFolder);
        step(RenameStep::newFile);
        if (!moves.empty()) {
            relocated.write(staged);
            written = true;
        } else if (somethingAt(projectFile)) {
            // The record names the passage, so that a start finds the file there.
            rename(projectFile, staged, record.passage(), [&] { step(RenameStep::fileHalfway); });
            renamedFile = true;
        }  // else the save below writes the file that went meanwhile
        step(RenameStep::folder);
        rename(oldFolder, newFolder, record.passage(), [&] { step(RenameStep::folderHalfway); });
    } catch (const std::exception& failure) {
        // The file under the old name is still whole: what was written under the new one goes, the record last.
        try {
            // A passage's second move that failed leaves the folder, or the file, in the passage.
            if (somethingAt(parent / record.passage())) std::filesystem::rename(parent / record.passage(), oldFolder);
            if (somethingAt(oldFolder / record.passage()))
                std::filesystem::rename(oldFolder / record.passage(), projectFile);
            if (renamedFile)
                rename(staged, projectFile);
            else if (written && !sameFile(staged, projectFile))
                std::filesystem::remove(staged);
            if (recorded) record.remove();
        } catch (const std::exception&) {
            model_.setError("Couldn't rename", "Couldn't rename the project: " + std::string(failure.what()) +
                                                   ". Its file is now " + homeAbbreviated(staged) + ".");
            return finish(false);
        }
        model_.setError("Couldn't rename", "Couldn't rename the project: " + std::string(failure.what()));
        return finish(false);
    }
    step(RenameStep::oldFile);
    const bool fileInFolder = standardized(projectFile.parent_path()) == standardized(oldFolder);
    const Path oldFile = fileInFolder ? newFolder / projectFile.filename() : projectFile;
    std::optional<Path> keptAside;
    if (!sameFile(oldFile, newFile)) {
        std::error_code error;
        if (openLeftOut_ && somethingAt(oldFile)) {
            // The new file holds only what the open read: the file as opened stays beside it, as a save keeps it.
            try {
                keptAside = base::moveAside(oldFile, "before save");
                openLeftOut_ = false;
                // A symbolic link, whose file was kept where it lies, names nothing now.
                std::filesystem::remove(oldFile, error);
            } catch (const std::exception&) {
                // Left under its old name beside the project, which opens without it.
            }
        } else {
            std::filesystem::remove(oldFile, error);  // left beside the project, which opens without it
        }
    }
    // The record goes once the recent list naming the new file is on disk: a start that missed both would
    // not find the project. Until then it is held, so that no start settles it.
    step(RenameStep::recentList);
    model_.settings().noteRecent(newFile);
    model_.settings().whenStored([record, hook = renameStepForTesting_] {
        if (hook) hook(RenameStep::recordRemoved);
        record.remove();
    });

    if (renamedLock)
        lock_ = std::move(renamedLock);
    else
        lock_->renamed(newFile);
    announceMove({ProjectMove::Kind::rename, oldFolder, newFolder, moves});

    const auto save = [this, newFile, newName, finish = std::function<void(bool)>(done)] {
        if (!saveProject(newFile)) {
            if (finish) finish(false);
            return;
        }
        model_.showToast("Renamed to " + newName);
        if (finish) finish(true);
    };
    if (moves.empty()) {
        model_.setProjectURL(newFile);
        save();
        return;
    }
    // The file is written: the reopen only brings the model to it. An open or New Project that overtakes
    // it ends the rename, which is done on disk.
    reopen(relocated, newFile, [this, newName, keptAside] {
        std::string text = "Renamed to " + newName;
        if (keptAside) text += "; the file as opened is kept as " + keptAside->filename().string();
        model_.showToast(std::move(text));
        finishPendingRename();
    });
    renameDone_ = std::move(done);
}

void ProjectSession::finishPendingRename() {
    if (auto finish = std::exchange(renameDone_, {})) finish(true);
}

void ProjectSession::reopen(ProjectDocument document, const Path& url, Done done) {
    const WorkspaceMode mode = model_.mode();
    const auto positionOf = [](const auto& items, const OptionalId& id) -> std::optional<std::size_t> {
        if (!id) return std::nullopt;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i]->id() == *id) return i;
        return std::nullopt;
    };
    const auto ride = positionOf(model_.rides(), model_.selectedRideID());
    const auto photo = positionOf(model_.photos(), model_.selectedPhotoID());
    std::optional<std::size_t> clip;
    for (std::size_t i = 0; i < model_.timeline().size(); ++i)
        if (model_.selectedClipID() && model_.timeline()[i].id == *model_.selectedClipID()) clip = i;
    // The file is the same project read again: what its open left out, and a newer version's format, still
    // hold for the writes that follow.
    const bool leftOut = openLeftOut_;
    const auto newer = newerVersion_;
    nextOpenTold_ = told_;
    open(std::move(document), url, [this, mode, ride, photo, clip, leftOut, newer, done = std::move(done)] {
        openLeftOut_ = openLeftOut_ || leftOut;
        if (!newerVersion_) newerVersion_ = newer;
        if (photo && *photo < model_.photos().size()) {
            model_.setListSelection(model_.photos()[*photo]->id());
        } else if (ride && *ride < model_.rides().size()) {
            model_.setListSelection(model_.rides()[*ride]->id());
        }
        if (clip && *clip < model_.timeline().size()) model_.setSelectedClipID(model_.timeline()[*clip].id);
        if (model_.mode() != mode) model_.setMode(mode);
        if (done) done();
    });
}

std::vector<ProjectSession::Path> ProjectSession::exportFiles() const {
    return exportFiles(model_.settings().projectExportsFolder(model_.projectURL()),
                       UnsavedExports::of(model_).listed());
}

std::vector<ProjectSession::Path> ProjectSession::exportFiles(const Path& folder,
                                                              const std::optional<std::vector<WrittenExport>>& only) {
    struct Entry {
        Path path;
        std::filesystem::file_time_type modified;
    };
    std::vector<Entry> entries;
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    if (error) return {};
    static const std::set<std::string> kinds = {".mp4", ".mov", ".m4v", ".png", ".jpg", ".jpeg"};
    for (const auto& entry : listing) {
        const Path path = entry.path();
        if (path.filename().string().starts_with(".")) continue;
        if (!kinds.contains(lowered(path.extension().string()))) continue;
        std::error_code dateError;
        auto modified = std::filesystem::last_write_time(path, dateError);
        entries.push_back({path, dateError ? std::filesystem::file_time_type::min() : modified});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.modified > b.modified; });
    std::vector<Path> files;
    for (auto& entry : entries) files.push_back(std::move(entry.path));
    return only ? ownExports(std::move(files), *only) : files;
}

std::string ProjectSession::recentTitle(const Path& url, const std::vector<Path>& among) {
    const std::string name = url.stem().string();
    const auto same = std::count_if(among.begin(), among.end(), [&](const Path& p) { return p.stem() == name; });
    if (same < 2) return name;
    Path folder = url.parent_path();
    if (folder.filename() == name) folder = folder.parent_path();
    return name + " — " + homeAbbreviated(folder);
}

}  // namespace quarrow::app
