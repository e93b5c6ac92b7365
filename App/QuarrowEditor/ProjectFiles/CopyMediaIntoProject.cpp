// Where media files lie, and "Copy Media into Project…": gathering what a project uses from cards and
// drives into its folder, so that it keeps working once they are ejected.

#include "ProjectFiles/MediaLibrary.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/MediaGate.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "Platform/Foundation/FileGate.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Core/CountText.h"
#include "Support/MediaCopier.h"

#include <QStorageInfo>

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>

namespace quarrow::app {

namespace {

/// The device a path lies on; none when it cannot be told.
std::optional<dev_t> volumeOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return status.st_dev;
}

bool somethingAt(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace

FileLocation MediaLibrary::location(const Path& url) const {
    if (liesInside(url, model_.settings().projectFolder(model_.projectURL()))) return FileLocation::inProject();
    if (auto name = removableVolume(url)) return FileLocation::removable(std::move(*name));
    return FileLocation::folder(homeAbbreviated(url.parent_path()));
}

MediaSummary MediaLibrary::mediaOutsideProject() const {
    const Path folder = model_.settings().projectFolder(model_.projectURL());
    MediaSummary summary;
    for (const auto& file : mediaFiles()) {
        if (liesInside(file, folder)) continue;
        (somethingAt(file) ? summary.files : summary.missing).push_back(file);
    }
    // A project folder not made yet lands on the volume of its nearest existing parent.
    Path target = folder;
    while (!somethingAt(target) && std::distance(target.begin(), target.end()) >= 2) target = target.parent_path();
    const auto targetVolume = volumeOf(target);
    for (const auto& file : summary.files) {
        const auto size = MediaCopier::size(file);
        summary.bytes += size;
        const auto volume = volumeOf(file);
        if (!targetVolume || !volume || *volume != *targetVolume) summary.bytesNeeded += size;
    }
    const QStorageInfo storage(QString::fromStdString(target.string()));
    if (storage.isValid() && storage.isReady() && storage.bytesAvailable() >= 0)
        summary.available = storage.bytesAvailable();
    return summary;
}

void MediaLibrary::askToCopyMedia() {
    if (refuseCopyWhileReading()) return;
    if (!model_.projectURL()) {
        model_.setSaveSheet(SaveSheetRequest::beforeCopyMedia());
        return;
    }
    if (refuseRewrite()) return;
    auto summary = mediaOutsideProject();
    if (!summary.files.empty()) {
        model_.setCopyMediaPrompt(std::move(summary));
    } else if (!summary.missing.empty()) {
        std::string names;
        for (const auto& file : summary.missing) names += (names.empty() ? "" : ", ") + file.filename().string();
        model_.setError("Couldn't copy",
                        "Couldn't find " + names + ". Connect the card or drive they're on, then try again.");
    } else {
        model_.setError("Nothing to copy", "Everything this project uses is already in its folder.");
    }
}

void MediaLibrary::copyMediaIntoProject(Done done) {
    const auto finish = [done] {
        if (done) done();
    };
    if (!model_.projectURL() || refuseCopyWhileReading() || refuseRewrite()) return finish();
    auto files = mediaOutsideProject().files;
    if (files.empty()) return finish();
    const auto generation = model_.projectGeneration();
    // Only the project's own media are copied: on the copy's worker, first, a loaded item whose file changed is
    // judged again, and the file at each kept entry's place by what the entry noted. Another recording is neither
    // copied for it nor pointed at; a file an item of the project holds as its own is copied all the same.
    std::vector<Id> ids;
    for (const auto& ride : model_.rides()) ids.push_back(ride->id());
    for (const auto& photo : model_.photos()) ids.push_back(photo->id());
    for (const auto& activity : model_.activities()) ids.push_back(activity->id());
    struct Judged {
        MediaGate::Batch loaded;
        ProjectSession::KeptBatch kept;
        std::vector<Id> loadedOthers;  // set on the worker, read once the copy has ended
        LeftOutMedia::Others keptOthers;
        bool done = false;
    };
    auto judged = std::make_shared<Judged>();
    judged->loaded = MediaGate::of(model_).take(ids);
    judged->kept = ProjectSession::of(model_).takeKept();
    const Skip skip = [judged](std::stop_token stop) {
        judged->loadedOthers = MediaGate::judge(judged->loaded, stop);
        judged->keptOthers = ProjectSession::judgeKept(judged->kept, stop);
        judged->done = true;
        std::set<std::string> others;
        std::set<std::string> own;
        const auto& found = judged->loadedOthers;
        for (const auto& held : judged->loaded.items) {
            const bool other = std::find(found.begin(), found.end(), held.id) != found.end();
            for (const auto& gate : held.gates) (other ? others : own).insert(standardized(gate->path()).string());
        }
        for (const auto& file : ProjectSession::filesOf(judged->kept, judged->keptOthers))
            others.insert(standardized(file).string());
        for (const auto& file : own) others.erase(file);
        return others;
    };
    // A file that changed while it was copied is judged before the project points at its copy.
    const Keep keep = [judged](const Path& source, std::stop_token stop) {
        const auto file = standardized(source);
        for (const auto& held : judged->loaded.items) {
            for (const auto& gate : held.gates) {
                if (standardized(gate->path()) != file) continue;
                try {
                    gate->admit(stop);
                } catch (const base::AnotherFileError&) {
                    if (std::find(judged->loadedOthers.begin(), judged->loadedOthers.end(), held.id) ==
                        judged->loadedOthers.end())
                        judged->loadedOthers.push_back(held.id);
                    return false;
                }
            }
        }
        return true;
    };
    const auto land = [this, judged, generation] {
        if (!judged->done || generation != model_.projectGeneration()) return;
        auto& session = ProjectSession::of(model_);
        // The kept entries first: setting a loaded item aside renumbers them.
        const auto kept = session.landKept(judged->kept, judged->keptOthers);
        std::string told = MediaGate::of(model_).land(judged->loaded, judged->loadedOthers, false);
        if (!kept.empty()) told += (told.empty() ? "" : "\n") + session.otherText(kept);
        if (!told.empty()) model_.setError("Not copied", told + "\nNothing was copied for what the project keeps.");
    };
    copyIntoProject(
        files, true,
        [this, files, generation, finish, land](std::optional<std::vector<Path>> copies) {
            land();
            // A project opened or started meanwhile is not this one.
            if (!copies || generation != model_.projectGeneration() || !model_.projectURL()) return finish();
            std::map<std::string, std::string> moves;
            for (std::size_t i = 0; i < files.size() && i < copies->size(); ++i)
                if (standardized(files[i]) != standardized((*copies)[i]))
                    moves.insert_or_assign(files[i].string(), (*copies)[i].string());
            if (moves.empty()) return finish();
            // From here until the reopen is done the project is about to be read again from its folder: a rename
            // or Save As meanwhile is refused, and the reopen waits for what would land on the items it replaces.
            auto& work = RunningWork::of(model_);
            RunningTask reopening;
            reopening.kind = WorkKind::reopen;
            reopening.reads = {model_.settings().projectFolder(model_.projectURL())};
            reopening.until = "the media is copied into the project";
            // Until it has reopened, the file names the card and the copies lie unused: quitting lets it end.
            reopening.quitFinishes = true;
            auto ticket = std::make_shared<RunningWork::Ticket>(work.add(std::move(reopening)));
            const auto dropped = [ticket, finish] {
                ticket->reset();
                finish();
            };
            work.whenSettled(
                ProjectChange::copyMediaReopen, false,
                [this, moves = std::move(moves), ticket, dropped] {
                    // The copies stay in the folder; the file naming them is written only where it may be.
                    if (!model_.projectURL() || refuseRewrite()) return dropped();
                    const auto count = moves.size();
                    const Path url = *model_.projectURL();
                    auto& session = ProjectSession::of(model_);
                    const Path folder = model_.settings().projectFolder(url);
                    session.announceMove({ProjectMove::Kind::copyMedia, folder, folder, moves});
                    session.reopen(session.makeDocument(true, moves), url, [this, url, count, dropped] {
                        if (ProjectSession::of(model_).saveProject(url))
                            model_.showToast("Copied " + countText(count, "file") + " into the project");
                        dropped();
                    });
                },
                dropped);
        },
        {}, skip, keep);
}

bool MediaLibrary::refuseRewrite() {
    const auto refusal = ProjectSession::of(model_).rewriteRefusal();
    if (!refusal) return false;
    model_.setError("Couldn't copy", *refusal);
    return true;
}

bool MediaLibrary::refuseCopyWhileReading() {
    const auto decision = RunningWork::of(model_).decide(ProjectChange::copyMedia);
    if (!decision.refused()) return false;
    model_.setError("Couldn't copy", decision.refusal("copy the media into the project"));
    return true;
}

}  // namespace quarrow::app
