#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quarrow::app {

class AppModel;

/// Said where the name is edited: a rename writes the project file, unsaved edits and all.
inline constexpr const char* kRenameSavesNote = "Saves the project under its new name";

/// The in-place rename of the project's name: the state of the header's name field without its widgets.
///
/// Every way out (Return, focus leaving, Escape, another project) goes through `finish`, which ends the edit
/// before anything else, so the triggers that follow the first (the focus loss after Return or Escape) find
/// nothing to finish and rename nothing twice. An edit belongs to the project file it started on: `finish`
/// renames nothing once the model holds another.
class ProjectNameEdit {
public:
    bool editing() const { return editing_; }
    const std::string& draft() const { return draft_; }
    void setDraft(std::string draft) { draft_ = std::move(draft); }

    /// Starts editing with the shown name as the draft; false (and nothing changes) when already editing.
    bool start(const AppModel& model);

    /// Ends the edit. Returns the trimmed draft to rename the project to when `renaming` and the edit still
    /// applies (same project file, a name that is not blank, not the current one, and not "Untitled Project"
    /// for a project without file); otherwise none. Nothing when not editing.
    std::optional<std::string> finish(bool renaming, const AppModel& model);

private:
    bool editing_ = false;
    std::string draft_;
    std::optional<std::filesystem::path> editingURL_;
};

}  // namespace quarrow::app
