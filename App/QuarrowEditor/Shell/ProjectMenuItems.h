#pragma once

#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// One entry of the project menu (the header's options menu and its context menu), as the model decides it:
/// the view turns each into an action or a separator.
struct ProjectMenuItem {
    enum class Action {
        none,
        separator,
        copyMedia,
        analyzeEngine,
        keptMedia,
        showInFolder,
        rename,
        saveAs,
        newProject,
        settings
    };

    Action action = Action::none;
    std::string title;  // empty for a separator
    bool enabled = true;
    /// False while the workspace that does its work is not in the editor: shown disabled, with
    /// `kNotAvailableYet` (Support/MenuEntry.h) as its help, whatever `enabled` says.
    bool available = true;

    friend bool operator==(const ProjectMenuItem&, const ProjectMenuItem&) = default;
};

/// The project menu top to bottom for the model as it is now: the media and engine group only for a project
/// with content, Kept Media… while the project keeps anything, the file entries only with a project file.
std::vector<ProjectMenuItem> projectMenuItems(const AppModel& model);

}  // namespace quarrow::app
