#pragma once

#include "ApplicationModel/AppModel.h"
#include "Support/MenuEntry.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

/// The symbol of a preset's shape: "square", "rectangle.ratio.16.to.9" for any landscape shape,
/// "rectangle.ratio.9.to.16" for portraits more than 1.5 times as high as wide, else "rectangle.ratio.3.to.4".
std::string formatSymbol(const ExportPreset& preset);

/// "16:9 · 1:23 · 4 clips": shape, length without tenths and clip count ("1 clip").
std::string timelineCaption(const TimelineSummary& summary);

/// The name of the timeline with that id, or "Timeline" when none has it.
std::string timelineName(const AppModel& model, const AppModel::OptionalId& timelineID);

/// What a timeline row shows: its format symbol, name and caption, whether it stands out as the active
/// one of several, and its colour when there are several.
struct TimelineRowText {
    std::string symbol;
    std::string name;
    std::string caption;
    bool emphasized = false;             // active, and more than one timeline
    std::optional<TimelineColor> color;  // only with more than one timeline
    std::string help;                    // "Open <name> in the Timeline tab"
    std::string dotHelp;                 // of the colour dot
};
TimelineRowText timelineRowText(const AppModel& model, const ProjectTimeline& timeline);

/// The dots beside a ride or photo: one colour per timeline using it, with the names in the help text
/// ("On Main, Timeline 2"). Empty with fewer than two timelines or when no timeline uses it.
struct TimelineDots {
    std::vector<TimelineColor> colors;
    std::string help;
};
TimelineDots timelineDots(const AppModel& model, const base::Uuid& itemID);

/// The delete confirmation of a timeline.
struct DeletePrompt {
    std::string title;    // "Delete “Main”?"
    std::string button;   // "Delete Timeline", or "Delete Timeline and Posts" when it has posts
    std::string message;  // what goes and what stays
};
DeletePrompt deletePrompt(const AppModel& model, const AppModel::OptionalId& timelineID);
/// The message for a timeline with `posts` posts, `posted` of them already posted.
std::string deleteMessage(int posts, int posted);

/// The context menu of a timeline row: open (not for the active one), rename, duplicate, new post, and
/// delete (only with two timelines or more).
std::vector<MenuEntry> timelineMenu(AppModel& model, base::Uuid timelineID);

/// The timeline workspace's switcher: a checked entry per timeline ("Main · 16:9"), then new, duplicate,
/// rename and delete of the active one. Switching never changes the workspace.
std::vector<MenuEntry> switcherMenu(AppModel& model);
/// The switcher's label: the active timeline's name and the format symbol of the working preset.
std::pair<std::string, std::string> switcherLabel(const AppModel& model);

/// "Add to <name>" for every timeline but the active one; empty with a single timeline.
std::vector<MenuEntry> addToOtherTimelines(const AppModel& model, const std::function<void(base::Uuid)>& add);

/// The draft of the inline timeline name field and its commit rules: it names the timeline it was shown
/// for, and an edit begun in one project is never applied to another. GUI thread only, with the model.
class TimelineNameEdit {
public:
    /// The field came on screen: it names the active timeline of the open project.
    void appear(const AppModel& model);
    /// The field took the keyboard focus: the project now open is the one the edit belongs to.
    void focusGained(const AppModel& model);
    /// The named timeline's name changed: an unfocused field shows it; a focused one keeps its draft.
    void nameChanged(const AppModel& model, bool focused);
    /// The edit ends (focus lost, Return, the field going away while focused): renames when the trimmed
    /// draft is a real change for the same timeline of the same project, else puts the name back. True
    /// when it renamed.
    bool commit(AppModel& model);
    /// Drops the edit: the draft shows the current name again.
    void cancel(const AppModel& model) { draft = currentName(model); }

    std::string currentName(const AppModel& model) const;

    std::string draft;
    AppModel::OptionalId id;
    std::optional<std::filesystem::path> project;
};

}  // namespace quarrow::app
