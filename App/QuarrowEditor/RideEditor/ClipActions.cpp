/*
 * Works out what the ride editor can do with the current In–Out clip and packs it as texts,
 * numbers and callbacks for the clip menu. `clipActions` gathers the results of the smaller
 * functions, which read the model afresh on each call and keep no state. One closeness test,
 * `sameClip`, decides both whether the clip is already on the working timeline and which other
 * timelines are left out.
 */
#include "RideEditor/ClipActions.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app::clips {

namespace {

bool sameClip(double start, double end, ClosedRange clip) {
    return std::abs(start - clip.lower) < kSameClip && std::abs(end - clip.upper) < kSameClip;
}

}  // namespace

std::optional<TimelineUse> matchingUse(const std::vector<TimelineUse>& uses, ClosedRange clip) {
    for (const auto& use : uses)
        if (sameClip(use.range.lower, use.range.upper, clip)) return use;
    return std::nullopt;
}

std::optional<TimelineUse> matchingUse(const AppModel& model, const RideItem& item) {
    // The stored In and Out, not `clip()`: a clip shorter than half a second must still match its use.
    return matchingUse(TimelineSet::of(model).timelineUses(item), {item.clipStart(), item.clipEnd()});
}

std::string addClipTitle(const AppModel& model) {
    const auto& timelines = model.timelines();
    if (timelines.size() < 2) return "Add Clip to Timeline";
    const auto active = std::find_if(timelines.begin(), timelines.end(),
                                     [&](const ProjectTimeline& t) { return t.id == model.activeTimelineID(); });
    return "Add Clip to " + (active != timelines.end() ? active->name : std::string("Timeline"));
}

std::optional<int> selectedNumber(const AppModel& model) {
    const auto& selected = model.selectedClipID();
    if (!selected) return std::nullopt;
    const auto& clips = model.timeline();
    const auto found =
        std::find_if(clips.begin(), clips.end(), [&](const TimelineClip& c) { return c.id == *selected; });
    // A selected id that is not on the working timeline gives none, as having no selection does.
    if (found == clips.end()) return std::nullopt;
    return static_cast<int>(found - clips.begin()) + 1;
}

std::vector<OtherTimeline> otherTimelines(const AppModel& model, const RideItem& item) {
    const ClosedRange clip{item.clipStart(), item.clipEnd()};
    const auto holds = [&](const std::vector<TimelineClip>& clips) {
        return std::any_of(clips.begin(), clips.end(), [&](const TimelineClip& c) {
            // The source is compared too, since clips of different rides can have the same times.
            return c.sourceID == item.id() && sameClip(c.start, c.end, clip);
        });
    };
    std::vector<OtherTimeline> others;
    for (const auto& timeline : model.timelines())
        if (timeline.id != model.activeTimelineID() && !holds(timeline.clips))
            others.push_back({timeline.id, timeline.name});
    return others;
}

// The numbers and titles are a snapshot, so the actions have to be built again after the model
// changes. The callbacks share ownership of the item but hold the model by plain pointer: it must
// outlive them. `showOnTimeline` and `addAfterSelected` stay unset when there is no matching use
// or no selected clip.
TrimClipActions clipActions(AppModel& model, const std::shared_ptr<RideItem>& item, std::function<void()> play) {
    TrimClipActions actions;
    AppModel* m = &model;
    if (const auto use = matchingUse(model, *item)) {
        actions.onTimeline = use->number;
        actions.showOnTimeline = [m, id = use->id] { TimelineSet::of(*m).showInTimeline(id); };
    }
    actions.addTitle = addClipTitle(model);
    actions.add = [m, item] { TimelineSet::of(*m).addToTimeline(item, false); };
    actions.selectedNumber = selectedNumber(model);
    if (actions.selectedNumber) actions.addAfterSelected = [m, item] { TimelineSet::of(*m).addToTimeline(item, true); };
    for (const auto& other : otherTimelines(model, *item)) {
        actions.others.emplace_back(other.name,
                                    [m, item, id = other.id] { TimelineSet::of(*m).addToTimeline(item, id); });
    }
    actions.play = std::move(play);
    return actions;
}

// Each test is one-sided, so ends beyond the ride count as well. With a duration of 100, 0.005 to
// 99.995 is the whole ride; 0.02 to 100 is not.
bool isWholeRide(double clipStart, double clipEnd, double duration) {
    return clipStart <= 0.01 && clipEnd >= duration - 0.01;
}

std::string addHelp(const std::optional<TimelineUse>& use) {
    if (!use) {
        return "Add the In–Out clip to the end of the timeline (A). Shift+A adds it after the selected timeline clip.";
    }
    return "Already on the timeline as clip " + std::to_string(use->number) + ". Adds it again (A).";
}

void selectText(AppModel& model, const base::Uuid& textID) {
    model.setSelectedTextID(textID);
    // Sets the tab only when another one is showing, which spares the model a needless change.
    if (model.editorInspectorTab() != EditorInspectorTab::text) model.setEditorInspectorTab(EditorInspectorTab::text);
}

}  // namespace quarrow::app::clips
