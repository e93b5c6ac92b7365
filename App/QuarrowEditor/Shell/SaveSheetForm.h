#pragma once

#include "ApplicationModel/ModelRecords.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow::app {

class AppModel;
class AppSettings;

/// The Save Project sheet without its widgets: what it asks for one request, the typed name and the chosen
/// folder, and everything derived from them (the file saving writes, whether that replaces another project,
/// the texts and buttons). The sheet keeps one and redraws from it on every edit.
struct SaveSheetForm {
    static constexpr std::string_view kReplaceWarning =
        "A project with this name is already there. Saving replaces it.";

    SaveSheetRequest request;
    std::string name;
    std::filesystem::path location;  // the folder the project's own folder is made in

    /// The form as the sheet opens: the project's name (or a suggested one), " copy" added for Save As, in
    /// the projects folder, or for Save As of a saved project beside that project's folder; " 2", " 3" … added
    /// where another project has that name there.
    static SaveSheetForm opening(const AppModel& model, SaveSheetRequest request);

    /// The project file that saving writes: `location`/<safe name>/<safe name>.json.
    std::filesystem::path target() const;
    /// Something is at `target` and it is not the open project's own file, so saving replaces another.
    bool replaces(const std::optional<std::filesystem::path>& projectURL) const;
    /// The name is not blank.
    bool canSave() const;

    std::string title() const;
    /// The line under the title, for the requests that save before copying files.
    std::optional<std::string> explanation() const;
    /// "Creates the folder … for the project file, its exports and copied media." as the preferences say.
    std::string caption(const AppSettings& settings) const;
    /// "Don't Copy" is offered: only before an import, which may go ahead without copies.
    bool offersDontCopy() const;
    /// The refusal saving would meet, said before Save is pressed: the target's folder is the one projects never
    /// saved share, or the project at `target` is open in another editor. None for the open project's own file,
    /// or where nothing holds the target.
    std::optional<std::string> refusal(const AppModel& model) const;
    /// "Replace" when saving replaces another project, else "Save".
    std::string saveTitle(const std::optional<std::filesystem::path>& projectURL) const;
};

/// What follows when the sheet has closed, by its request and how it ended.
enum class SaveSheetFollowUp {
    nothing,
    askToCopyMedia,     // 0.4 s later, so the question comes after the sheet has gone
    dropPendingImport,  // cancelled before an import: nothing is imported
    importPending,      // the waiting files, copied (after a save) or where they are (Don't Copy)
};

/// `saved`: the project was just saved; `copy`: import the waiting files with or without copies, none to
/// import nothing.
SaveSheetFollowUp saveSheetFollowUp(const SaveSheetRequest& request, bool saved, std::optional<bool> copy);

/// Runs the follow-up on the model once the sheet has closed: the copy question waits 0.4 s on the model's
/// scheduler (and is asked even if the wait is cut short); the import reads `pendingImport` when it runs, on
/// the next turn of the scheduler, so files another import took meanwhile are not imported twice.
void runSaveSheetFollowUp(AppModel& model, const SaveSheetRequest& request, bool saved, std::optional<bool> copy);

}  // namespace quarrow::app
