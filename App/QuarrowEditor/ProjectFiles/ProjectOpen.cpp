#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EditWatch.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Photos/ImageError.h"
#include "ProjectFiles/FileFailures.h"
#include "ProjectFiles/KeptMedia.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectLeftovers.h"
#include "ProjectFiles/ProjectLock.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"
#include "Support/MessageText.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

namespace quarrow::app {

/// One open in progress: the document, what loaded so far under the document's indexes, and the names of
/// what did not.
struct ProjectSession::OpenRun {
    ProjectDocument document;
    std::optional<Path> url;
    std::uint64_t generation = 0;
    std::map<std::size_t, std::shared_ptr<ActivityItem>> activities;
    std::map<std::size_t, Id> rideIDs;
    std::map<std::size_t, Id> photoIDs;
    std::vector<Path> missing;       // files that are not there
    std::vector<UnreadFile> unread;  // files that are there but could not be read
    std::size_t shortenedClips = 0;  // clip times held to their source's length
    std::size_t droppedClips = 0;    // clips running backwards, left out
    FileFailures heldInPart;         // videos cut short since the file was saved, whose rides hold what is left
    std::size_t shortenedByCut = 0;  // clip times held to what such a video holds
    std::size_t droppedByCut = 0;    // clips of which it holds nothing, left out
    std::size_t nextRide = 0;
    int ridesCounted = 0;        // rides added to `importing` and not yet given back
    std::set<std::string> told;  // names already said, by the open a reopen follows
    Done done;
    // Files that are other recordings, photos or activities than their entries were written for, and held by no
    // other entry; and the entries kept for it.
    std::vector<FileFailures::Other> others;
    LeftOutMedia::Others otherEntries;
    // The rides loaded with the edits of entries judged the recordings they were written for, not made anew in their
    // sound: those that may take a reading that notes no media of its recording.
    std::set<Id> vouchedRides;
};

namespace {

/// Why an item of the project did not load: a file of it that is not there, else the first file and why
/// it could not be read. Looks at the disk, so it runs on the worker that loaded.
struct LoadFailure {
    bool missing = false;
    UnreadFile file;
};

LoadFailure failureOf(const std::vector<std::filesystem::path>& files, const std::exception_ptr& error) {
    for (const auto& file : files) {
        std::error_code code;
        if (!std::filesystem::exists(file, code)) return {true, {file, {}}};
    }
    return {false, {ProjectSession::failedFile(error, files), ProjectSession::readFailure(error)}};
}

/// Each file loaded, or why it did not.
template <typename Item>
struct Loads {
    std::vector<std::shared_ptr<const Item>> items;
    std::vector<LoadFailure> failures;
};

template <typename Item, typename Load>
Loads<Item> loadEach(const std::vector<std::filesystem::path>& paths, std::stop_token stop, Load load) {
    Loads<Item> loads;
    for (const auto& path : paths) {
        base::throwIfStopped(stop);
        try {
            loads.items.push_back(load(path));
            loads.failures.emplace_back();
        } catch (const base::CancellationError&) {
            throw;
        } catch (...) {
            loads.items.push_back(nullptr);
            loads.failures.push_back(failureOf({path}, std::current_exception()));
        }
    }
    return loads;
}

/// One sentence on clip times a damaged file held: "The project file had clip times outside their videos:
/// 2 clips were shortened to fit and 1 clip that ran backwards was left out."
std::optional<std::string> mendedClipsMessage(std::size_t shortened, std::size_t dropped) {
    if (shortened == 0 && dropped == 0) return std::nullopt;
    std::vector<std::string> parts;
    if (shortened)
        parts.push_back(countText(shortened, "clip") + (shortened == 1 ? " was" : " were") + " shortened to fit");
    if (dropped)
        parts.push_back(countText(dropped, "clip") +
                        (dropped == 1 ? " that ran backwards was" : " that ran backwards were") + " left out");
    return "The project file had clip times outside their videos: " + joinedNames(parts) + ".";
}

/// One sentence on clips of videos cut short since the project was saved: "2 clips were shortened to what can be
/// read and 1 clip was left out, as none of it can be read."
std::optional<std::string> cutClipsMessage(std::size_t shortened, std::size_t dropped) {
    if (shortened == 0 && dropped == 0) return std::nullopt;
    std::vector<std::string> parts;
    if (shortened)
        parts.push_back(countText(shortened, "clip") + (shortened == 1 ? " was" : " were") +
                        " shortened to what can be read");
    if (dropped)
        parts.push_back(countText(dropped, "clip") +
                        (dropped == 1 ? " was left out, as none of it" : " were left out, as none of them") +
                        " can be read");
    return joinedNames(parts) + ".";
}

/// Where the media the document names under the folder its file is named after are now, when that folder is
/// gone and the file lies in a folder of another name beside it: the same places in the file's folder. A
/// rename cut short, or a folder renamed by hand, leaves such a file naming the media where they were; only
/// files missing there and found here are taken. Looks at the disk.
std::map<std::string, std::string> mediaInPresentFolder(const std::vector<std::string>& stored,
                                                        const std::filesystem::path& file) {
    const std::filesystem::path present = standardized(file).parent_path();
    const std::filesystem::path former = present.parent_path() / file.stem();
    std::map<std::string, std::string> moves;
    std::error_code error;
    if (present.filename() == file.stem() || std::filesystem::exists(former, error)) return moves;
    for (const auto& path : stored) {
        if (!liesInside(path, former) || std::filesystem::exists(path, error)) continue;
        const auto there = present / standardized(path).lexically_relative(former);
        if (std::filesystem::exists(there, error)) moves.emplace(path, there.string());
    }
    return moves;
}

/// The activities read, and where the media the document names under a former folder are now.
struct FirstLoads {
    std::map<std::string, std::string> moves;
    Loads<Activity> activities;
};

/// Whether an entry of `entries` but the one at `index` holds the file loaded for it: one of the same place not
/// written for another file, or one elsewhere whose facts vouch for it (a copy made of it). That entry brings the
/// file in, with its edits; the entry at `index` is left out all the same, and named.
template <typename Entries, typename Loaded>
bool anotherEntryHolds(const Entries& entries, std::size_t index, const Loaded& loaded) {
    const auto files = [](const auto& entry) {
        std::vector<std::filesystem::path> paths;
        if constexpr (requires { entry.paths; }) {
            for (const auto& url : entry.urls()) paths.push_back(standardized(url));
        } else {
            paths.push_back(standardized(entry.url()));
        }
        return paths;
    };
    const auto these = files(entries[index]);
    for (std::size_t j = 0; j < entries.size(); ++j) {
        if (j == index) continue;
        const auto identity = identityOf(entries[j], loaded);
        if (files(entries[j]) == these ? !keptFrom(identity) : vouched(identity)) return true;
    }
    return false;
}

/// Whether every entry of `document` naming one of `files` notes what its files are, so that the file found
/// elsewhere is known for it.
bool notesWhatItsFilesAre(const ProjectDocument& document, const std::vector<std::filesystem::path>& files) {
    std::set<std::filesystem::path> keys;
    for (const auto& file : files) keys.insert(standardized(file));
    const auto names = [&](const std::string& path) { return keys.contains(standardized(path)); };
    for (const auto& ride : document.rides)
        if (std::any_of(ride.paths.begin(), ride.paths.end(), names) && !ride.chapters) return false;
    for (const auto& photo : document.photos)
        if (names(photo.path) && !photo.bytes) return false;
    for (const auto& activity : document.activities)
        if (names(activity.path) && !activity.bytes) return false;
    return true;
}

void note(const LoadFailure& failure, std::vector<std::filesystem::path>& missing, std::vector<UnreadFile>& unread) {
    if (failure.missing)
        missing.push_back(failure.file.file);
    else
        unread.push_back(failure.file);
}

}  // namespace

std::string ProjectSession::readFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const QuarrowError& failure) {
        // The library's message starts with the file's name, which the sentence around it already gives.
        if (failure.kind() == QuarrowError::Kind::noVideo) return "it holds no video";
        return failure.reason().empty() ? failure.what() : failure.reason();
    } catch (const base::FileError& failure) {
        return failure.reason();
    } catch (const media::MediaError& failure) {
        return failure.reason();
    } catch (const photos::ImageError& failure) {
        return failure.reason();
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown error";
    }
}

ProjectSession::Path ProjectSession::failedFile(const std::exception_ptr& error, const std::vector<Path>& files) {
    std::optional<Path> named;
    try {
        std::rethrow_exception(error);
    } catch (const QuarrowError& failure) {
        named = failure.file();
    } catch (const base::FileError& failure) {
        named = failure.path();
    } catch (const media::MediaError& failure) {
        named = failure.path();
    } catch (...) {
    }
    if (named && std::find(files.begin(), files.end(), *named) != files.end()) return *named;
    return files.empty() ? Path() : files.front();
}

bool ProjectSession::open(ProjectDocument document, std::optional<Path> url, Done done) {
    std::set<std::string> told = std::exchange(nextOpenTold_, {});
    readingsAside_.clear();
    // Held before the project it replaces is left: refused, this editor keeps what it has open.
    std::unique_ptr<ProjectLock> lock;
    if (url && !holds(*url)) {
        try {
            lock = std::make_unique<ProjectLock>(*url, std::nullopt, std::exchange(takeUnseen_, false));
        } catch (const ProjectLock::HolderUnseen& unseen) {
            askToOpenAnyway(unseen.what(), std::move(document), *url, std::move(done));
            return false;
        } catch (const ProjectLock::HeldElsewhere& held) {
            model_.setError("Couldn't open", std::string(held.what()) + " Close it there to open it here.");
            return false;
        }
    }
    leaveProject();
    // A reopen keeps the hold it has: let go of for a moment, another editor could take the project.
    if (!url || lock) lock_ = std::move(lock);
    // One work bracket, taken after the project left (which ends every bracket of its work): none of the
    // loading becomes a step, whatever ran when the open began.
    openStep_ = UndoTracker::of(model_).openWorkStep();
    openWorking_ = true;
    auto run = std::make_shared<OpenRun>();
    run->document = std::move(document);
    run->url = std::move(url);
    run->generation = model_.projectGeneration();
    run->told = std::move(told);
    run->done = std::move(done);
    opening_ = run;
    // What writes that died left in its folders goes now, beside the open.
    if (run->url) removeProjectLeftovers(model_, *run->url);

    // Activities are read one after another in document order on one task; each failure keeps its place
    // in the message.
    std::vector<Path> paths;
    for (const auto& entry : run->document.activities) paths.push_back(entry.url());
    std::vector<std::string> stored;
    if (run->url) stored = run->document.storedPaths();
    startTask(
        WorkPool::longWork, &model_,
        [paths, stored = std::move(stored), url = run->url](std::stop_token stop) {
            FirstLoads loads;
            if (url) loads.moves = mediaInPresentFolder(stored, *url);
            auto found = paths;
            for (auto& path : found)
                if (const auto moved = loads.moves.find(path.string()); moved != loads.moves.end())
                    path = moved->second;
            loads.activities = loadEach<Activity>(found, stop, [&stop](const Path& path) {
                return std::make_shared<const Activity>(ActivityFile::load(path, stop));
            });
            return loads;
        },
        [this, run](TaskResult<FirstLoads> result) {
            if (run->generation != model_.projectGeneration()) return;
            Loads<Activity> loads;
            if (result.ok()) {
                if (!result.value().moves.empty()) run->document = run->document.relocating(result.value().moves);
                loads = std::move(result.value().activities);
            }
            const auto& loaded = loads.items;
            const auto& entries = run->document.activities;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (i >= loaded.size() || !loaded[i]) {
                    if (i < loads.failures.size())
                        note(loads.failures[i], run->missing, run->unread);
                    else
                        run->missing.push_back(entries[i].url());
                    continue;
                }
                // Another recording at the entry's place comes in as itself; the entry is kept as it was.
                const auto identity = identityOf(entries[i], *loaded[i]);
                const bool another = keptFrom(identity);
                if (another) {
                    run->otherEntries.activities.insert(i);
                    run->others.push_back(
                        {entries[i].url(), FileFailures::Other::Kind::activity, false, identity == Identity::doubt});
                    if (anotherEntryHolds(entries, i, *loaded[i])) continue;
                }
                auto item = std::make_shared<ActivityItem>(entries[i].url(), loaded[i],
                                                           another ? 0 : entries[i].timeShift.value_or(0));
                auto items = model_.activities();
                items.push_back(item);
                model_.setActivities(std::move(items));
                if (!another) run->activities.emplace(i, std::move(item));
            }
            run->ridesCounted = static_cast<int>(run->document.rides.size());
            model_.setImporting(model_.importing() + run->ridesCounted);
            openNextRide(run);
        });
    return true;
}

void ProjectSession::abandonOpen() {
    if (!opening_) return;
    // Overtaken before its last ride loaded, it gives back every ride it counted, the one loading now too,
    // which then gives back nothing when it lands.
    model_.setImporting(std::max(0, model_.importing() - opening_->ridesCounted));
    opening_->ridesCounted = 0;
    opening_.reset();
}

bool ProjectSession::changedByCut(const Ride& ride, double start, double end) {
    const double stated = ride.statedDuration();
    // The stored end is the length the ride had when saved, summed the same way.
    return stated > ride.duration() && start >= 0 && start <= end && end <= stated + 1e-6;
}

ProjectSession::StoredClip ProjectSession::applyEntry(RideItem& item, const ProjectDocument::RideEntry& entry,
                                                      const ActivityItem* activity, UnitSystem units,
                                                      std::shared_ptr<const Ride> builtGPS) {
    StoredClip clip = StoredClip::asStored;
    // An out point before the in point names no range: the whole ride stays the clip. Times from a damaged file,
    // or beyond the part that a video cut short since holds, are held to the ride's length.
    if (const auto range = entry.clipRange()) {
        const double duration = item.cameraRide()->duration();
        const double lower = std::clamp(range->lower, 0.0, duration);
        const double upper = std::clamp(range->upper, 0.0, duration);
        if (upper > lower) {
            if (lower != range->lower || upper != range->upper) clip = StoredClip::shortened;
            item.setClip(lower, upper);
        } else {
            clip = StoredClip::dropped;
        }
    } else if (entry.clipStart && entry.clipEnd) {
        clip = StoredClip::dropped;
    }
    if (entry.framings) item.setFramings(*entry.framings);
    if (entry.adjust) item.setAdjust(*entry.adjust);
    item.setClockCorrection(entry.clockCorrection.value_or(0));
    if (activity && entry.alignment) {
        // The GPS choice before the link, so that the linked ride is built once and not again for the choice:
        // a ride on the activity's GPS builds its series anew on the GUI thread.
        item.setActivityGPS(entry.activityGPS.value_or(false));
        item.apply(DataLink{activity->id(), *entry.alignment}, activity->activity(), units, std::move(builtGPS));
    }
    return clip;
}

void ProjectSession::applyEntry(PhotoItem& item, const ProjectDocument::PhotoEntry& entry) {
    if (entry.duration) item.setDuration(*entry.duration);
    if (entry.slowZoom) item.setSlowZoom(*entry.slowZoom);
    if (entry.framings) item.setFramings(*entry.framings);
    if (entry.adjust) item.setAdjust(*entry.adjust);
}

void ProjectSession::openNextRide(std::shared_ptr<OpenRun> run) {
    if (run->nextRide >= run->document.rides.size()) {
        openPhotos(std::move(run));
        return;
    }
    const std::size_t index = run->nextRide++;
    const auto& entry = run->document.rides[index];
    std::optional<Path> gpx;
    if (entry.gpx) gpx = Path(*entry.gpx);
    // A ride on its activity's GPS is put there on the worker too: it cleans and resamples the whole track.
    std::shared_ptr<const Activity> linked;
    double linkOffset = 0;
    if (entry.activity && entry.alignment && *entry.activity >= 0) {
        const auto found = run->activities.find(static_cast<std::size_t>(*entry.activity));
        if (found != run->activities.end() && found->second->activity()->hasPosition()) {
            linked = found->second->activity();
            linkOffset = entry.alignment->offset;
        }
    }
    struct Loaded {
        std::shared_ptr<const Ride> ride;
        double share = 0;
        std::shared_ptr<const Ride> onActivityGPS;
        std::optional<LoadFailure> failure;
        Identity identity = Identity::unknown;  // what the entry's facts say of the recording loaded
        bool another = false;  // another recording than the entry was written for, or in doubt: loaded as itself
    };
    startTask(
        WorkPool::longWork, &model_,
        [urls = entry.urls(), gpx, offset = entry.gpxOffset, linked, linkOffset,
         activityGPS = entry.activityGPS.value_or(false), entry](std::stop_token stop) {
            Loaded loaded;
            try {
                loaded.ride = Ride::load(urls, gpx, offset, std::nullopt, stop);
                loaded.identity = identityOf(entry, *loaded.ride);
                loaded.another = keptFrom(loaded.identity);
                if (loaded.another && gpx) loaded.ride = Ride::load(urls, std::nullopt, 0, std::nullopt, stop);
            } catch (const base::CancellationError&) {
                throw;
            } catch (...) {
                auto files = urls;
                if (gpx) files.push_back(*gpx);
                loaded.failure = failureOf(files, std::current_exception());
                return loaded;
            }
            loaded.share = RideItem::gpsShareOf(*loaded.ride);
            if (linked && !loaded.another && (activityGPS || !loaded.ride->series()->isValid())) {
                loaded.onActivityGPS = withGPS(*loaded.ride, *linked, linkOffset);
            }
            return loaded;
        },
        [this, run, index](TaskResult<Loaded> result) {
            // An open overtaken meanwhile gave back what it counted.
            if (run->ridesCounted > 0) {
                --run->ridesCounted;
                model_.setImporting(std::max(0, model_.importing() - 1));
            }
            if (run->generation != model_.projectGeneration()) return;
            const auto& entry = run->document.rides[index];
            if (!result.ok() || result.value().failure) {
                if (entry.paths.empty())
                    run->missing.push_back("ride " + std::to_string(index + 1));
                else if (result.ok())
                    note(*result.value().failure, run->missing, run->unread);
                else
                    run->unread.push_back({entry.urls().front(), readFailure(result.error())});
                openNextRide(run);
                return;
            }
            Loaded loaded = std::move(result.value());
            if (loaded.another) {
                // Kept as it was, as for a missing file; the recording there comes in as a ride of its own.
                run->otherEntries.rides.insert(index);
                run->others.push_back(
                    {entry.urls().front(), FileFailures::Other::Kind::ride, false, loaded.identity == Identity::doubt});
                if (!anotherEntryHolds(run->document.rides, index, *loaded.ride)) {
                    auto item = std::make_shared<RideItem>(loaded.ride, loaded.share);
                    auto items = model_.rides();
                    items.push_back(item);
                    model_.setRides(std::move(items));
                    MediaLibrary::loadThumbnail(item);
                }
                openNextRide(run);
                return;
            }
            run->heldInPart.addCutShort(*loaded.ride);
            auto item = std::make_shared<RideItem>(loaded.ride, loaded.share);
            std::shared_ptr<ActivityItem> activity;
            if (entry.activity && *entry.activity >= 0) {
                const auto found = run->activities.find(static_cast<std::size_t>(*entry.activity));
                if (found != run->activities.end()) activity = found->second;
            }
            const auto range = entry.clipRange();
            const bool cut = range && changedByCut(*loaded.ride, range->lower, range->upper);
            const auto stored =
                applyEntry(*item, entry, activity.get(), run->document.overlay.units, std::move(loaded.onActivityGPS));
            switch (stored) {
            case StoredClip::shortened:
                ++(cut ? run->shortenedByCut : run->shortenedClips);
                break;
            case StoredClip::dropped:
                ++(cut ? run->droppedByCut : run->droppedClips);
                break;
            case StoredClip::asStored:
                break;
            }
            // The trim the rider set stays theirs while the file cannot show it: written as set, whole again once
            // the file is.
            if (cut && stored != StoredClip::asStored)
                held_.spans[item->id()] = {range->lower, range->upper, item->clipStart(), item->clipEnd()};
            auto items = model_.rides();
            items.push_back(item);
            model_.setRides(std::move(items));
            run->rideIDs.emplace(index, item->id());
            if (loaded.identity != Identity::soundRemade) run->vouchedRides.insert(item->id());
            MediaLibrary::loadThumbnail(item);
            openNextRide(run);
        });
}

void ProjectSession::openPhotos(std::shared_ptr<OpenRun> run) {
    std::vector<Path> paths;
    for (const auto& entry : run->document.photos) paths.push_back(entry.url());
    struct PhotoLoads {
        Loads<Photo> loads;
        std::vector<std::optional<base::FileStamp>> stamps;  // each file as it was read
    };
    startTask(
        WorkPool::longWork, &model_,
        [paths](std::stop_token stop) {
            PhotoLoads read;
            read.loads = loadEach<Photo>(paths, stop, [&read](const Path& path) {
                read.stamps.push_back(base::fileStamp(path));
                return Photo::load(path);
            });
            return read;
        },
        [this, run](TaskResult<PhotoLoads> result) {
            if (run->generation != model_.projectGeneration()) return;
            Loads<Photo> loads;
            std::vector<std::optional<base::FileStamp>> stamps;
            if (result.ok()) {
                loads = std::move(result.value().loads);
                stamps = std::move(result.value().stamps);
            }
            const auto& loaded = loads.items;
            const auto& entries = run->document.photos;
            // Added in one change: the views redraw their lists once, not once per photo.
            auto items = model_.photos();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (i >= loaded.size() || !loaded[i]) {
                    if (i < loads.failures.size())
                        note(loads.failures[i], run->missing, run->unread);
                    else
                        run->missing.push_back(entries[i].url());
                    continue;
                }
                auto item = std::make_shared<PhotoItem>(loaded[i], base::Uuid::random(),
                                                        i < stamps.size() ? stamps[i] : std::nullopt);
                if (const auto identity = identityOf(entries[i], *loaded[i]); keptFrom(identity)) {
                    // Named whichever other entry brings the file in: this one is left out all the same.
                    run->otherEntries.photos.insert(i);
                    run->others.push_back(
                        {entries[i].url(), FileFailures::Other::Kind::photo, false, identity == Identity::doubt});
                    if (!anotherEntryHolds(entries, i, *loaded[i])) items.push_back(item);
                    continue;
                }
                applyEntry(*item, entries[i]);
                items.push_back(item);
                run->photoIDs.emplace(i, item->id());
            }
            const std::size_t first = model_.photos().size();
            model_.setPhotos(std::move(items));
            for (std::size_t i = first; i < model_.photos().size(); ++i)
                MediaLibrary::loadThumbnail(model_.photos()[i]);
            finishOpen(run);
        });
}

void ProjectSession::finishOpen(std::shared_ptr<OpenRun> run) {
    model_.setSelectedRideID(model_.rides().empty() ? OptionalId() : OptionalId(model_.rides().front()->id()));
    model_.setLook(run->document.look.value_or(ImageAdjustments()));

    openTimelines(run->document, run->rideIDs, run->photoIDs, [this, run](OpenedTimelines opened) {
        if (run->generation != model_.projectGeneration()) return;
        for (auto& song : opened.missingSongs) run->missing.push_back(std::move(song));
        for (auto& song : opened.unreadSongs) run->unread.push_back(std::move(song));
        run->shortenedClips += opened.shortenedClips - opened.shortenedByCut;
        run->droppedClips += opened.droppedClips - opened.droppedByCut;
        run->shortenedByCut += opened.shortenedByCut;
        run->droppedByCut += opened.droppedByCut;
        held_.spans.merge(opened.held.spans);
        held_.out.insert(held_.out.end(), opened.held.out.begin(), opened.held.out.end());
        // Whatever did not load is still the project's: every write puts it back as the file held it.
        std::set<Id> songsOf;
        for (const auto& entry : run->document.allTimelines()) {
            if (!entry.music) continue;
            const auto loaded = std::find_if(opened.timelines.begin(), opened.timelines.end(),
                                             [&](const ProjectTimeline& t) { return t.id == entry.id; });
            if (loaded != opened.timelines.end() && !loaded->music) songsOf.insert(entry.id);
        }
        std::map<std::size_t, Id> activityIDs;
        for (const auto& [index, item] : run->activities) activityIDs.emplace(index, item->id());
        leftOut_ = LeftOutMedia(run->document, run->rideIDs, run->photoIDs, activityIDs, std::move(songsOf),
                                std::move(run->otherEntries));
        model_.setLeftOutIDs(leftOut_.ids());
        // A place whose ride was left out holds it, by the id that stands for it: an import fills it no more.
        if (const auto& compare = run->document.compare) {
            model_.setCompareAID(leftOut_.rideID(compare->a));
            model_.setCompareBID(leftOut_.rideID(compare->b));
            model_.setCompareMode(compare->mode);
            if (compare->names.size() == 2) {
                model_.setNameA(compare->names[0]);
                model_.setNameB(compare->names[1]);
            }
            model_.setCompareSync(compare->sync.value_or(RideAlignment::Method::gps));
            model_.setCompareMarks(compare->marks.value_or(std::vector<SyncMark>()));
            if (compare->framings && compare->framings->size() == 2) model_.setCompareFramings(*compare->framings);
            if (compare->layout)
                if (const auto layout = base::fromStoredText<LayoutChoice>(*compare->layout))
                    model_.setCompareLayout(*layout);
            model_.setCompareMarking(model_.compareMarks().empty());
        }
        model_.setTimelines(std::move(opened.timelines));
        const auto& document = run->document;
        auto shown = std::find_if(model_.timelines().begin(), model_.timelines().end(),
                                  [&](const ProjectTimeline& t) { return t.id == document.activeTimelineID; });
        if (shown == model_.timelines().end()) shown = model_.timelines().begin();
        if (shown != model_.timelines().end()) TimelineSet::of(model_).unpark(ProjectTimeline(*shown));
        model_.setProjectBike(document.bike);
        model_.setProjectURL(run->url);
        openEngineReadings(run);
    });
}

void ProjectSession::openEngineReadings(std::shared_ptr<OpenRun> run) {
    // The readings being written into the project's folder (a retune, or a reading undone, of this very project
    // before it was left) land first, as Rename and Copy Media wait for them: the open reads what the rider
    // last saw. An open that overtakes this one drops it.
    auto& work = RunningWork::of(model_);
    if (work.decide(ProjectChange::open).waits()) {
        work.whenSettled(ProjectChange::open, false,
                         [this, run] {
                             if (run->generation == model_.projectGeneration()) openEngineReadings(run);
                         },
                         {});
        return;
    }
    std::vector<Id> rides;
    for (const auto& ride : model_.rides()) rides.push_back(ride->id());
    readEngineReadings(std::move(rides), run->vouchedRides, [this, run] {
        if (run->generation != model_.projectGeneration()) return;
        // The project as opened is what it is saved as; encoding a large one takes the GUI thread tens of
        // milliseconds, so a worker does it.
        startTask(
            WorkPool::longWork, &model_,
            [document = signatureDocument()](std::stop_token) { return signatureOf(document); },
            [this, run,
             changes = EditWatch::of(model_).documentChanges()](TaskResult<std::optional<std::string>> encoded) {
                if (run->generation != model_.projectGeneration()) return;
                completeOpen(run, encoded.ok() ? encoded.value() : std::nullopt, changes);
            });
    });
}

TaskHandle ProjectSession::readEngineReadings(std::vector<Id> rides, std::set<Id> vouched, Done done) {
    struct Wanted {
        Id ride;
        std::string name;                  // as a message names the ride
        bool takesReadingsWithoutMedia;    // its entry was judged its recording
        std::vector<ReadingPlace> places;  // the current name first
        std::vector<Path> urls;
        double duration = 0;
        std::optional<std::string> recording;
        std::vector<MediaFingerprint> media;
        std::optional<std::string> fingerprint;  // what names the reading
    };
    std::vector<Wanted> wanted;
    for (const auto& id : rides) {
        const auto ride = model_.item(id);
        if (!ride) continue;
        const auto& recording = *ride->cameraRide();
        Wanted entry{ride->id(),
                     ride->ride()->name(),
                     vouched.contains(ride->id()),
                     readingPlaces(model_, *ride),
                     recording.urls(),
                     recording.duration(),
                     recordingKey(recording),
                     rideMedia(recording),
                     rideFingerprint(recording)};
        if (!entry.places.empty()) wanted.push_back(std::move(entry));
    }
    // The files the project's other rides hold their readings in: never set aside for one of these.
    std::set<Path> heldByOthers;
    for (const auto& ride : model_.rides())
        if (ride->engine() && std::find(rides.begin(), rides.end(), ride->id()) == rides.end())
            if (const auto file = engineFile(model_, *ride)) heldByOthers.insert(*file);
    struct Reading {
        Id ride;
        Path file;
        std::shared_ptr<const EngineAnalysis> reading;
        bool former = false;            // found under a name saving writes no more
        std::optional<Path> rewritten;  // and written under the current one
    };
    /// A reading of a ride made of the sound it had before, moved out of the way of every open.
    struct Aside {
        std::string ride;
        Path file;
        std::optional<Path> keptAs;  // none where it could not be moved
    };
    struct Found {
        std::vector<Reading> readings;
        std::vector<Aside> aside;
    };
    return startTask(
        WorkPool::longWork, &model_,
        [wanted = std::move(wanted), heldByOthers = std::move(heldByOthers)](std::stop_token stop) {
            Found found;
            std::vector<Aside> earlierSound;
            for (const auto& entry : wanted) {
                // Of readings of the ride under several names (a retune an earlier build saved while the card
                // was out took a name of its own), the newest is the ride's.
                std::optional<ReadingPlace> place;
                std::optional<EngineAnalysis> newest;
                const auto look = [&](const std::vector<ReadingPlace>& places) {
                    for (const auto& candidate : places) {
                        base::throwIfStopped(stop);
                        std::error_code error;
                        if (!std::filesystem::is_regular_file(candidate.file, error)) continue;
                        try {
                            auto reading = EngineAnalysis::read(candidate.file, stop);
                            // Made of the ride's recording before its sound was made anew: no reading of the sound
                            // it has now, and no open may take it for one.
                            if (reading.ofEarlierSound(entry.media)) {
                                earlierSound.push_back({entry.name, candidate.file, std::nullopt});
                                continue;
                            }
                            // A reading of another ride (cards repeat names) is passed over, as is a damaged file.
                            if (!reading.matches(candidate.urls, entry.duration, entry.recording, entry.media))
                                continue;
                            // One that notes no media of its recording tells no other recording of the same names
                            // and length from this one: only a ride its entry vouched for takes it.
                            if ((!reading.clip || !reading.clip->media) && !entry.takesReadingsWithoutMedia) continue;
                            if (newest && !(reading.analyzedAt > newest->analyzedAt)) continue;
                            newest = std::move(reading);
                            place = candidate;
                        } catch (const base::CancellationError&) {
                            throw;
                        } catch (const std::exception&) {
                        }
                    }
                };
                look(entry.places);
                // Under a name none of these is (the chapters renamed by hand, a name of an earlier build), the
                // reading of this very recording is found by its media, or by the chapter names it notes.
                if (!newest) {
                    std::vector<ReadingPlace> others;
                    for (auto& file : otherReadingNames(entry.places.front().file.parent_path(), entry.urls,
                                                        entry.fingerprint, entry.places))
                        others.push_back({std::move(file), entry.urls, true});
                    look(others);
                }
                if (!newest) continue;
                Reading result{entry.ride, place->file, nullptr, place->stale, std::nullopt};
                if (result.former) {
                    // It names the chapters as they are now, under the name saving uses; the file it was found
                    // in stays until a save names the chapters so too. What the file holds that this version
                    // does not read goes with it.
                    if (newest->clip) {
                        for (std::size_t i = 0; i < entry.urls.size() && i < newest->clip->names.size(); ++i)
                            newest->clip->names[i] = entry.urls[i].filename().string();
                        if (!newest->clip->recording) newest->clip->recording = entry.recording;
                        if (!newest->clip->media) newest->clip->media = entry.media;
                    }
                    try {
                        if (const auto text = newest->encodedOver(storedReading(place->file))) {
                            base::writeFileAtomically(entry.places.front().file, *text);
                            result.rewritten = entry.places.front().file;
                        }
                    } catch (const std::exception&) {
                        // The next save writes it, and says why when it cannot.
                    }
                }
                result.reading = std::make_shared<const EngineAnalysis>(std::move(*newest));
                found.readings.push_back(std::move(result));
            }
            // A file another ride holds its reading in, a copy of the recording with its sound as it was, stays.
            for (auto& aside : earlierSound) {
                const bool held = heldByOthers.contains(aside.file) ||
                                  std::any_of(found.readings.begin(), found.readings.end(),
                                              [&](const Reading& reading) { return reading.file == aside.file; }) ||
                                  std::any_of(found.aside.begin(), found.aside.end(),
                                              [&](const Aside& done) { return done.file == aside.file; });
                if (held) continue;
                try {
                    aside.keptAs = base::moveAside(aside.file, "earlier sound");
                } catch (const base::FileError&) {
                    // Said as left out all the same.
                }
                found.aside.push_back(std::move(aside));
            }
            return found;
        },
        [this, generation = model_.projectGeneration(), done = std::move(done)](TaskResult<Found> result) {
            if (result.ok() && generation == model_.projectGeneration()) {
                for (auto& [id, file, reading, former, rewritten] : result.value().readings) {
                    const auto ride = model_.item(id);
                    if (!ride) continue;
                    ride->setEngine(std::move(reading));
                    // Read from, or written to, the name saving writes: saving again leaves it alone.
                    const Path held = rewritten.value_or(file);
                    if (engineFile(model_, *ride) == held) ReadingFiles::of(model_).note(id, held, ride->engine());
                    if (former) ReadingFiles::of(model_).leftBehind(id, file);
                }
                for (const auto& aside : result.value().aside) {
                    std::string line = "The engine reading of \u201c" + isolatedName(aside.ride) +
                                       "\u201d was made of its sound before that sound was made anew, so it was "
                                       "left out";
                    line += aside.keptAs ? ", and set aside as \u201c" +
                                               isolatedName(aside.keptAs->filename().string()) + "\u201d."
                                         : ".";
                    line += " Analyze Engine Sound makes one of the sound it has now.";
                    readingsAside_.push_back(std::move(line));
                }
                // Said by the open that reads them, else at once.
                if (!openWorking_ && !readingsAside_.empty()) {
                    std::string text;
                    for (const auto& line : std::exchange(readingsAside_, {}))
                        text += (text.empty() ? "" : "\n") + line;
                    model_.setError("Engine reading left out", std::move(text));
                }
            }
            if (done) done();
        });
}

void ProjectSession::completeOpen(std::shared_ptr<OpenRun> run, std::optional<std::string> signature,
                                  std::uint64_t changes) {
    const auto& document = run->document;
    std::optional<base::Date> modified;
    if (run->url) {
        const QFileInfo info(QString::fromStdString(run->url->string()));
        if (info.exists()) modified = base::Date{static_cast<double>(info.lastModified().toMSecsSinceEpoch()) / 1000.0};
    }
    // An edit made while the signature was encoded stays an edit.
    if (changes == EditWatch::of(model_).documentChanges()) {
        currentSignature_ = signature;
        signatureAt_ = changes;
    }
    model_.setSavedSignature(std::move(signature));
    model_.setSavedAt(modified.value_or(base::Date::now()));
    if (run->url && document.version > ProjectDocument().version) newerVersion_ = document.version;
    // What could not be read goes back into every write; what reading had to drop or mend cannot, so the first
    // write over the file keeps it as opened.
    // Times held to a video cut short are written as set, losing nothing.
    openLeftOut_ = !document.leftOut.empty() || run->shortenedClips > 0 || run->droppedClips > 0;
    // The headline says what failed, each line why, naming a file once: by its name, with its folders only where
    // another of the project's files has that name. A reopen does not tell again what its open told.
    const auto told = [&run](const Path& file) { return run->told.contains(file.filename().string()); };
    std::vector<Path> among = MediaLibrary::of(model_).mediaFiles();
    among.insert(among.end(), run->missing.begin(), run->missing.end());
    for (const auto& file : run->unread) among.push_back(file.file);
    std::vector<std::string> lines;
    std::vector<Path> missing;
    for (const auto& file : run->missing)
        if (!told(file) && std::find(missing.begin(), missing.end(), file) == missing.end()) missing.push_back(file);
    if (!missing.empty()) {
        std::vector<Path> songs;
        for (const auto& timeline : document.allTimelines())
            if (timeline.music) songs.push_back(timeline.music->url());
        const auto kept = keptEditsSentence(missing, songs, among, notesWhatItsFilesAre(document, missing));
        lines.push_back(shownFileNames(missing, among) + (missing.size() == 1 ? " isn't" : " aren't") +
                        " there. Is the SD card or drive connected?" + (kept ? " " + *kept : ""));
    }
    // An entry whose place holds another recording the project plays as its own, its own nowhere, is offered for
    // removal in Kept Media rather than named at every open.
    std::set<std::pair<Path, FileFailures::Other::Kind>> superseded;
    for (const auto& item : keptItems(model_))
        if (item.why == KeptItem::Why::superseded && !item.files.empty())
            superseded.emplace(standardized(item.files.front()),
                               item.kind == KeptItem::Kind::photo      ? FileFailures::Other::Kind::photo
                               : item.kind == KeptItem::Kind::activity ? FileFailures::Other::Kind::activity
                                                                       : FileFailures::Other::Kind::ride);
    FileFailures others;
    for (const auto& other : run->others)
        if (!told(other.file) && !superseded.contains({standardized(other.file), other.kind}))
            others.others.push_back(other);
    for (auto& line : others.otherLines(among)) lines.push_back(std::move(line));
    FileFailures unread;
    for (const auto& file : run->unread)
        if (!told(file.file)) unread.add(file.file, file.reason);
    const bool mediaFailed = !lines.empty() || !unread.empty();
    for (const auto& cut : run->heldInPart.cutShort)
        if (!told(cut.file)) unread.cutShort.push_back(cut);
    if (!unread.empty()) lines.push_back(unread.text(among));
    if (const auto held = cutClipsMessage(run->shortenedByCut, run->droppedByCut)) lines.push_back(*held);
    const bool mediaCut = !unread.cutShort.empty() || run->shortenedByCut > 0 || run->droppedByCut > 0;
    for (const auto& file : run->unread) unread_.insert_or_assign(standardized(file.file), file.reason);
    told_ = run->told;
    for (const auto& file : run->missing) told_.insert(file.filename().string());
    for (const auto& file : run->unread) told_.insert(file.file.filename().string());
    for (const auto& cut : run->heldInPart.cutShort) told_.insert(cut.file.filename().string());
    for (const auto& other : run->others) told_.insert(other.file.filename().string());
    const bool readingsLeft = !readingsAside_.empty();
    for (auto& line : std::exchange(readingsAside_, {})) lines.push_back(std::move(line));
    const auto leftOutOfFile = document.leftOutMessage();
    const auto mended = mendedClipsMessage(run->shortenedClips, run->droppedClips);
    if (leftOutOfFile) lines.push_back(*leftOutOfFile);
    if (mended) lines.push_back(*mended);
    std::string message;
    for (const auto& line : lines) message += (message.empty() ? "" : "\n") + line;
    // The project opened: the headline says without what.
    const std::size_t leftOut = missing.size() + others.others.size() + unread.failures.size();
    const std::string title = mediaFailed ? "Opened without " + countText(leftOut, "file")
                              : mediaCut  ? "Part of the media can't be read"
                              : readingsLeft && !leftOutOfFile && !mended ? "Engine reading left out"
                                                                          : "Part of the project file is damaged";
    if (mediaFailed) openAlert_ = message;
    if (!message.empty()) model_.setError(title, std::move(message));
    openWorking_ = false;
    if (opening_ == run) opening_.reset();
    openStep_.reset();
    UndoTracker::of(model_).history().reset();
    if (run->done) run->done();
    // Work that landed meanwhile is an edit of the project as opened.
    if (!openWorking_) runAfterOpen();
}

}  // namespace quarrow::app
