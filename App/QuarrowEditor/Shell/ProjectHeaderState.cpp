/*
 * Condenses the model and its session into the strings and flags the project header paints. The
 * file's presence and one reading of the edited flag settle most of it, so name, dot, tone and
 * Save button agree within one state.
 */
#include "Shell/ProjectHeaderState.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ProjectFiles/ProjectSession.h"

namespace quarrow::app {

ProjectHeaderState ProjectHeaderState::of(const AppModel& model) {
    ProjectHeaderState state;
    const bool hasFile = model.projectURL().has_value();
    // isEdited encodes the whole project: read it once.
    const bool edited = ProjectSession::of(model).isEdited();
    state.name = hasFile ? ProjectSession::of(model).projectName().value_or(std::string(kUntitledProject))
                         : std::string(kUntitledProject);
    state.nameHelp = hasFile ? "Click to rename the project (its folder and file too)"
                             : "Click to name the project and save it in the projects folder";
    state.status = ProjectSession::of(model).projectStatus();
    state.editedDot = hasFile && edited;
    state.tone = state.editedDot ? Tone::edited : Tone::secondary;
    if (hasFile) state.folder = homeAbbreviated(model.settings().projectFolder(model.projectURL()));
    // Content without a file offers Save even when unedited; a saved project needs an edit, so
    // file, content and no edit give no button.
    state.showsSave = ProjectSession::of(model).hasContent() && (!hasFile || edited);
    return state;
}

}  // namespace quarrow::app
