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
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/FileGate.h"
#include "Platform/Foundation/FileReading.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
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

/// A file the copy would take, what it is and the size its item or entry noted (none where none did).
struct Wanted {
    enum class Kind { video, photo, activity };
    std::filesystem::path file;
    Kind kind = Kind::video;
    std::optional<std::int64_t> noted;
};

/// The media files of the project's items and kept entries, with what each noted of them.
std::vector<Wanted> wantedOf(const AppModel& model, const std::vector<base::Uuid>& ids,
                             const ProjectSession::KeptBatch& kept) {
    std::vector<Wanted> wanted;
    const auto sizeOf = [](const std::optional<base::FileStamp>& stamp) {
        return stamp ? std::optional(stamp->bytes) : std::nullopt;
    };
    for (const auto& id : ids) {
        if (const auto ride = model.item(id)) {
            for (const auto& chapter : ride->cameraRide()->chapters())
                wanted.push_back(
                    {chapter.url, Wanted::Kind::video, chapter.asset ? sizeOf(chapter.asset->stamp()) : std::nullopt});
        } else if (const auto photo = model.photo(id)) {
            wanted.push_back({photo->photo()->url(), Wanted::Kind::photo, sizeOf(photo->fileStamp())});
        } else if (const auto activity = model.activity(id)) {
            wanted.push_back({activity->url(), Wanted::Kind::activity, sizeOf(activity->original()->fileStamp)});
        }
    }
    if (!kept.document) return wanted;
    for (const std::size_t index : kept.rides) {
        const auto& entry = kept.document->rides[index];
        const auto urls = entry.urls();
        for (std::size_t i = 0; i < urls.size(); ++i) {
            std::optional<std::int64_t> noted;
            if (entry.chapters && i < entry.chapters->size()) noted = (*entry.chapters)[i].bytes;
            wanted.push_back({urls[i], Wanted::Kind::video, noted});
        }
        if (entry.gpx) wanted.push_back({*entry.gpx, Wanted::Kind::activity, std::nullopt});
    }
    for (const std::size_t index : kept.photos) {
        const auto& entry = kept.document->photos[index];
        wanted.push_back({entry.url(), Wanted::Kind::photo, entry.bytes});
    }
    for (const std::size_t index : kept.activities) {
        const auto& entry = kept.document->activities[index];
        wanted.push_back({entry.url(), Wanted::Kind::activity, entry.bytes});
    }
    return wanted;
}

/// Of `wanted`, those among `files` that do not read whole, and why: a video a copy that broke off cut short, a
/// file smaller than its item or entry noted, a file that cannot be read. Reads the files: on a worker.
FileFailures notWhole(const std::vector<Wanted>& wanted, const std::set<std::string>& files, std::stop_token stop) {
    FileFailures failures;
    std::set<std::string> seen;
    for (const auto& each : wanted) {
        const std::string key = standardized(each.file).string();
        if (!files.contains(key) || !seen.insert(key).second) continue;
        base::throwIfStopped(stop);
        try {
            switch (each.kind) {
            case Wanted::Kind::video: {
                const auto ride = Ride::load({each.file}, std::nullopt, 0, std::nullopt, stop);
                if (const auto& chapter = ride->chapters().front(); chapter.isCutShort()) {
                    failures.cutShort.push_back({each.file, chapter.duration, chapter.statedDuration});
                    continue;
                }
                break;
            }
            case Wanted::Kind::photo:
                static_cast<void>(Photo::load(each.file));
                break;
            case Wanted::Kind::activity:
                static_cast<void>(ActivityFile::load(each.file));
                break;
            }
        } catch (const base::CancellationError&) {
            throw;
        } catch (...) {
            failures.add(each.file, std::current_exception());
            continue;
        }
        const auto stamp = base::fileStamp(each.file);
        if (each.noted && stamp && stamp->bytes < *each.noted)
            failures.add(each.file, "it is cut short: it holds " + std::to_string(stamp->bytes) + " of the " +
                                        std::to_string(*each.noted) + " bytes the project noted");
    }
    return failures;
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
        FileFailures notWhole;  // files that do not read whole, set on the worker
        bool done = false;
    };
    auto judged = std::make_shared<Judged>();
    judged->loaded = MediaGate::of(model_).take(ids);
    judged->kept = ProjectSession::of(model_).takeKept();
    std::set<std::string> copied;
    for (const auto& file : files) copied.insert(standardized(file).string());
    const Skip skip = [judged, copied, wanted = wantedOf(model_, ids, judged->kept)](std::stop_token stop) {
        judged->loadedOthers = MediaGate::judge(judged->loaded, stop);
        judged->keptOthers = ProjectSession::judgeKept(judged->kept, stop);
        // Only what reads whole is copied: a copy of a file cut short or unreadable would be all the project had.
        judged->notWhole = notWhole(wanted, copied, stop);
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
        for (const auto& failure : judged->notWhole.failures) others.insert(standardized(failure.file).string());
        for (const auto& cut : judged->notWhole.cutShort) others.insert(standardized(cut.file).string());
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
        if (!told.empty()) told += "\nNothing was copied for what the project keeps.";
        if (!judged->notWhole.empty()) {
            std::vector<Path> among = mediaFiles();
            told += (told.empty() ? "" : "\n") + judged->notWhole.text(among) +
                    (judged->notWhole.failures.size() + judged->notWhole.cutShort.size() == 1
                         ? "\nIt was not copied: the project goes on using it where it is."
                         : "\nThey were not copied: the project goes on using them where they are.");
        }
        if (!told.empty()) model_.setError("Not copied", told);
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
