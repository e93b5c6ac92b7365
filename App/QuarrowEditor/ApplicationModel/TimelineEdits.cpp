// The small edits of the working timeline.

#include "ApplicationModel/TimelineSet.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Render/MontageTiming.h"

#include <algorithm>

namespace quarrow::app {

namespace {

// The clip takes the ride's current range and framings, so trimming the ride later leaves this
// copy as it is.
TimelineClip clipOf(const RideItem& ride) {
    TimelineClip clip;
    clip.sourceID = ride.id();
    clip.start = ride.clipStart();
    clip.end = ride.clipEnd();
    clip.framings = ride.framings();
    clip.slowZoom = true;
    return clip;
}

// A photo has no range of its own, so the clip runs from 0 to the photo's duration, and its length
// is simply `end`.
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

// The first clip is left out, so with transitions set on the first and third of three clips the
// count is 1. The check for an empty timeline has to come first, as stepping one past `begin()` is
// not valid there.
int TimelineSet::customTransitionCount() const {
    if (model_.timeline().empty()) return 0;
    return static_cast<int>(std::count_if(model_.timeline().begin() + 1, model_.timeline().end(),
                                          [](const TimelineClip& clip) { return clip.transition.has_value(); }));
}

void TimelineSet::addToTimeline(const std::shared_ptr<RideItem>& ride, bool afterSelected) {
    add(clipOf(*ride), afterSelected);
}

void TimelineSet::addToTimeline(const std::shared_ptr<PhotoItem>& photo) { add(clipOf(*photo), false); }

// The active timeline is edited through the model's working clips, which `add` changes; any other
// is edited inside the model's list of timelines, which `append` changes. Sending the active one
// through `append` would leave the working clips without the new clip.
void TimelineSet::addToTimeline(const std::shared_ptr<RideItem>& ride, Id timelineID) {
    if (timelineID == model_.activeTimelineID()) return addToTimeline(ride, false);
    append(clipOf(*ride), timelineID);
}

void TimelineSet::addToTimeline(const std::shared_ptr<PhotoItem>& photo, Id timelineID) {
    if (timelineID == model_.activeTimelineID()) return addToTimeline(photo);
    append(clipOf(*photo), timelineID);
}

// Inserts into a copy of the working clips and hands the whole copy back. The place is the end
// unless `afterSelected` is set and the selected clip is found: with the second of four selected,
// `index` becomes 2 and the message says "Added clip 3".
void TimelineSet::add(TimelineClip clip, bool afterSelected) {
    auto clips = model_.timeline();
    auto index = clips.size();
    if (afterSelected && model_.selectedClipID()) {
        const auto selected = std::find_if(clips.begin(), clips.end(),
                                           [&](const TimelineClip& c) { return c.id == *model_.selectedClipID(); });
        if (selected != clips.end()) index = static_cast<std::size_t>(selected - clips.begin()) + 1;
    }
    // Taken before the clip is moved into the list, since it is needed afterwards to select the
    // new clip.
    const auto id = clip.id;
    clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(index), std::move(clip));
    model_.setTimeline(std::move(clips));
    model_.setSelectedClipID(id);
    // Worked out after `setTimeline`, because `timelineDurations` and `workingTransitions` read
    // the model's clips and would otherwise leave the new one out of the total.
    const double length = MontageTiming(timelineDurations(), workingTransitions()).duration;
    model_.showToast("Added clip " + std::to_string(index + 1) + " · timeline " + TimeFormat::clock(length, false));
}

// Adds at the end of a timeline that is not the active one, working on a copy of the whole list.
// An id that is not in the list changes nothing and shows no message.
void TimelineSet::append(TimelineClip clip, const Id& timelineID) {
    auto list = model_.timelines();
    const auto entry =
        std::find_if(list.begin(), list.end(), [&](const ProjectTimeline& t) { return t.id == timelineID; });
    if (entry == list.end()) return;
    // The id is read before the next line moves the clip away.
    entry->selectedClipID = clip.id;
    entry->clips.push_back(std::move(clip));
    const auto transitions = entry->transitions();
    const double length =
        MontageTiming(durations(entry->clips, transitions, entry->music, entry->musicSettings), transitions).duration;
    // The text is built before `list` is moved into the model, as `entry` points into that list.
    const std::string toast = "Added clip " + std::to_string(entry->clips.size()) + " to " + entry->name + " · " +
                              TimeFormat::clock(length, false);
    model_.setTimelines(std::move(list));
    model_.showToast(toast);
}

std::string TimelineSet::addToTimelineTitle() const {
    if (model_.timelines().size() < 2) return "Add to Timeline";
    const auto active = std::find_if(model_.timelines().begin(), model_.timelines().end(),
                                     [&](const ProjectTimeline& t) { return t.id == model_.activeTimelineID(); });
    return "Add to " + (active != model_.timelines().end() ? active->name : std::string("Timeline"));
}

// Takes the clip out and puts it back in front of `before`, or at the end when `before` is empty
// or not found. With A, B, C, moving C before A gives C, A, B.
void TimelineSet::moveClip(Id id, OptionalId before) {
    auto clips = model_.timeline();
    const auto moving = std::find_if(clips.begin(), clips.end(), [&](const TimelineClip& c) { return c.id == id; });
    if (moving == clips.end()) return;
    TimelineClip clip = std::move(*moving);
    clips.erase(moving);
    // Looked up after the erase, which shifts the later clips and invalidates iterators from that
    // point on.
    const auto target =
        before ? std::find_if(clips.begin(), clips.end(), [&](const TimelineClip& c) { return c.id == *before; })
               : clips.end();
    clips.insert(target, std::move(clip));
    model_.setTimeline(std::move(clips));
}

// Trades places with the clip `by` positions away; clips between the two stay where they are. The
// target is held inside the timeline: in four clips, index 2 moved by 5 goes to 3, and index 1
// moved by -4 goes to 0.
void TimelineSet::moveClip(Id id, int by) {
    const auto found = std::find_if(model_.timeline().begin(), model_.timeline().end(),
                                    [&](const TimelineClip& c) { return c.id == id; });
    if (found == model_.timeline().end()) return;
    // Signed, so that a negative `by` can take the sum below zero, where an unsigned index would
    // wrap round to a huge value.
    const auto i = static_cast<long long>(found - model_.timeline().begin());
    auto target = std::min(i + by, static_cast<long long>(model_.timeline().size()) - 1);
    if (target < 0) {
        if (i == 0) return;
        target = 0;
    }
    // A move that ends where it began returns without calling `setTimeline`.
    if (target == i) return;
    auto clips = model_.timeline();
    std::swap(clips[static_cast<std::size_t>(i)], clips[static_cast<std::size_t>(target)]);
    model_.setTimeline(std::move(clips));
}

// An empty `transition` puts the clip back on the project's default, which `workingTransitions`
// fills in. An index past the end is ignored.
void TimelineSet::setTransition(std::optional<ClipTransition> transition, std::size_t index) {
    if (index >= model_.timeline().size()) return;
    auto clips = model_.timeline();
    clips[index].transition = transition;
    model_.setTimeline(std::move(clips));
}

void TimelineSet::resetTransitions() {
    auto clips = model_.timeline();
    for (auto& clip : clips) clip.transition.reset();
    model_.setTimeline(std::move(clips));
}

// Gives one entry for each clip cut from this ride, so a ride used twice appears twice. Positions
// count from 1, as in the messages of `add`, and a range whose end lies before its start is given
// as empty at its start.
std::vector<TimelineUse> TimelineSet::timelineUses(const RideItem& ride) const {
    std::vector<TimelineUse> uses;
    for (std::size_t i = 0; i < model_.timeline().size(); ++i) {
        const auto& clip = model_.timeline()[i];
        if (clip.sourceID != ride.id()) continue;
        uses.push_back({clip.id, static_cast<int>(i + 1), {clip.start, std::max(clip.start, clip.end)}});
    }
    return uses;
}

void TimelineSet::showInTimeline(Id clipID) {
    model_.setSelectedClipID(clipID);
    model_.setMode(WorkspaceMode::timeline);
}

void TimelineSet::editAdjustments(Id itemID) {
    model_.setListSelection(itemID);
    model_.setEditorInspectorTab(EditorInspectorTab::adjust);
    model_.setAdjustScope(AdjustScope::clip);
    model_.setMode(WorkspaceMode::edit);
}

// Finds the item that holds the text, applies `change` to a copy of its texts and gives the copy
// back through `setTexts`. The search stops at the first match, so `change` runs at most once, and
// not at all for an unknown id.
void TimelineSet::updateText(Id textID, const std::function<void(TextOverlay&)>& change) {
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
    // Photos are searched when no ride held the text.
    if (!updateIn(model_.rides())) updateIn(model_.photos());
}

}  // namespace quarrow::app
