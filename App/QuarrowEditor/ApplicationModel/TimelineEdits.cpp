// The small edits of the working timeline and the model's selections.

#include "ApplicationModel/AppModel.h"

#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Render/MontageTiming.h"

#include <algorithm>

namespace quarrow::app {

namespace {

TimelineClip clipOf(const RideItem& ride) {
    TimelineClip clip;
    clip.sourceID = ride.id();
    clip.start = ride.clipStart();
    clip.end = ride.clipEnd();
    clip.framings = ride.framings();
    clip.slowZoom = true;
    return clip;
}

TimelineClip clipOf(const PhotoItem& photo) {
    TimelineClip clip;
    clip.sourceID = photo.id();
    clip.start = 0;
    clip.end = photo.duration();
    clip.framings = photo.framings();
    clip.slowZoom = photo.slowZoom();
    return clip;
}

}  // namespace

int AppModel::customTransitionCount() const {
    if (timeline_.empty()) return 0;
    return static_cast<int>(std::count_if(timeline_.begin() + 1, timeline_.end(),
                                          [](const TimelineClip& clip) { return clip.transition.has_value(); }));
}

void AppModel::addToTimeline(const std::shared_ptr<RideItem>& ride, bool afterSelected) {
    add(clipOf(*ride), afterSelected);
}

void AppModel::addToTimeline(const std::shared_ptr<PhotoItem>& photo) { add(clipOf(*photo), false); }

void AppModel::addToTimeline(const std::shared_ptr<RideItem>& ride, Id timelineID) {
    if (timelineID == activeTimelineID_) return addToTimeline(ride, false);
    append(clipOf(*ride), timelineID);
}

void AppModel::addToTimeline(const std::shared_ptr<PhotoItem>& photo, Id timelineID) {
    if (timelineID == activeTimelineID_) return addToTimeline(photo);
    append(clipOf(*photo), timelineID);
}

void AppModel::add(TimelineClip clip, bool afterSelected) {
    auto clips = timeline_;
    auto index = clips.size();
    if (afterSelected && selectedClipID_) {
        const auto selected =
            std::find_if(clips.begin(), clips.end(), [&](const TimelineClip& c) { return c.id == *selectedClipID_; });
        if (selected != clips.end()) index = static_cast<std::size_t>(selected - clips.begin()) + 1;
    }
    const auto id = clip.id;
    clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(index), std::move(clip));
    setTimeline(std::move(clips));
    setSelectedClipID(id);
    const double length = MontageTiming(timelineDurations(), workingTransitions()).duration;
    showToast("Added clip " + std::to_string(index + 1) + " · timeline " + TimeFormat::clock(length, false));
}

void AppModel::append(TimelineClip clip, const Id& timelineID) {
    auto list = timelines_;
    const auto entry =
        std::find_if(list.begin(), list.end(), [&](const ProjectTimeline& t) { return t.id == timelineID; });
    if (entry == list.end()) return;
    entry->selectedClipID = clip.id;
    entry->clips.push_back(std::move(clip));
    const auto transitions = entry->transitions();
    const double length =
        MontageTiming(durations(entry->clips, transitions, entry->music, entry->musicSettings), transitions).duration;
    const std::string toast = "Added clip " + std::to_string(entry->clips.size()) + " to " + entry->name + " · " +
                              TimeFormat::clock(length, false);
    setTimelines(std::move(list));
    showToast(toast);
}

std::string AppModel::addToTimelineTitle() const {
    if (timelines_.size() < 2) return "Add to Timeline";
    const auto active = std::find_if(timelines_.begin(), timelines_.end(),
                                     [&](const ProjectTimeline& t) { return t.id == activeTimelineID_; });
    return "Add to " + (active != timelines_.end() ? active->name : std::string("Timeline"));
}

void AppModel::moveClip(Id id, OptionalId before) {
    auto clips = timeline_;
    const auto moving = std::find_if(clips.begin(), clips.end(), [&](const TimelineClip& c) { return c.id == id; });
    if (moving == clips.end()) return;
    TimelineClip clip = std::move(*moving);
    clips.erase(moving);
    const auto target =
        before ? std::find_if(clips.begin(), clips.end(), [&](const TimelineClip& c) { return c.id == *before; })
               : clips.end();
    clips.insert(target, std::move(clip));
    setTimeline(std::move(clips));
}

void AppModel::moveClip(Id id, int by) {
    const auto found =
        std::find_if(timeline_.begin(), timeline_.end(), [&](const TimelineClip& c) { return c.id == id; });
    if (found == timeline_.end()) return;
    const auto i = static_cast<long long>(found - timeline_.begin());
    auto target = std::min(i + by, static_cast<long long>(timeline_.size()) - 1);
    if (target < 0) {
        if (i == 0) return;
        target = 0;
    }
    if (target == i) return;
    auto clips = timeline_;
    std::swap(clips[static_cast<std::size_t>(i)], clips[static_cast<std::size_t>(target)]);
    setTimeline(std::move(clips));
}

void AppModel::setTransition(std::optional<ClipTransition> transition, std::size_t index) {
    if (index >= timeline_.size()) return;
    auto clips = timeline_;
    clips[index].transition = transition;
    setTimeline(std::move(clips));
}

void AppModel::resetTransitions() {
    auto clips = timeline_;
    for (auto& clip : clips) clip.transition.reset();
    setTimeline(std::move(clips));
}

std::vector<TimelineUse> AppModel::timelineUses(const RideItem& ride) const {
    std::vector<TimelineUse> uses;
    for (std::size_t i = 0; i < timeline_.size(); ++i) {
        const auto& clip = timeline_[i];
        if (clip.sourceID != ride.id()) continue;
        uses.push_back({clip.id, static_cast<int>(i + 1), {clip.start, std::max(clip.start, clip.end)}});
    }
    return uses;
}

void AppModel::showInTimeline(Id clipID) {
    setSelectedClipID(clipID);
    setMode(WorkspaceMode::timeline);
}

void AppModel::editAdjustments(Id itemID) {
    setListSelection(itemID);
    setEditorInspectorTab(EditorInspectorTab::adjust);
    setAdjustScope(AdjustScope::clip);
    setMode(WorkspaceMode::edit);
}

AppModel::OptionalId AppModel::listSelection() const { return selectedPhotoID_ ? selectedPhotoID_ : selectedRideID_; }

void AppModel::setListSelection(OptionalId id) {
    if (photo(id)) {
        setSelectedPhotoID(id);
        return;
    }
    setSelectedPhotoID(std::nullopt);
    setSelectedRideID(id);
}

std::shared_ptr<RideItem> AppModel::selectedRide() const { return item(selectedRideID_); }

void AppModel::updateText(Id textID, const std::function<void(TextOverlay&)>& change) {
    const auto updateIn = [&](auto& items) {
        for (const auto& item : items) {
            auto texts = item->texts();
            const auto text =
                std::find_if(texts.begin(), texts.end(), [&](const TextOverlay& t) { return t.id == textID; });
            if (text == texts.end()) continue;
            change(*text);
            item->setTexts(std::move(texts));
            return true;
        }
        return false;
    };
    if (!updateIn(rides_)) updateIn(photos_);
}

std::optional<std::string> AppModel::projectName() const {
    if (!projectURL_) return std::nullopt;
    return projectURL_->stem().string();
}

}  // namespace quarrow::app
