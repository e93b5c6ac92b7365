// Loaded rides and photos whose files turned out to hold other recordings than they were loaded from: set aside as
// an open keeps an entry another file lies in the place of, so that another recording never plays, exports or is
// copied under the rider's edits.

#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "Platform/Foundation/Cancellation.h"
#include "ProjectFiles/MediaLibrary.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/BackgroundTask.h"

#include <algorithm>
#include <filesystem>

namespace quarrow::app {

// Takes loaded rides and photos out of the project and hands them to leftOut_ as kept entries. Ids
// that name neither a loaded ride nor a loaded photo are passed over, and an id given twice counts
// once, since `aside` already holds it. The result names the first file of a ride or the one file
// of a photo, for the caller to tell the rider.
std::vector<FileFailures::Other> ProjectSession::keepAside(const std::vector<Id>& ids) {
    using Kind = FileFailures::Other::Kind;
    std::vector<FileFailures::Other> others;
    Items<RideItem> rides;
    Items<PhotoItem> photos;
    std::set<Id> aside;
    for (const auto& id : ids) {
        if (aside.contains(id)) continue;
        if (const auto ride = model_.item(id)) {
            rides.push_back(ride);
            others.push_back({ride->cameraRide()->urls().front(), Kind::ride, true});
        } else if (const auto photo = model_.photo(id)) {
            photos.push_back(photo);
            others.push_back({photo->photo()->url(), Kind::photo, true});
        } else {
            continue;
        }
        aside.insert(id);
    }
    // With nothing to set aside, asideCount_ stays as it is, so a batch being judged meanwhile can
    // still land.
    if (aside.empty()) return others;
    // What an open loads is judged as it loads; what it has not finished with is set aside once it has.
    if (openWorking_) {
        // The rider is told now, from this call's list; the later call's list is dropped. That
        // call looks the ids up afresh, so an item gone by then is passed over.
        afterOpen([this, ids] { keepAside(ids); });
        return others;
    }
    // The document is made while the items and their clips are still in the model. Made after the
    // removals below, it would hold none of their edits to keep.
    leftOut_ = leftOut_.settingAside(makeDocument(true), present(), aside);
    ++asideCount_;
    // The tracker gets the items themselves, since after the removals below their ids no longer
    // find them in the model.
    UndoTracker::of(model_).withhold(rides, photos);
    auto& timelines = TimelineSet::of(model_);
    // Clips go before the rides and photos they show, so no timeline refers to an item the lists
    // have lost.
    for (const auto& id : aside) timelines.removeFromTimelines(id);
    auto loadedRides = model_.rides();
    std::erase_if(loadedRides, [&](const auto& ride) { return aside.contains(ride->id()); });
    model_.setRides(std::move(loadedRides));
    auto loadedPhotos = model_.photos();
    std::erase_if(loadedPhotos, [&](const auto& photo) { return aside.contains(photo->id()); });
    model_.setPhotos(std::move(loadedPhotos));
    timelines.repairClipSelection();
    // A selected ride that went aside gives way to the first ride left, or to no selection when
    // none is left. A selected photo is simply deselected.
    if (model_.selectedRideID() && aside.contains(*model_.selectedRideID()))
        model_.setSelectedRideID(model_.rides().empty() ? OptionalId() : OptionalId(model_.rides().front()->id()));
    if (model_.selectedPhotoID() && aside.contains(*model_.selectedPhotoID())) model_.setSelectedPhotoID(std::nullopt);
    // The kept ids are added to, not replaced, so what was kept before this call stays kept.
    // Without its id here an entry would not count as kept in takeKept.
    auto kept = model_.leftOutIDs();
    kept.insert(aside.begin(), aside.end());
    model_.setLeftOutIDs(std::move(kept));
    return others;
}

// Joins the lines with a newline between them and none at the end. It also notes the files in
// told_, by bare name without the folder, so asking for the text has a lasting effect.
std::string ProjectSession::otherText(const std::vector<FileFailures::Other>& others) {
    FileFailures failures;
    failures.others = others;
    std::string text;
    for (const auto& line : failures.otherLines(MediaLibrary::of(model_).mediaFiles()))
        text += (text.empty() ? "" : "\n") + line;
    for (const auto& other : others) told_.insert(other.file.filename().string());
    return text;
}

namespace {

/// Whether every one of `files` is there to be read: a file missing tells nothing of what the entry was written for.
bool allThere(const std::vector<std::filesystem::path>& files) {
    std::error_code error;
    // An empty list is refused first, because all_of would say yes to it. This is also why a ride
    // found by judgeKept has at least one file, which landKept needs for front().
    return !files.empty() && std::all_of(files.begin(), files.end(), [&](const auto& file) {
        return std::filesystem::is_regular_file(file, error);
    });
}

/// Whether `load` gives what `entry` was not written for; a file that cannot be read tells nothing.
template <typename Entry, typename Load>
bool foundAnother(const Entry& entry, Load load) {
    // Cancellation passes through, since a stopped load has judged nothing and must end the whole
    // pass. Other failures count as no finding, so the entry stays as it was.
    try {
        const auto loaded = load();
        return keptFrom(identityOf(entry, *loaded));
    } catch (const base::CancellationError&) {
        throw;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Takes what judging needs out of the session: takeKept copies, judgeKept reads just the batch and
// the disk, and landKept brings the findings back. Entries already found to have another file are
// left out, so they are not loaded again.
ProjectSession::KeptBatch ProjectSession::takeKept() const {
    const auto unjudged = [](std::vector<std::size_t> indexes, const std::set<std::size_t>& found) {
        std::erase_if(indexes, [&](std::size_t index) { return found.contains(index); });
        return indexes;
    };
    const auto& kept = model_.leftOutIDs();
    const auto& others = leftOut_.others();
    KeptBatch batch;
    batch.document = std::make_shared<const ProjectDocument>(leftOut_.opened());
    batch.rides = unjudged(leftOut_.keptRides(kept), others.rides);
    batch.photos = unjudged(leftOut_.keptPhotos(kept), others.photos);
    batch.activities = unjudged(leftOut_.keptActivities(kept), others.activities);
    // These two numbers tell landKept whether the indexes in the batch still mean the same
    // entries.
    batch.generation = model_.projectGeneration();
    batch.asideCount = asideCount_;
    return batch;
}

// Loads the files of each entry in the batch and gathers the indexes of those that hold something
// else. Stop is asked for before each entry and also inside the ride and activity loads, which may
// run long.
LeftOutMedia::Others ProjectSession::judgeKept(const KeptBatch& batch, std::stop_token stop) {
    LeftOutMedia::Others found;
    const auto& document = *batch.document;
    for (const auto index : batch.rides) {
        base::throwIfStopped(stop);
        const auto& entry = document.rides[index];
        const auto urls = entry.urls();
        if (allThere(urls) &&
            foundAnother(entry, [&] { return Ride::load(urls, std::nullopt, 0, std::nullopt, stop); }))
            found.rides.insert(index);
    }
    for (const auto index : batch.photos) {
        base::throwIfStopped(stop);
        const auto& entry = document.photos[index];
        if (allThere({entry.url()}) && foundAnother(entry, [&] { return Photo::load(entry.url()); }))
            found.photos.insert(index);
    }
    for (const auto index : batch.activities) {
        base::throwIfStopped(stop);
        const auto& entry = document.activities[index];
        if (allThere({entry.url()}) && foundAnother(entry, [&] {
                return std::make_shared<const Activity>(ActivityFile::load(entry.url(), stop));
            }))
            found.activities.insert(index);
    }
    return found;
}

// Gives all chapter files of a found ride, while landKept names a ride by its first file alone.
std::vector<ProjectSession::Path> ProjectSession::filesOf(const KeptBatch& batch, const LeftOutMedia::Others& found) {
    std::vector<Path> files;
    for (const auto index : found.rides)
        for (auto& url : batch.document->rides[index].urls()) files.push_back(std::move(url));
    for (const auto index : found.photos) files.push_back(batch.document->photos[index].url());
    for (const auto index : found.activities) files.push_back(batch.document->activities[index].url());
    return files;
}

// Returns nothing and changes nothing when the batch is out of date. If keepAside ran once after
// takeKept, asideCount_ is one higher than the batch's, and index 3 of the batch may now be
// another entry.
std::vector<FileFailures::Other> ProjectSession::landKept(const KeptBatch& batch, const LeftOutMedia::Others& found) {
    using Kind = FileFailures::Other::Kind;
    // Setting an item aside renumbers what is kept: what was judged stands at other places now.
    if (batch.generation != model_.projectGeneration() || batch.asideCount != asideCount_) return {};
    std::vector<FileFailures::Other> told;
    const auto& document = *batch.document;
    for (const auto index : found.rides) told.push_back({document.rides[index].urls().front(), Kind::ride});
    for (const auto index : found.photos) told.push_back({document.photos[index].url(), Kind::photo});
    for (const auto index : found.activities) told.push_back({document.activities[index].url(), Kind::activity});
    leftOut_ = leftOut_.withOthers(found);
    return told;
}

}  // namespace quarrow::app
