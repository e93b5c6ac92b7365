#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrow::app {

class AppModel;

/// The name shown for a project that has no file yet.
inline constexpr std::string_view kUntitledProject = "Untitled Project";

/// What the project header shows, read from the model: the view paints it and nothing more, so the rules
/// (which line, which colour, whether Save is offered) are tested without a window. Equal states draw the
/// same header.
struct ProjectHeaderState {
    /// How the status line is drawn: orange for a saved project edited since, else the secondary shade.
    enum class Tone { secondary, edited };

    std::string name;  // the project's name, or "Untitled Project" without a file
    std::string nameHelp;
    std::string status;  // `ProjectSession::projectStatus`
    Tone tone = Tone::secondary;
    bool editedDot = false;             // saved once and changed since
    std::optional<std::string> folder;  // the project's folder, home as "~"; only with a file
    bool showsSave = false;             // something to save: content, and no file or unsaved edits

    static ProjectHeaderState of(const AppModel& model);

    friend bool operator==(const ProjectHeaderState&, const ProjectHeaderState&) = default;
};

}  // namespace quarrow::app
