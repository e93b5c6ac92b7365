// Files of any kind coming into the project: sorted into songs, photos, activity files and camera videos,
// copied into the project first where the preference says so, videos grouped into rides by recording.

#include "ProjectFiles/MediaLibrary.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/ActivityLinks.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/UndoTracker.h"
#include "ApplicationModel/WorkOrigin.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Utf8.h"
#include "ProjectFiles/FileFailures.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"
#include "Support/MessageText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace quarrow::app {

namespace {

enum class Kind { song, photo, activity, video };

Kind kindOf(const std::filesystem::path& url) {
    if (MusicBed::isAudioFile(url)) return Kind::song;
    if (Photo::isPhotoFile(url)) return Kind::photo;
    if (ActivityFile::isActivityFile(url)) return Kind::activity;
    return Kind::video;
}

/// Sorted by file name, byte by byte, equal names keeping their order.
std::vector<std::filesystem::path> byName(std::vector<std::filesystem::path> urls) {
    std::stable_sort(urls.begin(), urls.end(),
                     [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    return urls;
}

/// The project's ride that plays every one of `files`, by standardized paths; none when none does. A recording
/// whose chapter numbers have a gap plays files that group apart.
std::shared_ptr<RideItem> rideOf(const AppModel& model, const std::vector<std::filesystem::path>& files) {
    std::set<std::filesystem::path> wanted;
    for (const auto& file : files) wanted.insert(standardized(file));
    for (const auto& ride : model.rides()) {
        std::set<std::filesystem::path> played;
        for (const auto& url : ride->cameraRide()->urls()) played.insert(standardized(url));
        if (!wanted.empty() && std::includes(played.begin(), played.end(), wanted.begin(), wanted.end())) return ride;
    }
    return nullptr;
}

/// The project's activity of `file`, by standardized path; none when it has none.
std::shared_ptr<ActivityItem> activityOf(const AppModel& model, const std::filesystem::path& file) {
    const auto key = standardized(file);
    const auto found = std::find_if(model.activities().begin(), model.activities().end(),
                                    [&](const auto& activity) { return standardized(activity->url()) == key; });
    return found != model.activities().end() ? *found : nullptr;
}

/// The stamps of the files of `ride` among `files`, by standardized path, as they were when it was loaded.
std::map<std::filesystem::path, std::optional<base::FileStamp>> stampsOf(
    const Ride& ride, const std::vector<std::filesystem::path>& files) {
    std::map<std::filesystem::path, std::optional<base::FileStamp>> stamps;
    for (const auto& file : files) stamps.emplace(standardized(file), std::nullopt);
    for (const auto& chapter : ride.chapters())
        if (const auto found = stamps.find(standardized(chapter.url)); found != stamps.end() && chapter.asset)
            found->second = chapter.asset->stamp();
    return stamps;
}

/// Whether every one of the files is as it was stamped: the very files loaded, unchanged.
bool unchanged(const std::map<std::filesystem::path, std::optional<base::FileStamp>>& stamps) {
    return !stamps.empty() && std::all_of(stamps.begin(), stamps.end(), [](const auto& each) {
        return each.second && base::fileStamp(each.first) == each.second;
    });
}

std::vector<std::filesystem::path> ofKind(const std::vector<std::filesystem::path>& urls, Kind kind) {
    std::vector<std::filesystem::path> result;
    std::copy_if(urls.begin(), urls.end(), std::back_inserter(result),
                 [&](const auto& u) { return kindOf(u) == kind; });
    return result;
}

/// "A ride didn't come back", "Photos didn't come back", "Media didn't come back": the headline over files that are
/// other recordings than the ones the project keeps at their places. Where the project's items are all loaded (a
/// card swapped meanwhile), nothing was to come back: "Imported as a new ride", "Imported as new media".
std::string notBackTitle(const std::vector<FileFailures::Other>& others) {
    using Kind = FileFailures::Other::Kind;
    const bool one = others.size() == 1;
    const auto all = [&](Kind kind) {
        return std::all_of(others.begin(), others.end(), [&](const auto& other) { return other.kind == kind; });
    };
    if (std::all_of(others.begin(), others.end(), [](const auto& other) { return other.loaded; })) {
        const std::string what = all(Kind::ride)       ? (one ? "a new ride" : "new rides")
                                 : all(Kind::photo)    ? (one ? "a new photo" : "new photos")
                                 : all(Kind::activity) ? (one ? "a new activity" : "new activities")
                                                       : "new media";
        return "Imported as " + what;
    }
    const std::string what = all(Kind::ride)       ? (one ? "A ride" : "Rides")
                             : all(Kind::photo)    ? (one ? "A photo" : "Photos")
                             : all(Kind::activity) ? (one ? "An activity" : "Activities")
                                                   : "Media";
    return what + " didn't come back";
}

struct PhotoRead {
    std::filesystem::path url;
    std::shared_ptr<const Photo> photo;    // none when it could not be read
    std::string refusal;                   // why, when it could not
    std::optional<base::FileStamp> stamp;  // the file as it was read
};

}  // namespace

MediaLibrary::MediaLibrary(AppModel& model) : model_(model) {}

MediaLibrary::~MediaLibrary() = default;

void MediaLibrary::projectReplaced() {
    // The session has stopped the old project's copies, imports and keepings through the register; an
    // import's runs drop their results by the project and undo state they started from, and give their
    // counts back as they end.
}

void MediaLibrary::projectMoved(const ProjectMove&) {
    // Save As and Rename are refused while a copy writes into the project's folder, and a rename that
    // reopens waits for the imports: what goes on lands in the same items.
}

namespace {

/// The file imported that `url` is, or a copy of: `originals` holds the files imported by the standardized
/// paths of their copies.
std::filesystem::path originalOf(const std::map<std::filesystem::path, std::filesystem::path>& originals,
                                 const std::filesystem::path& url) {
    const auto found = originals.find(standardized(url));
    return found != originals.end() ? found->second : url;
}

/// Whether the ride's load failed on a file of sound alone, which the media engine opened: a song whose
/// extension is not a song's, for the Music section's loading to take or refuse.
bool soundAlone(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const QuarrowError& failure) {
        return failure.kind() == QuarrowError::Kind::noVideo && failure.holdsSound();
    } catch (...) {
        return false;
    }
}

}  // namespace

MediaLibrary& MediaLibrary::of(const AppModel& model) { return model.part<MediaLibrary>(); }

struct MediaLibrary::ImportRun {
    enum Step { copyStep, songStep, photoStep, activityStep, videoStep, linkStep };

    std::vector<Path> urls;
    std::vector<Path> chosen;                         // the files as the rider chose them, before any copy
    std::shared_ptr<FileFailures> failures;           // of `urls`, told in one alert when the import ends
    std::vector<FileFailures::Failure> unreadPhotos;  // of `urls`, told in the same alert, in sentences of their own
    bool copy = false;
    Done done;
    std::shared_ptr<void> bracket;  // the import's undo step, closed by `finishImport`
    WorkOrigin origin;              // an undo or another project ends the import where it stands
    std::vector<std::vector<Path>> groups;
    std::size_t nextGroup = 0;
    int importingHeld = 0;  // of `importing`, still to be given back
    Items<RideItem> added;
    bool songTaken = false;  // only the first song becomes the music
    // Recordings the project keeps that came back with chapters missing, by document index: they stay kept,
    // and the alert names what is missing. Then what came back holding less than the project kept of it.
    std::map<std::size_t, std::vector<Path>> incomplete;
    std::vector<std::string> shortened;
    // The files imported, by the standardized paths of their copies in the project: what the project kept of a
    // file is known by the file's own path, and a file that failed is named as the rider chose it.
    std::map<Path, Path> originals;
    // And the other way: each copy by the standardized path of the file imported.
    std::map<Path, Path> copies;
    RunningWork::Ticket ticket;   // registered until it ends
    TaskHandle step;              // the read under way, which a stop cancels
    bool stopped = false;         // asked to stop: it ends where it stands
    std::vector<Path> ownCopies;  // of `urls`, copied for this import alone: those it refuses go

    /// Whether the run goes on: not stopped, and the project and undo state it started from still hold.
    bool holds(const AppModel& model) const { return !stopped && origin.holds(model); }
    /// The file imported that `url` is, or a copy of.
    Path original(const Path& url) const { return originalOf(originals, url); }
    /// The file the import uses for `file` imported: its copy, or `file` itself.
    Path copyOf(const Path& file) const { return originalOf(copies, file); }
};

std::vector<MediaLibrary::Path> MediaLibrary::storableOnly(std::vector<Path> urls, FileFailures& failures) {
    // The project file holds paths as UTF-8 text: a path that is not would be taken now and fail every save.
    std::vector<Path> kept;
    std::vector<Path> refused;
    for (auto& url : urls) (base::isValidUtf8(url.string()) ? kept : refused).push_back(std::move(url));
    for (auto& url : refused) {
        failures.add(std::move(url), refused.size() == 1 ? "a project can only hold files whose name and folders are "
                                                           "UTF-8 text. Rename it and import it again"
                                                         : "a project can only hold files whose name and folders are "
                                                           "UTF-8 text. Rename them and import them again");
    }
    return kept;
}

void MediaLibrary::tellImportFailures(const FileFailures& failures,
                                      const std::vector<FileFailures::Failure>& unreadPhotos,
                                      const std::vector<Path>& among, const std::vector<std::string>& kept,
                                      const std::vector<std::string>& shortened) {
    std::vector<std::string> lines;
    if (auto text = failures.text(among); !text.empty()) lines.push_back(std::move(text));
    // One sentence per reason, in the order each first came.
    for (const auto& [reason, photos] : FileFailures::byReason(unreadPhotos))
        lines.push_back("Couldn't read " + shownFileNames(photos, among) + " as a photo" +
                        (reason.empty() ? "" : ": " + reason) + ".");
    lines.insert(lines.end(), kept.begin(), kept.end());
    const auto others = failures.otherLines(among);
    lines.insert(lines.end(), others.begin(), others.end());
    // A file cut short is taken all the same: only what could not be taken at all makes the import fail.
    const bool failed = !failures.failures.empty() || !unreadPhotos.empty() || !kept.empty();
    if (!shortened.empty()) {
        lines.insert(lines.end(), shortened.begin(), shortened.end());
        lines.emplace_back("The next save keeps the project file as opened beside the new one.");
    }
    if (lines.empty()) return;
    std::string text;
    for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
    model_.setError(failed                  ? "Couldn't import"
                    : !others.empty()       ? notBackTitle(failures.others)
                    : shortened.size() == 1 ? "A ride came back shorter"
                    : !shortened.empty()    ? "Rides came back shorter"
                                            : "Part of the media can't be read",
                    std::move(text));
}

void MediaLibrary::importURLs(std::vector<Path> urls, bool copy, Done done, std::vector<Path> ownCopies) {
    // Files imported while a project opens join it once it has opened, as an edit of it: landing meanwhile
    // they would be taken for part of the file.
    if (auto& session = ProjectSession::of(model_); session.isOpening()) {
        auto shared = std::make_shared<Done>(std::move(done));
        session.afterOpen(
            [this, urls = std::move(urls), copy, shared, ownCopies = std::move(ownCopies)]() mutable {
                importURLs(std::move(urls), copy, std::move(*shared), std::move(ownCopies));
            },
            [shared] {
                if (*shared) (*shared)();
            });
        return;
    }
    auto run = std::make_shared<ImportRun>();
    run->bracket = UndoTracker::of(model_).openWorkStep();
    run->copy = copy;
    run->done = std::move(done);
    run->ownCopies = std::move(ownCopies);
    run->origin = WorkOrigin::of(model_);
    run->failures = std::make_shared<FileFailures>();
    run->chosen = urls;
    run->urls = storableOnly(std::move(urls), *run->failures);
    run->ticket = RunningWork::of(model_).addRun(WorkKind::importLoad, run);
    run->ticket->reads = run->urls;
    importStep(std::move(run), ImportRun::copyStep);
}

void MediaLibrary::useChosenSong(Path url, Done done) {
    // Loaded while a project opens, the song would land in the project as read and be replaced by it.
    auto shared = std::make_shared<Done>(std::move(done));
    ProjectSession::of(model_).afterOpen(
        [this, url = std::move(url), shared] { ProjectSession::of(model_).useSong(url, url, std::move(*shared)); },
        [shared] {
            if (*shared) (*shared)();
        });
}

void MediaLibrary::importStep(std::shared_ptr<ImportRun> run, int step) {
    if (!run->holds(model_)) return finishImport(std::move(run));
    switch (step) {
    case ImportRun::copyStep: {
        if (!run->copy || model_.settings().importCopy() == ImportCopy::never) break;
        auto all = withChapters(run->urls);
        const auto copies = std::count_if(all.begin(), all.end(), [&](const Path& url) { return needsCopy(url); });
        if (copies == 0) break;
        if (!model_.projectURL()) {
            model_.setPendingImport(all);
            // The Save Project sheet takes the files up again once the project has a folder.
            model_.setSaveSheet(SaveSheetRequest::beforeImport(static_cast<int>(copies)));
            return finishImport(std::move(run));
        }
        // The copy is the import's step: what stops the import stops it, and copies it made for nothing go.
        run->step = copyIntoProject(
            all, false,
            [this, run, all](std::optional<std::vector<Path>> copied) mutable {
                if (!copied) return finishImport(std::move(run));
                // The list comes back in the order given, each file or its copy.
                for (std::size_t i = 0; i < all.size() && i < copied->size(); ++i) {
                    if (standardized((*copied)[i]) == standardized(all[i])) continue;
                    run->originals.insert_or_assign(standardized((*copied)[i]), all[i]);
                    run->copies.insert_or_assign(standardized(all[i]), (*copied)[i]);
                }
                run->urls = std::move(*copied);
                run->ticket->reads = run->urls;
                importStep(std::move(run), ImportRun::songStep);
            },
            [this, weak = std::weak_ptr<ImportRun>(run)] {
                const auto going = weak.lock();
                return going && going->holds(model_);
            });
        return;
    }
    case ImportRun::songStep: {
        const auto songs = ofKind(run->urls, Kind::song);
        if (songs.empty()) break;
        run->songTaken = true;
        ProjectSession::of(model_).useSong(songs.front(), run->original(songs.front()),
                                           [this, run]() mutable { importStep(std::move(run), ImportRun::photoStep); });
        return;
    }
    case ImportRun::photoStep: {
        auto photos = ofKind(run->urls, Kind::photo);
        if (photos.empty()) break;
        importPhotos(std::move(run), std::move(photos));
        return;
    }
    case ImportRun::activityStep: {
        auto files = ofKind(run->urls, Kind::activity);
        if (files.empty()) break;
        readActivities(std::move(files), run->originals, run->failures,
                       [this, run]() mutable { importStep(std::move(run), ImportRun::videoStep); });
        return;
    }
    case ImportRun::videoStep: {
        const auto videos = byName(ofKind(run->urls, Kind::video));
        for (const auto& video : videos) {
            // Grouped as the files imported lie, not as their copies are named: a copy's name may group it
            // with a copy of another card's recording.
            auto group = Ride::goproChapters(run->original(video));
            for (auto& chapter : group) chapter = run->copyOf(chapter);
            // Files a ride of the project plays are loaded again only where they changed: another card's in
            // their place comes in as a ride of its own.
            if (std::find(run->groups.begin(), run->groups.end(), group) == run->groups.end())
                run->groups.push_back(std::move(group));
        }
        if (run->groups.empty()) return finishImport(std::move(run));
        run->importingHeld = static_cast<int>(run->groups.size());
        model_.setImporting(model_.importing() + run->importingHeld);
        return groupByMedia(std::move(run));
    }
    case ImportRun::linkStep:
        if (run->added.empty() || model_.activities().empty()) return finishImport(std::move(run));
        ActivityLinks::of(model_).autoLink(run->added, std::nullopt,
                                           [this, run]() mutable { finishImport(std::move(run)); });
        return;
    default:
        return finishImport(std::move(run));
    }
    importStep(std::move(run), step + 1);
}

void MediaLibrary::importPhotos(std::shared_ptr<ImportRun> run, std::vector<Path> urls) {
    // Read off the GUI thread (a folder of photos on a slow card takes seconds), applied in name order.
    run->step = startTask(
        WorkPool::longWork, &model_,
        [urls = byName(std::move(urls))](std::stop_token stop) {
            std::vector<PhotoRead> reads;
            for (const auto& url : urls) {
                base::throwIfStopped(stop);
                std::shared_ptr<const Photo> photo;
                std::string refusal;
                const auto stamp = base::fileStamp(url);
                try {
                    photo = Photo::load(url);
                } catch (const QuarrowError& error) {
                    refusal = error.reason();  // named in the one message below
                } catch (const std::exception&) {
                }
                reads.push_back({url, std::move(photo), std::move(refusal), stamp});
            }
            return reads;
        },
        [this, run](TaskResult<std::vector<PhotoRead>> result) mutable {
            if (!run->holds(model_) || !result.ok()) return finishImport(std::move(run));
            for (const auto& read : result.value()) {
                const auto key = standardized(read.url);
                const auto held = std::find_if(model_.photos().begin(), model_.photos().end(),
                                               [&](const auto& p) { return standardized(p->photo()->url()) == key; });
                // Another photo in the place of one of the project's (a card swapped meanwhile) comes in as one of
                // its own; the project's keeps its edits.
                const bool replaced =
                    held != model_.photos().end() && read.photo && isAnother(*(*held)->photo(), *read.photo);
                const auto heldID = held != model_.photos().end() ? OptionalId((*held)->id()) : std::nullopt;
                if (held != model_.photos().end() && !replaced) {
                    model_.setSelectedPhotoID((*held)->id());
                    continue;
                }
                if (!read.photo) {
                    run->unreadPhotos.push_back({read.url, read.refusal});
                    continue;
                }
                // A photo the project kept without loading it comes back as it was, not as a new one.
                auto back = ProjectSession::of(model_).takeBack(run->original(read.url), read.photo, read.stamp);
                if (back.another || (replaced && !back.item))
                    run->failures->others.push_back(
                        {run->original(read.url), FileFailures::Other::Kind::photo, !back.another});
                auto item = std::move(back.item);
                if (!item) {
                    item = std::make_shared<PhotoItem>(read.photo, base::Uuid::random(), read.stamp);
                    auto list = model_.photos();
                    list.push_back(item);
                    model_.setPhotos(std::move(list));
                }
                model_.setSelectedPhotoID(item->id());
                loadThumbnail(item);
                // The photo loaded from the file shows another picture now: it goes aside as kept.
                if (replaced) ProjectSession::of(model_).keepAside({*heldID});
            }
            importStep(std::move(run), ImportRun::activityStep);
        });
}

namespace {

/// "its trim and 2 clips were shortened to fit, 1 clip was left out": what a ride that came back shorter lost.
std::string shortenedParts(const ProjectSession::TakenBack& taken) {
    std::vector<std::string> shortened;
    std::vector<std::string> dropped;
    if (taken.trimShortened) shortened.emplace_back("its trim");
    if (taken.shortenedClips) shortened.push_back(countText(taken.shortenedClips, "clip"));
    if (taken.trimDropped) dropped.emplace_back("its trim");
    if (taken.droppedClips) dropped.push_back(countText(taken.droppedClips, "clip"));
    const auto plural = [](const std::vector<std::string>& parts, std::size_t clips) {
        return parts.size() > 1 || clips > 1;
    };
    std::vector<std::string> parts;
    if (!shortened.empty())
        parts.push_back(joinedNames(shortened) + (plural(shortened, taken.shortenedClips) ? " were" : " was") +
                        " shortened to fit");
    if (!dropped.empty())
        parts.push_back(joinedNames(dropped) + (plural(dropped, taken.droppedClips) ? " were" : " was") +
                        " left out, as "
                        "nothing of the ride is there for them");
    return joinedNames(parts);
}

}  // namespace

namespace {

/// The kept rides whose entries note every chapter's own media: their chapters are known under any names.
std::vector<ProjectSession::KeptRide> knownByMedia(std::vector<ProjectSession::KeptRide> kept) {
    std::erase_if(kept, [](const ProjectSession::KeptRide& ride) {
        const auto& chapters = ride.entry.chapters;
        return !chapters || chapters->size() != ride.entry.paths.size() || chapters->empty() ||
               std::any_of(chapters->begin(), chapters->end(), [](const ChapterFacts& chapter) {
                   return !chapter.fingerprint || !chapter.fingerprint->picture;
               });
    });
    return kept;
}

/// `groups` with the files whose media are each a chapter of one of `kept` made that ride's group, in its order:
/// the rider may have copied its chapters under any names ("Stelvio 1.mp4"), which group apart.
std::vector<std::vector<std::filesystem::path>> regrouped(
    std::vector<std::vector<std::filesystem::path>> groups, const std::vector<ProjectSession::KeptRide>& kept,
    const std::map<std::filesystem::path, MediaFingerprint>& media) {
    std::set<std::filesystem::path> taken;
    std::vector<std::vector<std::filesystem::path>> made;
    for (const auto& ride : kept) {
        std::vector<std::filesystem::path> group;
        for (const auto& chapter : *ride.entry.chapters) {
            const auto found = std::find_if(media.begin(), media.end(), [&](const auto& file) {
                return !taken.contains(file.first) &&
                       std::find(group.begin(), group.end(), file.first) == group.end() &&
                       vouched(identityOf(*chapter.fingerprint, file.second));
            });
            if (found == media.end()) break;
            group.push_back(found->first);
        }
        if (group.size() != ride.entry.chapters->size()) continue;
        taken.insert(group.begin(), group.end());
        made.push_back(std::move(group));
    }
    if (made.empty()) return groups;
    for (auto& group : groups) {
        std::erase_if(group, [&](const std::filesystem::path& file) { return taken.contains(file); });
        if (!group.empty()) made.push_back(std::move(group));
    }
    return made;
}

}  // namespace

void MediaLibrary::groupByMedia(std::shared_ptr<ImportRun> run) {
    auto kept = knownByMedia(ProjectSession::of(model_).keptRidesNotingFacts(std::nullopt));
    if (kept.empty()) return loadNextGroup(std::move(run));
    std::vector<Path> files;
    for (const auto& group : run->groups) files.insert(files.end(), group.begin(), group.end());
    run->step = startTask(
        WorkPool::longWork, &model_,
        [files = std::move(files)](std::stop_token stop) {
            std::map<Path, MediaFingerprint> media;
            for (const auto& file : files) {
                base::throwIfStopped(stop);
                try {
                    media.emplace(file, Ride::fingerprint(file, stop));
                } catch (const base::CancellationError&) {
                    throw;
                } catch (const std::exception&) {
                    // Its load says why it cannot be read.
                }
            }
            return media;
        },
        [this, run, kept = std::move(kept)](TaskResult<std::map<Path, MediaFingerprint>> result) mutable {
            if (!run->holds(model_) || !result.ok()) return finishImport(std::move(run));
            const auto before = run->groups.size();
            run->groups = regrouped(std::move(run->groups), kept, result.value());
            // One count per group loaded, as the loads give them back.
            const auto fewer = static_cast<int>(before) - static_cast<int>(run->groups.size());
            run->importingHeld -= fewer;
            model_.setImporting(std::max(0, model_.importing() - fewer));
            loadNextGroup(std::move(run));
        });
}

void MediaLibrary::loadNextGroup(std::shared_ptr<ImportRun> run) {
    if (!run->holds(model_)) return finishImport(std::move(run));
    if (run->nextGroup >= run->groups.size()) return importStep(std::move(run), ImportRun::linkStep);
    auto group = run->groups[run->nextGroup++];
    // A recording the project kept without loading it is loaded as opening loads it, and comes back as it was:
    // all its chapters, the same files; one the import did not group with these (its numbers have a gap) is taken
    // where it is. With a chapter missing it stays kept, whole, and the rider hears which.
    std::vector<Path> named;
    for (const auto& url : group) named.push_back(run->original(url));
    // Files a ride of the project plays, as they were when it loaded them, are that ride.
    std::map<Path, std::optional<base::FileStamp>> heldStamps;
    if (const auto held = rideOf(model_, group)) heldStamps = stampsOf(*held->cameraRide(), group);
    auto kept = ProjectSession::of(model_).keptRide(named);
    // Where it misses chapters of a kept recording whose entry notes what its files were, the chapters there tell
    // whether they are of that recording at all: another recording at their place comes in as a ride of its own.
    std::optional<std::vector<std::optional<std::size_t>>> pairing;
    std::vector<Path> missing;
    if (kept) {
        std::vector<Path> chapters;
        const auto urls = kept->entry.urls();
        pairing.emplace(group.size());
        for (std::size_t k = 0; k < urls.size(); ++k) {
            const auto at = std::find_if(named.begin(), named.end(),
                                         [&](const Path& file) { return standardized(file) == standardized(urls[k]); });
            std::error_code error;
            if (at != named.end()) {
                chapters.push_back(group[static_cast<std::size_t>(at - named.begin())]);
                (*pairing)[static_cast<std::size_t>(at - named.begin())] = k;
            } else if (std::filesystem::is_regular_file(urls[k], error)) {
                chapters.push_back(urls[k]);
            } else {
                missing.push_back(urls[k]);
            }
        }
        if (!missing.empty() && !kept->entry.chapters && heldStamps.empty()) {
            run->incomplete.insert_or_assign(kept->index, std::move(missing));
            --run->importingHeld;
            model_.setImporting(std::max(0, model_.importing() - 1));
            return loadNextGroup(std::move(run));
        }
        if (missing.empty()) {
            group = std::move(chapters);
            pairing.reset();
        }
    }
    struct Loaded {
        std::shared_ptr<const Ride> ride;
        double share = 0;
        std::shared_ptr<const Ride> onActivityGPS;
        std::optional<ProjectSession::KeptRide> back;  // the kept ride it is, which comes back with it
        bool another = false;                          // the kept ride at its place is another recording
        bool doubt = false;                            // or one its facts cannot tell from another
        bool remade = false;                           // the kept ride it is, its sound made anew
        bool unchanged = false;  // the files of a ride of the project as it loaded them: none read
    };
    run->step = startTask(
        WorkPool::longWork, &model_,
        [group, hold = holdForTesting_, kept, pairing, complete = kept && missing.empty(),
         elsewhere = ProjectSession::of(model_).keptRidesNotingFacts(kept ? std::optional(kept->index) : std::nullopt),
         heldStamps = std::move(heldStamps)](std::stop_token stop) {
            if (hold) hold(WorkKind::importLoad, stop);
            base::throwIfStopped(stop);
            Loaded loaded;
            if (unchanged(heldStamps)) {
                loaded.unchanged = true;
                return loaded;
            }
            const auto load = [&](const ProjectSession::KeptRide* as) {
                std::optional<Path> gpx;
                if (as && as->entry.gpx) gpx = Path(*as->entry.gpx);
                return Ride::load(group, gpx, as ? as->entry.gpxOffset : 0.0, std::nullopt, stop);
            };
            loaded.ride = load(complete ? &*kept : nullptr);
            if (kept) {
                const auto identity = identityOf(kept->entry, *loaded.ride, pairing);
                loaded.another = keptFrom(identity);
                loaded.doubt = identity == Identity::doubt;
                loaded.remade = identity == Identity::soundRemade;
                if (complete && !loaded.another) loaded.back = kept;
                // Another recording comes in as itself, without the kept ride's track.
                if (complete && loaded.another && kept->entry.gpx) loaded.ride = load(nullptr);
            }
            if (!kept || loaded.another) {
                // The same recording copied, moved or renamed: its kept ride comes back wherever it lies.
                for (const auto& candidate : elsewhere) {
                    const auto identity = identityOf(candidate.entry, *loaded.ride);
                    if (!vouched(identity)) continue;
                    loaded.back = candidate;
                    loaded.remade = identity == Identity::soundRemade;
                    if (candidate.entry.gpx) loaded.ride = load(&candidate);
                    break;
                }
            }
            loaded.share = RideItem::gpsShareOf(*loaded.ride);
            const auto& back = loaded.back;
            if (back && back->linked && back->entry.alignment &&
                (back->entry.activityGPS.value_or(false) || !loaded.ride->series()->isValid()))
                loaded.onActivityGPS = withGPS(*loaded.ride, *back->linked, back->entry.alignment->offset);
            return loaded;
        },
        [this, run, group, keptIndex = kept ? std::optional(kept->index) : std::nullopt,
         missing](TaskResult<Loaded> result) mutable {
            bool song = false;
            std::shared_ptr<RideItem> returned;
            bool remade = false;
            if (run->holds(model_)) {
                if (result.failed() && group.size() == 1 && soundAlone(result.error())) {
                    song = !run->songTaken;
                    run->songTaken = true;
                } else if (result.failed()) {
                    run->failures->add(ProjectSession::failedFile(result.error(), group), result.error());
                } else if (result.value().unchanged) {
                    // The files of a ride of the project, as it loaded them: nothing comes of them.
                } else if (const auto held = rideOf(model_, group);
                           held && !isAnother(*held->cameraRide(), *result.value().ride)) {
                    // Another import of the same files landed first: one recording is one ride.
                    model_.setSelectedRideID(held->id());
                    model_.setSelectedPhotoID(std::nullopt);
                } else if (result.ok() && !missing.empty() && !result.value().another) {
                    // Chapters of the kept recording, with others of it not there: it stays kept, whole.
                    run->incomplete.insert_or_assign(*keptIndex, std::move(missing));
                } else if (result.ok()) {
                    auto& loaded = result.value();
                    run->failures->addCutShort(*loaded.ride);
                    // Another recording than the project's at its place, kept or loaded (a card swapped meanwhile),
                    // comes in as a ride of its own; the project's keeps its edits.
                    if (!loaded.back && (loaded.another || rideOf(model_, group)))
                        run->failures->others.push_back({run->original(group.front()), FileFailures::Other::Kind::ride,
                                                         !loaded.another, loaded.doubt});
                    // The ride loaded from these files plays another recording now: it goes aside as kept.
                    const auto replaced = rideOf(model_, group);
                    if (loaded.back) {
                        auto taken = ProjectSession::of(model_).takeBack(*loaded.back, loaded.ride, loaded.share,
                                                                         std::move(loaded.onActivityGPS));
                        if (taken.shortened())
                            run->shortened.push_back(
                                shownFileName(run->original(group.front()), run->chosen) +
                                " holds less than the project kept of it: " + shortenedParts(taken) + ".");
                        returned = std::move(taken.item);
                        remade = loaded.remade;
                    }
                    // A ride that comes back has its place in the comparison, or none, as the file held it.
                    auto item = returned;
                    if (!item) {
                        item = std::make_shared<RideItem>(loaded.ride, loaded.share);
                        run->added.push_back(item);
                        auto list = model_.rides();
                        list.push_back(item);
                        model_.setRides(std::move(list));
                        if (!model_.compareAID()) {
                            model_.setCompareAID(item->id());
                        } else if (!model_.compareBID() && *model_.compareAID() != item->id()) {
                            model_.setCompareBID(item->id());
                        }
                    }
                    model_.setSelectedRideID(item->id());
                    model_.setSelectedPhotoID(std::nullopt);
                    loadThumbnail(item);
                    if (replaced) ProjectSession::of(model_).keepAside({replaced->id()});
                }
            }
            --run->importingHeld;
            model_.setImporting(std::max(0, model_.importing() - 1));
            if (song) {
                const Path url = group.front();
                return ProjectSession::of(model_).useSong(url, run->original(url),
                                                          [this, run]() mutable { loadNextGroup(std::move(run)); });
            }
            // Its engine reading is in the project's folder still; the import's step ends with it given.
            if (returned) {
                std::set<Id> vouched;
                if (!remade) vouched.insert(returned->id());
                run->step = ProjectSession::of(model_).readEngineReadings(
                    {returned->id()}, std::move(vouched), [this, run]() mutable { loadNextGroup(std::move(run)); });
                return;
            }
            loadNextGroup(std::move(run));
        });
}

void MediaLibrary::finishImport(std::shared_ptr<ImportRun> run) {
    // Every file that failed is named in one alert once the import ends, unless its project is gone.
    if (run->origin.projectGeneration == model_.projectGeneration()) {
        // Ended by an undo: what did not land is named too, as nothing else shows it.
        if (run->origin.restoreGeneration != model_.restoreGeneration()) {
            const auto held = loadedMediaFiles();
            std::vector<Path> undone;
            for (const auto& url : run->urls) {
                const bool landed = std::any_of(held.begin(), held.end(), [&](const Path& file) {
                    return standardized(file) == standardized(url);
                });
                const bool failed = std::any_of(run->failures->failures.begin(), run->failures->failures.end(),
                                                [&](const auto& f) { return f.file == url; });
                if (!landed && !failed) undone.push_back(url);
            }
            for (const auto& url : undone) {
                run->failures->add(url,
                                   undone.size() == 1
                                       ? "an undo changed the project while it was imported. Import it again"
                                       : "an undo changed the project while they were imported. Import them again");
            }
        }
        // Named as the rider chose them, not by the copies the import made.
        FileFailures chosen;
        for (const auto& failure : run->failures->failures) chosen.add(run->original(failure.file), failure.reason);
        for (const auto& cut : run->failures->cutShort)
            chosen.cutShort.push_back({run->original(cut.file), cut.readable, cut.stated});
        chosen.others = run->failures->others;
        std::vector<FileFailures::Failure> photos;
        for (const auto& photo : run->unreadPhotos) photos.push_back({run->original(photo.file), photo.reason});
        // A recording the project keeps is named by the chapters that are not there.
        std::vector<std::string> kept;
        for (const auto& [index, missing] : run->incomplete) {
            kept.push_back(shownFileNames(missing, run->chosen) + (missing.size() == 1 ? " isn't" : " aren't") +
                           " there, so the project keeps " + (missing.size() == 1 ? "its" : "their") +
                           " recording as it was, with all its chapters, until " +
                           (missing.size() == 1 ? "it is" : "they are") + " back.");
        }
        tellImportFailures(chosen, photos, run->chosen, kept, run->shortened);
    }
    if (run->importingHeld > 0) model_.setImporting(std::max(0, model_.importing() - run->importingHeld));
    run->importingHeld = 0;
    run->bracket.reset();
    // Out of the register before `done`, which may start the next work; what waits asks on the next turn.
    run->ticket.reset();
    auto refused = refusedCopies(*run);
    if (refused.empty()) {
        if (auto done = std::move(run->done)) done();
        return;
    }
    // Off the GUI thread, as a large video's copy may take a while to go; `done` once they have gone.
    startTask(
        WorkPool::longWork, &model_,
        [refused = std::move(refused)](std::stop_token) {
            for (const auto& copy : refused) {
                std::error_code error;
                std::filesystem::remove(copy, error);  // one that cannot go stays where it is
            }
        },
        [done = std::move(run->done)](TaskResult<void>) {
            if (done) done();
        });
}

std::vector<MediaLibrary::Path> MediaLibrary::refusedCopies(const ImportRun& run) const {
    // Only a run that went to its end knows what it refused: one an undo, a stop or another project cut short
    // leaves its copies, which an import again takes up.
    if (run.ownCopies.empty() || !run.holds(model_)) return {};
    std::set<Path> failed;
    for (const auto& failure : run.failures->failures) failed.insert(standardized(failure.file));
    for (const auto& photo : run.unreadPhotos) failed.insert(standardized(photo.file));
    std::set<Path> held;
    for (const auto& file : mediaFiles()) held.insert(standardized(file));
    std::vector<Path> refused;
    for (const auto& copy : run.ownCopies)
        if (failed.contains(standardized(copy)) && !held.contains(standardized(copy))) refused.push_back(copy);
    return refused;
}

struct MediaLibrary::ActivityRun {
    std::vector<Path> urls;
    std::vector<Path> chosen;                // as given, for naming a failed file among them
    std::map<Path, Path> originals;          // as the import's
    std::shared_ptr<FileFailures> failures;  // an import's that reads activities among its files, else its own
    bool tells = true;                       // says what failed when it ends; an import says it for it
    std::size_t next = 0;
    bool added = false;
    WorkOrigin origin;
    Done done;
    RunningWork::Ticket ticket;  // registered until it ends
    TaskHandle step;             // the read under way, which a stop cancels
    bool stopped = false;        // asked to stop: it ends where it stands

    /// Whether the run goes on: not stopped, and the project and undo state it started from still hold.
    bool holds(const AppModel& model) const { return !stopped && origin.holds(model); }
};

void MediaLibrary::importActivities(std::vector<Path> urls, Done done) {
    readActivities(std::move(urls), {}, nullptr, std::move(done));
}

void MediaLibrary::readActivities(std::vector<Path> urls, std::map<Path, Path> originals,
                                  std::shared_ptr<FileFailures> failures, Done done) {
    auto run = std::make_shared<ActivityRun>();
    run->tells = !failures;
    run->failures = failures ? std::move(failures) : std::make_shared<FileFailures>();
    run->chosen = urls;
    run->urls = storableOnly(std::move(urls), *run->failures);
    run->originals = std::move(originals);
    run->origin = WorkOrigin::of(model_);
    run->done = std::move(done);
    run->ticket = RunningWork::of(model_).addRun(WorkKind::importLoad, run);
    run->ticket->reads = run->urls;
    importNextActivity(std::move(run));
}

void MediaLibrary::importNextActivity(std::shared_ptr<ActivityRun> run) {
    const auto tell = [this, &run] {
        if (run->tells && run->origin.projectGeneration == model_.projectGeneration())
            tellImportFailures(*run->failures, {}, run->chosen);
    };
    const auto finish = [&run, &tell] {
        tell();
        run->ticket.reset();
        if (run->done) run->done();
    };
    if (!run->holds(model_)) return finish();
    while (run->next < run->urls.size()) {
        const Path url = run->urls[run->next++];
        model_.setImporting(model_.importing() + 1);
        // The project's activity of the file, as read then: the same file unchanged is read no more.
        std::shared_ptr<const Activity> read;
        if (const auto held = activityOf(model_, url)) read = held->original();
        run->step = startTask(
            WorkPool::longWork, &model_,
            [url, read](std::stop_token stop) {
                if (read && read->fileStamp && base::fileStamp(url) == read->fileStamp) return read;
                return std::make_shared<const Activity>(ActivityFile::load(url, stop));
            },
            [this, run, url](TaskResult<std::shared_ptr<const Activity>> result) mutable {
                // The project's activity of the file (another import of it may have landed first) is the one: one
                // file is one activity. Another recording in its place (a card swapped meanwhile) comes in as one of
                // its own, and the project's keeps its shift and its rides.
                const auto held = activityOf(model_, url);
                const bool replaced = held && result.ok() && result.value() != held->original() &&
                                      isAnother(*held->original(), *result.value());
                if (run->holds(model_) && (!held || replaced)) {
                    if (result.ok()) {
                        const Path named = originalOf(run->originals, url);
                        // One the project kept without loading it comes back with its shift and its rides, and
                        // lines nothing up anew.
                        const auto back = ProjectSession::of(model_).takeBack(named, url, result.value());
                        if (back.another || (replaced && !back.item))
                            run->failures->others.push_back(
                                {named, FileFailures::Other::Kind::activity, !back.another});
                        if (!back.item) {
                            auto list = model_.activities();
                            list.push_back(std::make_shared<ActivityItem>(url, result.value(), 0));
                            model_.setActivities(std::move(list));
                            run->added = true;
                        }
                    } else if (result.failed()) {
                        run->failures->add(url, result.error());
                    }
                }
                model_.setImporting(std::max(0, model_.importing() - 1));
                importNextActivity(std::move(run));
            });
        return;
    }
    if (!run->added) return finish();
    tell();
    Items<RideItem> unlinked;
    for (const auto& ride : model_.rides()) {
        if (!ride->link()) unlinked.push_back(ride);
    }
    // The pass registers itself before this run leaves the register.
    ActivityLinks::of(model_).autoLink(std::move(unlinked), std::nullopt, std::move(run->done));
    run->ticket.reset();
}

std::vector<std::string> MediaLibrary::importTypes() {
    std::vector<std::string> patterns = {"mp4", "mov", "m4v", "jpg", "jpeg", "png", "heic", "heif", "tif", "tiff"};
    for (const auto extension : MusicBed::fileExtensions) patterns.emplace_back(extension);
    for (const auto* extension : {"gpx", "tcx", "fit"}) patterns.emplace_back(extension);
    std::vector<std::string> filters;
    for (const auto& extension : patterns) {
        std::string upper = extension;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        filters.push_back("*." + extension + " *." + upper);
    }
    return filters;
}

}  // namespace quarrow::app
