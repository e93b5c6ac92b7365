#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/EditWatch.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/StoredEnum.h"
#include "ProjectFiles/MediaLibrary.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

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
    std::vector<std::string> missing;
    std::size_t nextRide = 0;
    Done done;
};

namespace {

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

struct LoadedActivity {
    std::size_t index;
    std::shared_ptr<const Activity> activity;
};

struct LoadedPhoto {
    std::size_t index;
    std::shared_ptr<const Photo> photo;
};

}  // namespace

void ProjectSession::open(ProjectDocument document, std::optional<Path> url, Done done) {
    // A post edited in the last moment is written into the project it belongs to, before that one goes.
    RunningWork::of(model_).savePendingPosts();
    auto run = std::make_shared<OpenRun>();
    run->document = std::move(document);
    run->url = std::move(url);
    model_.nextProjectGeneration();
    run->generation = model_.projectGeneration();
    run->done = std::move(done);
    // One work bracket for however many opens supersede each other: none of it becomes a step.
    if (!openWorking_) UndoTracker::of(model_).history().beginWork();
    openWorking_ = true;
    // From here the model holds neither project whole: nothing may be saved over the file it came from.
    openLeftOut_ = false;
    model_.setProjectURL(std::nullopt);
    model_.setSavedSignature(std::nullopt);

    model_.setRides({});
    model_.setPhotos({});
    model_.setActivities({});
    model_.setTimeline({});
    model_.setSelectedRideID(std::nullopt);
    model_.setSelectedPhotoID(std::nullopt);
    model_.setCompareAID(std::nullopt);
    model_.setCompareBID(std::nullopt);

    // Activities are read one after another in document order on one task; each failure keeps its place
    // in the message.
    std::vector<Path> paths;
    for (const auto& entry : run->document.activities) paths.push_back(entry.url());
    startTask(
        WorkPool::longWork, &model_,
        [paths](std::stop_token stop) {
            std::vector<std::shared_ptr<const Activity>> loaded;
            for (const auto& path : paths) {
                base::throwIfStopped(stop);
                try {
                    loaded.push_back(std::make_shared<const Activity>(ActivityFile::load(path)));
                } catch (const base::CancellationError&) {
                    throw;
                } catch (...) {
                    loaded.push_back(nullptr);
                }
            }
            return loaded;
        },
        [this, run](TaskResult<std::vector<std::shared_ptr<const Activity>>> result) {
            if (run->generation != model_.projectGeneration()) return;
            std::vector<std::shared_ptr<const Activity>> loaded;
            if (result.ok()) loaded = std::move(result.value());
            const auto& entries = run->document.activities;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (i >= loaded.size() || !loaded[i]) {
                    run->missing.push_back(fileName(entries[i].path));
                    continue;
                }
                auto item =
                    std::make_shared<ActivityItem>(entries[i].url(), loaded[i], entries[i].timeShift.value_or(0));
                auto items = model_.activities();
                items.push_back(item);
                model_.setActivities(std::move(items));
                run->activities.emplace(i, std::move(item));
            }
            model_.setImporting(model_.importing() + static_cast<int>(run->document.rides.size()));
            openNextRide(run);
        });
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
    };
    startTask(
        WorkPool::longWork, &model_,
        [urls = entry.urls(), gpx, offset = entry.gpxOffset, linked, linkOffset,
         activityGPS = entry.activityGPS.value_or(false)](std::stop_token stop) {
            Loaded loaded;
            loaded.ride = Ride::load(urls, gpx, offset, std::nullopt, stop);
            loaded.share = RideItem::gpsShareOf(*loaded.ride);
            if (linked && (activityGPS || !loaded.ride->series()->isValid())) {
                loaded.onActivityGPS = withGPS(*loaded.ride, *linked, linkOffset);
            }
            return loaded;
        },
        [this, run, index](TaskResult<Loaded> result) {
            model_.setImporting(std::max(0, model_.importing() - 1));
            if (run->generation != model_.projectGeneration()) return;
            const auto& entry = run->document.rides[index];
            if (!result.ok()) {
                run->missing.push_back(entry.paths.empty() ? "ride " + std::to_string(index + 1)
                                                           : fileName(entry.paths.front()));
                openNextRide(run);
                return;
            }
            Loaded loaded = std::move(result.value());
            auto item = std::make_shared<RideItem>(loaded.ride, loaded.share);
            // An out point before the in point names no range: the whole ride stays the clip.
            if (const auto range = entry.clipRange()) item->setClip(range->lower, range->upper);
            if (entry.framings) item->setFramings(*entry.framings);
            if (entry.adjust) item->setAdjust(*entry.adjust);
            item->setClockCorrection(entry.clockCorrection.value_or(0));
            if (entry.activity && entry.alignment && *entry.activity >= 0) {
                const auto found = run->activities.find(static_cast<std::size_t>(*entry.activity));
                if (found != run->activities.end()) {
                    // The GPS choice before the link, so that the linked ride is built once and not again for
                    // the choice: a ride on the activity's GPS builds its series anew on the GUI thread.
                    item->setActivityGPS(entry.activityGPS.value_or(false));
                    item->apply(DataLink{found->second->id(), *entry.alignment}, found->second->activity(),
                                run->document.overlay.units, std::move(loaded.onActivityGPS));
                }
            }
            auto items = model_.rides();
            items.push_back(item);
            model_.setRides(std::move(items));
            run->rideIDs.emplace(index, item->id());
            MediaLibrary::loadThumbnail(item);
            openNextRide(run);
        });
}

void ProjectSession::openPhotos(std::shared_ptr<OpenRun> run) {
    std::vector<Path> paths;
    for (const auto& entry : run->document.photos) paths.push_back(entry.url());
    startTask(
        WorkPool::longWork, &model_,
        [paths](std::stop_token stop) {
            std::vector<std::shared_ptr<const Photo>> loaded;
            for (const auto& path : paths) {
                base::throwIfStopped(stop);
                try {
                    loaded.push_back(Photo::load(path));
                } catch (const base::CancellationError&) {
                    throw;
                } catch (...) {
                    loaded.push_back(nullptr);
                }
            }
            return loaded;
        },
        [this, run](TaskResult<std::vector<std::shared_ptr<const Photo>>> result) {
            if (run->generation != model_.projectGeneration()) return;
            std::vector<std::shared_ptr<const Photo>> loaded;
            if (result.ok()) loaded = std::move(result.value());
            const auto& entries = run->document.photos;
            // Added in one change: the views redraw their lists once, not once per photo.
            auto items = model_.photos();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (i >= loaded.size() || !loaded[i]) {
                    run->missing.push_back(fileName(entries[i].path));
                    continue;
                }
                auto item = std::make_shared<PhotoItem>(loaded[i]);
                if (entries[i].duration) item->setDuration(*entries[i].duration);
                if (entries[i].slowZoom) item->setSlowZoom(*entries[i].slowZoom);
                if (entries[i].framings) item->setFramings(*entries[i].framings);
                if (entries[i].adjust) item->setAdjust(*entries[i].adjust);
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
    if (const auto& compare = run->document.compare) {
        const auto rideAt = [&](const std::optional<std::int64_t>& index) -> OptionalId {
            if (!index || *index < 0) return std::nullopt;
            const auto found = run->rideIDs.find(static_cast<std::size_t>(*index));
            return found != run->rideIDs.end() ? OptionalId(found->second) : std::nullopt;
        };
        model_.setCompareAID(rideAt(compare->a));
        model_.setCompareBID(rideAt(compare->b));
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
    model_.setLook(run->document.look.value_or(ImageAdjustments()));

    openTimelines(run->document, run->rideIDs, run->photoIDs, [this, run](OpenedTimelines opened) {
        if (run->generation != model_.projectGeneration()) return;
        for (auto& name : opened.missingSongs) run->missing.push_back(std::move(name));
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
    struct Wanted {
        Id ride;
        std::vector<Path> files;  // the current name, then the older one
        std::vector<Path> urls;
        double duration = 0;
    };
    std::vector<Wanted> wanted;
    for (const auto& ride : model_.rides()) {
        Wanted entry{ride->id(), {}, ride->cameraRide()->urls(), ride->cameraRide()->duration()};
        if (const auto file = engineFile(model_, *ride)) entry.files.push_back(*file);
        if (const auto file = legacyEngineFile(model_, *ride); file && (entry.files.empty() || *file != entry.files[0]))
            entry.files.push_back(*file);
        if (!entry.files.empty()) wanted.push_back(std::move(entry));
    }
    using Found = std::vector<std::pair<Id, std::shared_ptr<const EngineAnalysis>>>;
    startTask(
        WorkPool::longWork, &model_,
        [wanted = std::move(wanted)](std::stop_token stop) {
            Found found;
            for (const auto& entry : wanted) {
                for (const auto& file : entry.files) {
                    base::throwIfStopped(stop);
                    std::error_code error;
                    if (!std::filesystem::is_regular_file(file, error)) continue;
                    try {
                        auto reading = EngineAnalysis::decoded(base::readFile(file));
                        // A reading of another ride (cards repeat names) is passed over, as is a damaged file.
                        if (!reading.matches(entry.urls, entry.duration)) continue;
                        found.emplace_back(entry.ride, std::make_shared<const EngineAnalysis>(std::move(reading)));
                        break;
                    } catch (const base::CancellationError&) {
                        throw;
                    } catch (const std::exception&) {
                    }
                }
            }
            return found;
        },
        [this, run](TaskResult<Found> result) {
            if (run->generation != model_.projectGeneration()) return;
            if (result.ok())
                for (auto& [id, reading] : result.value())
                    if (const auto ride = model_.item(id)) ride->setEngine(std::move(reading));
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
    // The first save must not cut down a project opened with part of it missing.
    openLeftOut_ = !run->missing.empty() || !document.leftOut.empty();
    const auto joined = [](const std::vector<std::string>& names) {
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
        return text;
    };
    std::string message;
    if (!run->missing.empty())
        message = "Couldn't open " + joined(run->missing) + ". Is the SD card or drive connected?";
    if (!document.leftOut.empty())
        message += (message.empty() ? "" : " ") + std::string("Couldn't read ") + joined(document.leftOut) +
                   " in the project file, so they were left out.";
    if (!message.empty()) model_.setErrorMessage(std::move(message));
    openWorking_ = false;
    UndoTracker::of(model_).history().endWork();
    UndoTracker::of(model_).history().reset();
    if (run->done) run->done();
}

}  // namespace quarrow::app
