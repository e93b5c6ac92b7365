/*
 * Turns the model's timelines into the texts, symbols, dots, prompts and menus that show them. The
 * text builders read the model afresh on each call and keep nothing, so a caller asks again after
 * a change. Menu entries carry actions that run later, holding a pointer to the model and a
 * timeline's id rather than a reference to its entry. Names are looked up by id through one search
 * that allows for a timeline that is gone. TimelineNameEdit is the part with state: appear ties it
 * to a timeline and a project, and commit checks both before it renames.
 */
#include "ProjectFiles/TimelineTexts.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>

namespace quarrow::app {
namespace {

// Null both for no id and for an id that no timeline has, so callers need a single check. The
// result points into the model's own list: use it at once, before timelines are added or removed.
const ProjectTimeline* entryOf(const AppModel& model, const AppModel::OptionalId& id) {
    if (!id) return nullptr;
    const auto& list = model.timelines();
    const auto found = std::find_if(list.begin(), list.end(), [&](const ProjectTimeline& t) { return t.id == *id; });
    return found == list.end() ? nullptr : &*found;
}

// Opening a timeline from the sidebar also shows it, even when the window is narrow.
void showTimeline(AppModel& model) {
    model.setMode(WorkspaceMode::timeline);
    model.setShowingDetail(true);
}

}  // namespace

std::string formatSymbol(const ExportPreset& preset) {
    if (preset.width == preset.height) return "square";
    if (preset.height < preset.width) return "rectangle.ratio.16.to.9";
    // The cast keeps the fraction: 1080 by 1920 gives 1.78 and counts as 9 to 16, while 1080 by
    // 1350 gives 1.25 and falls through to 3 to 4. A ratio of exactly 1.5 falls through too, as
    // does a width of zero, which must not reach the division.
    if (preset.width > 0 && static_cast<double>(preset.height) / preset.width > 1.5) return "rectangle.ratio.9.to.16";
    return "rectangle.ratio.3.to.4";
}

std::string timelineCaption(const TimelineSummary& summary) {
    return aspectName(summary.preset) + " · " + TimeFormat::clock(summary.duration) + " · " +
           countText(summary.clips, "clip");
}

std::string timelineName(const AppModel& model, const AppModel::OptionalId& timelineID) {
    const auto* entry = entryOf(model, timelineID);
    return entry ? entry->name : "Timeline";
}

TimelineRowText timelineRowText(const AppModel& model, const ProjectTimeline& timeline) {
    const auto summary = TimelineSet::of(model).summary(timeline.id);
    // A lone timeline has no other to be told apart from, so both the emphasis and the colour
    // depend on this.
    const bool several = model.timelines().size() >= 2;
    TimelineRowText text;
    text.symbol = formatSymbol(summary.preset);
    text.name = timeline.name;
    text.caption = timelineCaption(summary);
    text.emphasized = several && timeline.id == model.activeTimelineID();
    if (several) text.color = TimelineSet::of(model).color(timeline.id);
    text.help = "Open " + timeline.name + " in the Timeline tab";
    text.dotHelp = "Rides and photos on " + timeline.name + " show this colour";
    return text;
}

TimelineDots timelineDots(const AppModel& model, const base::Uuid& itemID) {
    TimelineDots dots;
    if (model.timelines().size() < 2) return dots;
    std::string names;
    for (const auto& id : TimelineSet::of(model).timelines(itemID)) {
        dots.colors.push_back(TimelineSet::of(model).color(id));
        // An id without an entry still has its colour above but adds no name. The separator goes
        // in front of every name but the first: "Main", then "Main, Timeline 2".
        if (const auto* entry = entryOf(model, id)) names += (names.empty() ? "" : ", ") + entry->name;
    }
    if (!dots.colors.empty()) dots.help = "On " + names;
    return dots;
}

// Three posts with one posted give "Its 3 posts (1 is already posted) go to the Trash…". With none
// posted the note stays empty and the sentence closes up around it.
std::string deleteMessage(int posts, int posted) {
    const std::string rest = "The rides and photos stay in the project.";
    if (posts == 0) return "Its clips and settings go. " + rest;
    const std::string lead = posts == 1 ? "Its post" : "Its " + countText(posts, "post");
    std::string note;
    if (posted == 1) note = " (1 is already posted)";
    if (posted >= 2) note = " (" + std::to_string(posted) + " are already posted)";
    return lead + note + " go to the Trash with their folders and videos. " + rest;
}

DeletePrompt deletePrompt(const AppModel& model, const AppModel::OptionalId& timelineID) {
    const auto posts = timelineID ? TimelineSet::of(model).posts(*timelineID) : std::vector<PublishPost>{};
    const int posted = static_cast<int>(std::count_if(posts.begin(), posts.end(), [](const PublishPost& post) {
        return post.status() == PublishPost::Status::posted;
    }));
    return {"Delete “" + timelineName(model, timelineID) + "”?",
            posts.empty() ? "Delete Timeline" : "Delete Timeline and Posts",
            deleteMessage(static_cast<int>(posts.size()), posted)};
}

std::vector<MenuEntry> timelineMenu(AppModel& model, base::Uuid timelineID) {
    // The actions run after this function has returned, so they capture this pointer by value. The
    // model has to outlive the menu.
    AppModel* m = &model;
    std::vector<MenuEntry> entries;
    // With no active timeline the ids differ as well, so the entry is offered then too.
    if (timelineID != model.activeTimelineID()) {
        entries.push_back(MenuEntry::command("Open " + timelineName(model, timelineID), [m, timelineID] {
            TimelineSet::of(*m).switchTimeline(timelineID);
            showTimeline(*m);
        }));
    }
    entries.push_back(MenuEntry::command("Rename…", [m, timelineID] { m->setTimelineToRename(timelineID); }));
    entries.push_back(MenuEntry::command("Duplicate", [m, timelineID] {
        TimelineSet::of(*m).duplicateTimeline(timelineID);
        showTimeline(*m);
    }));
    auto newPost = MenuEntry::command("New Post…", [m, timelineID] {
        // The request is made on the click, not with the menu, so each click gets a random id of
        // its own.
        m->setNewPostRequest(NewPostRequest{base::Uuid::random(), PublishPost::Source::timeline(), timelineID});
    });
    // An empty timeline keeps the entry in the menu but greyed out, so the menu's layout does not
    // shift with the clip count.
    newPost.enabled = TimelineSet::of(model).summary(timelineID).clips > 0;
    entries.push_back(std::move(newPost));
    entries.push_back(MenuEntry::divider());
    auto remove = MenuEntry::command("Delete…", [m, timelineID] { m->setTimelineToDelete(timelineID); });
    remove.destructive = true;
    // The last timeline cannot be deleted from here. The count is taken when the menu is built, so
    // build it anew after timelines change.
    remove.enabled = model.timelines().size() >= 2;
    entries.push_back(std::move(remove));
    return entries;
}

std::vector<MenuEntry> switcherMenu(AppModel& model) {
    AppModel* m = &model;
    std::vector<MenuEntry> entries;
    for (const auto& timeline : model.timelines()) {
        const auto id = timeline.id;
        auto choice = MenuEntry::command(timeline.name + " · " + aspectName(TimelineSet::of(model).summary(id).preset),
                                         [m, id] { TimelineSet::of(*m).switchTimeline(id); });
        choice.checkable = true;
        choice.checked = id == model.activeTimelineID();
        entries.push_back(std::move(choice));
    }
    entries.push_back(MenuEntry::divider());
    // The active id is read once and captured below, so duplicate, rename and delete act on the
    // timeline their labels name, even if another becomes active while the menu is open.
    const auto active = model.activeTimelineID();
    const std::string name = timelineName(model, active);
    entries.push_back(MenuEntry::command("New Timeline", [m] { TimelineSet::of(*m).newTimeline(); }));
    entries.push_back(
        MenuEntry::command("Duplicate “" + name + "”", [m, active] { TimelineSet::of(*m).duplicateTimeline(active); }));
    entries.push_back(MenuEntry::command("Rename “" + name + "”…", [m, active] { m->setTimelineToRename(active); }));
    entries.push_back(MenuEntry::divider());
    auto remove = MenuEntry::command("Delete “" + name + "”…", [m, active] { m->setTimelineToDelete(active); });
    remove.destructive = true;
    remove.enabled = model.timelines().size() >= 2;
    entries.push_back(std::move(remove));
    return entries;
}

std::pair<std::string, std::string> switcherLabel(const AppModel& model) {
    // A preset id that names no known preset falls back to the default one, so the label has a
    // symbol in either case.
    const auto preset = ExportPreset::named(model.presetID()).value_or(ExportPreset::defaultPreset());
    return {timelineName(model, model.activeTimelineID()), formatSymbol(preset)};
}

std::vector<MenuEntry> addToOtherTimelines(const AppModel& model, const std::function<void(base::Uuid)>& add) {
    std::vector<MenuEntry> entries;
    for (const auto& timeline : model.timelines()) {
        if (timeline.id == model.activeTimelineID()) continue;
        // Each entry holds its own copy of the callback and the id, as both the parameter and the
        // loop variable are gone by the time it is chosen.
        entries.push_back(MenuEntry::command("Add to " + timeline.name, [add, id = timeline.id] { add(id); }));
    }
    return entries;
}

std::string TimelineNameEdit::currentName(const AppModel& model) const {
    const auto* entry = entryOf(model, id);
    return entry ? entry->name : std::string();
}

void TimelineNameEdit::appear(const AppModel& model) {
    // The id has to be set before the draft, since currentName looks up whatever id holds.
    id = model.activeTimelineID();
    project = model.projectURL();
    draft = currentName(model);
}

void TimelineNameEdit::focusGained(const AppModel& model) { project = model.projectURL(); }

void TimelineNameEdit::nameChanged(const AppModel& model, bool focused) {
    if (!focused) draft = currentName(model);
}

bool TimelineNameEdit::commit(AppModel& model) {
    // A string of its own, because reset overwrites the draft.
    const std::string trimmed(base::trimmed(draft, base::Blanks::unicodeWhiteSpace));
    const auto reset = [&] {
        draft = currentName(model);
        return false;
    };
    if (!id) return reset();
    // The id alone does not show that the project is still the one the edit began in, so the
    // project is compared before the timeline is looked up.
    if (model.projectURL() != project) return reset();
    if (!entryOf(model, id)) return reset();
    if (trimmed.empty()) return reset();
    // A draft that differs only by blanks at its ends, such as " Main " for "Main", is no rename,
    // but the reset still clears the blanks from the field.
    if (trimmed == currentName(model)) return reset();
    TimelineSet::of(model).renameTimeline(*id, trimmed);
    return true;
}

}  // namespace quarrow::app
