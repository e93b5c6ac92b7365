// Copying and deleting clips of the working timeline, and taking rides and photos out of the project.

#include "ApplicationModel/TimelineSet.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/UndoTracker.h"
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/MessageText.h"

#include <algorithm>

namespace quarrow::app {

namespace {

/// The same effects, each under a new id, so that no effect is shared between two clips.
ClipEffects withNewIDs(const ClipEffects& effects) {
    // The ids are renewed by way of the stored form: every list of effects found there loses its
    // ids, whatever its kind, so a new kind needs no change here as long as it is stored as an
    // array of objects.
    base::Json stored = effects.toJson();
    for (auto& [kind, list] : stored.items()) {
        if (!list.is_array()) continue;
        for (auto& effect : list) {
            if (effect.is_object()) effect.erase("id");  // a missing id reads as a new one
        }
    }
    return ClipEffects::fromJson(stored);
}

}  // namespace

// Puts the copy right behind its original and selects it. An id that is not in the working
// timeline changes nothing.
void TimelineSet::duplicateClip(Id clipID) {
    auto clips = model_.timeline();
    const auto found = std::find_if(clips.begin(), clips.end(), [&](const TimelineClip& c) { return c.id == clipID; });
    if (found == clips.end()) return;
    TimelineClip copy = *found;
    copy.id = base::Uuid::random();
    copy.effects = withNewIDs(copy.effects);
    // Kept apart because `copy` is moved into the list before the selection is set.
    const auto id = copy.id;
    clips.insert(found + 1, std::move(copy));
    model_.setTimeline(std::move(clips));
    model_.setSelectedClipID(id);
}

// Deletes from the working timeline only. If the deleted clip was selected, the selection goes to
// the last clip left, or to none when the timeline is now empty; any other selection stays.
void TimelineSet::deleteClip(Id clipID) {
    auto clips = model_.timeline();
    std::erase_if(clips, [&](const TimelineClip& c) { return c.id == clipID; });
    model_.setTimeline(std::move(clips));
    if (model_.selectedClipID() == clipID) {
        model_.setSelectedClipID(model_.timeline().empty() ? std::nullopt : std::optional(model_.timeline().back().id));
    }
}

// Counts the clips cut from one ride or photo over every timeline. Two in the working timeline and
// one in a parked one give 3.
std::size_t TimelineSet::clipsOf(Id sourceID) const {
    const auto of = [&](const std::vector<TimelineClip>& clips) {
        return static_cast<std::size_t>(
            std::count_if(clips.begin(), clips.end(), [&](const TimelineClip& c) { return c.sourceID == sourceID; }));
    };
    std::size_t count = of(model_.timeline());
    // The active timeline's entry in the list is skipped, since its clips live in the working
    // fields and were counted above.
    for (const auto& timeline : model_.timelines())
        if (timeline.id != model_.activeTimelineID()) count += of(timeline.clips);
    return count;
}

// Takes the clips of a ride or photo out of the working timeline and the parked ones, and its
// titles out of the parked ones. The selection is not touched, so callers run
// `repairClipSelection` afterwards.
void TimelineSet::removeFromTimelines(Id sourceID) {
    auto clips = model_.timeline();
    std::erase_if(clips, [&](const TimelineClip& c) { return c.sourceID == sourceID; });
    model_.setTimeline(std::move(clips));
    auto list = model_.timelines();
    for (auto& timeline : list) {
        if (timeline.id == model_.activeTimelineID()) continue;
        std::erase_if(timeline.clips, [&](const TimelineClip& c) { return c.sourceID == sourceID; });
        timeline.texts.erase(sourceID);
    }
    model_.setTimelines(std::move(list));
}

// Moves a selection whose clip is gone to the last clip, or clears it when no clips are left. A
// selection that still names a clip is kept.
void TimelineSet::repairClipSelection() {
    if (!model_.selectedClipID()) return;
    const bool kept = std::any_of(model_.timeline().begin(), model_.timeline().end(),
                                  [&](const TimelineClip& c) { return c.id == *model_.selectedClipID(); });
    if (kept) return;
    model_.setSelectedClipID(model_.timeline().empty() ? std::nullopt : std::optional(model_.timeline().back().id));
}

void TimelineSet::remove(const std::shared_ptr<RideItem>& ride) {
    // `ride` may be the model's own entry, which the edit below lets go.
    const Id id = ride->id();
    // The text has to be made first: once the clips are removed, `clipsOf` would count 0.
    const std::string removed = removedText(ride->ride()->name(), clipsOf(id));
    removeFromTimelines(id);
    auto rides = model_.rides();
    std::erase_if(rides, [&](const auto& r) { return r->id() == id; });
    model_.setRides(std::move(rides));
    repairClipSelection();
    if (model_.selectedRideID() == id) {
        // The first ride left takes over the selection.
        model_.setSelectedRideID(model_.rides().empty() ? std::nullopt : std::optional(model_.rides().front()->id()));
    }
    if (model_.compareAID() == id) model_.setCompareAID(std::nullopt);
    if (model_.compareBID() == id) model_.setCompareBID(std::nullopt);
    // Everything of it goes at one click, from timelines that may not be in view: what went is said, with Undo.
    UndoTracker::of(model_).offerUndo(removed);
}

// Runs in the same order as the removal of a ride, with the count taken first. A selected photo
// leaves no photo selected instead of passing the selection to another.
void TimelineSet::remove(const std::shared_ptr<PhotoItem>& photo) {
    const Id id = photo->id();
    const std::string removed = removedText(photo->photo()->name(), clipsOf(id));
    removeFromTimelines(id);
    auto photos = model_.photos();
    std::erase_if(photos, [&](const auto& p) { return p->id() == id; });
    model_.setPhotos(std::move(photos));
    if (model_.selectedPhotoID() == id) model_.setSelectedPhotoID(std::nullopt);
    repairClipSelection();
    UndoTracker::of(model_).offerUndo(removed);
}

// The clips are mentioned only when some went too; with 0 the text ends after the quoted name.
std::string removedText(std::string_view name, std::size_t clips) {
    std::string text = "Removed \u201c" + isolatedName(name) + "\u201d";
    if (clips > 0) text += " and " + countText(static_cast<long long>(clips), "clip");
    return text;
}

}  // namespace quarrow::app
