#pragma once

// What the main window decides without drawing anything: which workspace it hosts and under which
// identity, the window title, the workspace switch's captions, what a file chooser offers, whether an open
// or New Project asks first and with which buttons, and the Timeline menu's entries and commands. Pure
// functions of the model, so that they are tested without a window.

#include "ApplicationModel/ModelRecords.h"
#include "Platform/Foundation/Uuid.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

class AppModel;
class AppSettings;

/// What the window's one file chooser was opened for; `photos` is the photo picker ("Import from Photos…").
enum class ImportKind { media, project, music, photos };

/// What a file chooser offers: name filters ("Videos, photos, tracks and songs (*.mp4 *.MP4 …)"), whether
/// several files may be chosen, and the folder it starts in (none: the chooser's own choice).
struct FileChoice {
    std::vector<std::string> filters;
    bool several = false;
    std::optional<std::filesystem::path> startIn;
};

/// The chooser of a kind. For a project it starts in the projects folder, which it creates when missing; the
/// photo picker offers several photos and videos and starts in the XDG Pictures folder (the home folder
/// while there is none).
FileChoice fileChoice(ImportKind kind, const AppSettings& settings);

/// What the window hosts beside the sidebar, and the identity that makes it new: a photo or ride editor
/// by the item's id, the timeline workspace by the active timeline's id, the others without identity.
struct HostedWorkspace {
    enum class Kind { photoEditor, rideEditor, emptyState, timeline, compare, publish };
    Kind kind = Kind::emptyState;
    std::optional<base::Uuid> identity;

    friend bool operator==(const HostedWorkspace&, const HostedWorkspace&) = default;
};

/// The mode's workspace; in the edit mode a selected photo wins over a selected ride, and a selection that
/// names no item shows the empty state.
HostedWorkspace hostedWorkspace(const AppModel& model);

/// The window title: the shown workspace's own title when it has one ("Ridge", the ride being edited) and
/// " — ", then the project's name, "Untitled Project" without a file, and Qt's modified mark "[*]". A
/// "[*]" inside either name shows as written.
std::string windowTitle(const AppModel& model, const std::string& workspaceTitle = {});
/// Whether the title shows the mark: a project with a file and unsaved changes; never one without file.
bool windowModified(const AppModel& model);

/// A workspace switch caption: "Timeline (3)", "Publish (1)", or the mode's title without a count of 0.
std::string modeCaption(WorkspaceMode mode, int clips, int posts);
/// The four captions in mode order, with the model's counts.
std::vector<std::string> modeCaptions(const AppModel& model);

/// One button of a question, in the order it is offered.
struct QuestionButton {
    enum class Role { normal, destructive, cancel };
    enum class Answer { saveFirst, discard, cancel };
    std::string title;
    Role role = Role::normal;
    Answer answer = Answer::cancel;

    friend bool operator==(const QuestionButton&, const QuestionButton&) = default;
};

/// A question before the project is replaced.
struct Question {
    std::string title;
    std::string message;
    std::vector<QuestionButton> buttons;
};

/// What asking to open a project file does.
enum class OpenDecision {
    open,     // at once: nothing unsaved is lost
    ask,      // the unsaved-changes question first
    nothing,  // it is the open project, with content and no unsaved change: it is not read again
};

/// The open request's rule: unsaved content asks first (even for the open project, whose "Discard Changes"
/// then reverts it); the open project with content is not read again; anything else opens. Paths are
/// compared standardized ("." and ".." resolved).
OpenDecision openDecision(const AppModel& model, const std::filesystem::path& url);

/// "Open “Name”?" with "Save and Open" (through the Save sheet for a project never saved), "Discard Changes" and
/// "Cancel".
Question openQuestion(const AppModel& model, const std::filesystem::path& url);

/// New Project asks first when the project has content with unsaved changes.
bool newProjectAsks(const AppModel& model);
/// "Start a new project?" with "Save and Start New", "Discard Changes" and "Cancel", as the open question.
Question newProjectQuestion(const AppModel& model);

/// Why the project file at `url` did not open, worded by the kind of failure `ProjectDocument::read` threw:
/// a file that is not there, a damaged one (where, and that it was left as it was), one that cannot be
/// read (and why), one that holds no project.
std::string projectReadFailure(const std::filesystem::path& url, const std::exception_ptr& error);

/// The workspace after an open: the timeline workspace when the working timeline holds clips, else edit.
WorkspaceMode modeAfterOpen(const AppModel& model);

/// One entry of the Timeline menu's "Open Timeline" list.
struct TimelineMenuEntry {
    base::Uuid id;
    std::string name;
    bool active = false;

    friend bool operator==(const TimelineMenuEntry&, const TimelineMenuEntry&) = default;
};

std::vector<TimelineMenuEntry> timelineMenuEntries(const AppModel& model);
/// "Delete Timeline…" is offered while the project has two timelines or more.
bool canDeleteTimeline(const AppModel& model);

/// The Timeline menu's commands. New, Duplicate and choosing an entry end in the timeline workspace;
/// Rename and Delete ask through the model's prompt requests and leave the workspace alone.
void newTimelineCommand(AppModel& model);
void duplicateTimelineCommand(AppModel& model);
void openTimelineCommand(AppModel& model, const base::Uuid& timelineID);
void renameTimelineCommand(AppModel& model);
void deleteTimelineCommand(AppModel& model);

}  // namespace quarrow::app
