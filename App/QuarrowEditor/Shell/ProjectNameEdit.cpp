/*
 * Runs the rename as a small state machine: start takes a draft and remembers the project's file,
 * finish closes the edit and lets a name through only if it would change something.
 */
#include "Shell/ProjectNameEdit.h"

#include "ApplicationModel/AppModel.h"
#include "ProjectFiles/ProjectSession.h"
#include "Shell/ProjectHeaderState.h"

#include <QString>

namespace quarrow::app {

bool ProjectNameEdit::start(const AppModel& model) {
    if (editing_) return false;
    draft_ = model.projectURL() ? ProjectSession::of(model).projectName().value_or(std::string(kUntitledProject))
                                : std::string(kUntitledProject);
    editingURL_ = model.projectURL();
    editing_ = true;
    return true;
}

std::optional<std::string> ProjectNameEdit::finish(bool renaming, const AppModel& model) {
    if (!editing_) return std::nullopt;
    editing_ = false;
    // Unicode white space and line breaks, as a pasted name may carry them.
    const std::string name = QString::fromStdString(draft_).trimmed().toStdString();
    // Two missing files compare equal, so an edit begun without a file still applies until the
    // project gets one; a Save As during the edit drops the draft.
    if (!renaming || model.projectURL() != editingURL_ || name.empty()) return std::nullopt;
    if (const auto current = ProjectSession::of(model).projectName(); model.projectURL() && current && name == *current)
        return std::nullopt;
    if (!model.projectURL() && name == kUntitledProject) return std::nullopt;
    return name;
}

}  // namespace quarrow::app
