// Copying and deleting clips of the working timeline, and taking rides and photos out of the project.

#include "ApplicationModel/AppModel.h"

#include "Platform/Foundation/Json.h"

#include <algorithm>

namespace quarrow::app {

namespace {

/// The same effects, each under a new id, so that no effect is shared between two clips.
ClipEffects withNewIDs(const ClipEffects& effects) {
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

void AppModel::duplicateClip(Id clipID) {
    auto clips = timeline_;
    const auto found = std::find_if(clips.begin(), clips.end(), [&](const TimelineClip& c) { return c.id == clipID; });
    if (found == clips.end()) return;
    TimelineClip copy = *found;
    copy.id = base::Uuid::random();
    copy.effects = withNewIDs(copy.effects);
    const auto id = copy.id;
    clips.insert(found + 1, std::move(copy));
    setTimeline(std::move(clips));
    setSelectedClipID(id);
}

void AppModel::deleteClip(Id clipID) {
    auto clips = timeline_;
    std::erase_if(clips, [&](const TimelineClip& c) { return c.id == clipID; });
    setTimeline(std::move(clips));
    if (selectedClipID_ == clipID) {
        setSelectedClipID(timeline_.empty() ? std::nullopt : std::optional(timeline_.back().id));
    }
}

void AppModel::removeFromTimelines(Id sourceID) {
    auto clips = timeline_;
    std::erase_if(clips, [&](const TimelineClip& c) { return c.sourceID == sourceID; });
    setTimeline(std::move(clips));
    auto list = timelines_;
    for (auto& timeline : list) {
        if (timeline.id == activeTimelineID_) continue;
        std::erase_if(timeline.clips, [&](const TimelineClip& c) { return c.sourceID == sourceID; });
        timeline.texts.erase(sourceID);
    }
    setTimelines(std::move(list));
}

void AppModel::repairClipSelection() {
    if (!selectedClipID_) return;
    const bool kept = std::any_of(timeline_.begin(), timeline_.end(),
                                  [&](const TimelineClip& c) { return c.id == *selectedClipID_; });
    if (kept) return;
    setSelectedClipID(timeline_.empty() ? std::nullopt : std::optional(timeline_.back().id));
}

void AppModel::remove(const std::shared_ptr<RideItem>& ride) {
    const Id id = ride->id();
    removeFromTimelines(id);
    auto rides = rides_;
    std::erase_if(rides, [&](const auto& r) { return r->id() == id; });
    setRides(std::move(rides));
    repairClipSelection();
    if (selectedRideID_ == id) {
        setSelectedRideID(rides_.empty() ? std::nullopt : std::optional(rides_.front()->id()));
    }
    if (compareAID_ == id) setCompareAID(std::nullopt);
    if (compareBID_ == id) setCompareBID(std::nullopt);
}

void AppModel::remove(const std::shared_ptr<PhotoItem>& photo) {
    const Id id = photo->id();
    removeFromTimelines(id);
    auto photos = photos_;
    std::erase_if(photos, [&](const auto& p) { return p->id() == id; });
    setPhotos(std::move(photos));
    if (selectedPhotoID_ == id) setSelectedPhotoID(std::nullopt);
    repairClipSelection();
}

}  // namespace quarrow::app
