/*
 * Works out which videos a new post can show, and the name, platform and notes that go with the
 * one picked. choices() builds the list, initialChoice() picks the entry to start on, and fill()
 * puts a default name and one platform into the sheet's state. Apart from fill(), which changes
 * the SheetState it is given, the functions just return values worked out from their arguments.
 */
#include "PublishWorkspace/NewPostSheetRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/TimelineSummary.h"
#include "Platform/Foundation/UnicodeText.h"
#include "PublishWorkspace/PostBinding.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Project/Ride.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app::newPostSheet {

namespace {

using Kind = PublishPost::Source::Kind;

// A timeline matches by its id, or by kind alone when `anyTimeline` is set. A clip or comparison
// must equal the requested source, and `anyTimeline` makes no difference to it.
bool matches(const Choice& choice, const NewPostRequest& request, const base::Uuid& timeline, bool anyTimeline) {
    if (choice.source.kind != request.source.kind) return false;
    switch (choice.source.kind) {
    case Kind::timeline:
        return anyTimeline || choice.timelineID == timeline;
    case Kind::clip:
    case Kind::compare:
        return choice.source == request.source;
    }
    return false;
}

std::string presetNames(const std::vector<ExportPreset>& presets) {
    std::string joined;
    for (const auto& preset : presets) {
        if (!joined.empty()) joined += " · ";
        joined += preset.name;
    }
    return joined;
}

// The cast comes before the division to keep the fraction: 1080 by 1920 gives 0.5625, where whole
// numbers would give 0. The height must not be zero.
double ratio(const ExportPreset& preset) { return static_cast<double>(preset.width) / preset.height; }

}  // namespace

base::Uuid requestTimeline(const AppModel& model, const NewPostRequest& request) {
    return request.timelineID.value_or(model.activeTimelineID());
}

std::vector<Choice> choices(const AppModel& model, const NewPostRequest& request) {
    const base::Uuid timeline = requestTimeline(model, request);
    const auto& timelines = TimelineSet::of(model);
    std::vector<Choice> list;
    for (const auto& entry : model.timelines()) {
        if (timelines.summary(entry.id).clips > 0) list.push_back({PublishPost::Source::timeline(), entry.id});
    }
    if (const auto ride = model.item(model.selectedRideID())) {
        // A selected ride that yields no clip source adds no entry. Clips carry the request's
        // timeline, as they have none of their own.
        if (auto source = clipSourceOf(*ride)) list.push_back({std::move(*source), timeline});
    }
    if (request.source.kind == Kind::clip) {
        // Comparing the source alone is enough, since the clip entries all carry the same
        // timeline. It keeps the selected ride from appearing twice when the request is for that
        // same clip.
        const bool listed =
            std::any_of(list.begin(), list.end(), [&](const Choice& c) { return c.source == request.source; });
        if (!listed) list.push_back({request.source, timeline});
    }
    if (model.item(model.compareAID()) && model.item(model.compareBID())) {
        list.push_back({PublishPost::Source::compare(), timeline});
    }
    // Keeps the list from being empty, which initialChoice() relies on when it calls front().
    if (list.empty()) list.push_back({request.source, timeline});
    return list;
}

Choice initialChoice(const std::vector<Choice>& choices, const NewPostRequest& request, const base::Uuid& timeline) {
    // The first pass wants the exact timeline, the second takes any. If timeline B is requested
    // but has no clips, and the list holds A, C and a clip, the first pass finds nothing and the
    // second returns A.
    for (const bool anyTimeline : {false, true}) {
        const auto found = std::find_if(choices.begin(), choices.end(),
                                        [&](const Choice& c) { return matches(c, request, timeline, anyTimeline); });
        if (found != choices.end()) return *found;
    }
    return choices.front();
}

std::string timelineName(const AppModel& model, const base::Uuid& timelineID) {
    for (const auto& timeline : model.timelines()) {
        if (timeline.id == timelineID) return timeline.name;
    }
    return "Timeline";
}

std::string defaultName(const AppModel& model, const Choice& choice) {
    const auto& url = model.projectURL();
    // stem() drops the folder and the last extension. For a project "Alps", one timeline gives
    // "Alps", and with several the timeline "Day 1" gives "Alps – Day 1". Without a project file
    // the names are "Timeline" and "Day 1".
    const std::optional<std::string> project = url ? std::optional(url->stem().string()) : std::nullopt;
    switch (choice.source.kind) {
    case Kind::timeline:
        if (model.timelines().size() < 2) return project.value_or("Timeline");
        if (!project) return timelineName(model, choice.timelineID);
        return *project + " \u2013 " + timelineName(model, choice.timelineID);
    case Kind::clip:
        if (const auto ride = rideOfClip(model, choice.source.path)) return ride->ride()->name();
        return "Clip";
    case Kind::compare:
        return model.nameA() + " vs " + model.nameB();
    }
    return {};
}

ExportPreset choicePreset(const AppModel& model, const Choice& choice) {
    const auto timeline = TimelineSet::of(model).timelineState(choice.timelineID);
    const std::string& id = timeline ? timeline->presetID : model.presetID();
    return ExportPreset::named(id).value_or(ExportPreset::defaultPreset());
}

PublishPlatform platformForShape(const ExportPreset& preset) {
    if (preset.width < preset.height) return PublishPlatform::youtubeShorts;
    if (preset.width == preset.height) return PublishPlatform::instagram;
    return PublishPlatform::youtube;
}

std::string formatNote(PublishPlatform platform, const std::optional<ExportPreset>& timelinePreset) {
    const auto list = presets(platform);
    // A platform without presets takes no video, so the note speaks of text only.
    if (list.empty()) return "Text for the activity";
    if (!timelinePreset) return presetNames(list);
    const ExportPreset& shape = *timelinePreset;
    // The same preset is looked for through the whole list first, so that an earlier one of merely
    // similar shape cannot win over it.
    for (const auto& preset : list) {
        if (preset.id == shape.id) return preset.name;
    }
    for (const auto& preset : list) {
        // The tolerance lets sizes of nearly equal shape match: 1920 by 1080 is 1.7778 and 1366 by
        // 768 is 1.7786. A square at 1.0 and a 1080 by 1350 frame at 0.8 stay apart.
        if (std::abs(ratio(preset) - ratio(shape)) < 0.01) return preset.name;
    }
    return list.front().name + " · the timeline is " + aspectName(shape) + ", so its clips are cropped";
}

std::optional<std::string> goesUnderNote(const AppModel& model, const std::optional<Choice>& choice) {
    if (!choice || choice->source.kind == Kind::timeline || model.timelines().size() < 2) return std::nullopt;
    return "Goes under " + timelineName(model, choice->timelineID) + ", with its widgets and texts.";
}

std::string makeTitle(std::size_t platforms) {
    // Zero platforms also read "Make Post", not "Make 0 Posts".
    if (platforms < 2) return "Make Post";
    return "Make " + countText(platforms, "Post");
}

std::string postName(const std::string& typed, const std::string& fallback) {
    const auto name = base::trimmed(typed, base::Blanks::unicodeSpaces);
    return name.empty() ? fallback : std::string(name);
}

void fill(const AppModel& model, SheetState& state) {
    if (!state.choice) return;
    // Equal names mean the user has not changed what the sheet filled in. Both start empty, so the
    // first call fills them; later "Alps" may become "Alps – Day 1", while a typed "Sunday ride"
    // stays.
    if (state.name == state.autoName) {
        state.name = defaultName(model, *state.choice);
        state.autoName = state.name;
    }
    // Replaces the whole set, so platforms ticked for the previous choice are dropped.
    state.platforms = {platformForShape(choicePreset(model, *state.choice))};
}

}  // namespace quarrow::app::newPostSheet
