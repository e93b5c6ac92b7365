/*
 * Works out what the Save Project sheet shows from the request, the typed name and the chosen
 * folder, and what happens once the sheet has closed. The checks and the caption go through
 * target(), so an edit to the name or folder moves the path, the Save or Replace button and the
 * refusal together. The form only looks at the disk and writes nothing. For the time after
 * closing, saveSheetFollowUp makes the choice from its arguments alone, and runSaveSheetFollowUp
 * carries it out on the model.
 */
#include "Shell/SaveSheetForm.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectLock.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Core/CountText.h"
#include "Support/MessageText.h"
#include "Support/Scheduler.h"

#include <QString>

#include <vector>

namespace quarrow::app {

namespace {

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

// Beyond that many projects of one name the sheet offers the last, and says that saving replaces it.
constexpr int kMaxNumber = 999;

}  // namespace

SaveSheetForm SaveSheetForm::opening(const AppModel& model, SaveSheetRequest request) {
    SaveSheetForm form{request, {}, model.settings().projectsFolder()};
    const auto& url = model.projectURL();
    form.name = url ? ProjectSession::of(model).projectName().value_or(ProjectSession::of(model).suggestedProjectName())
                    : ProjectSession::of(model).suggestedProjectName();
    if (request.kind == SaveSheetRequest::Kind::saveAs) {
        form.name += " copy";
        // One level above the project's folder, so the copy becomes its sibling and is not nested
        // inside the original.
        if (url) form.location = model.settings().projectFolder(url).parent_path();
    }
    // The name offered leaves the projects already there alone ("Ride May 1, 2024 2"): taking it as it is, as
    // Return does, never replaces one.
    const std::string offered = form.name;
    // Each round builds on `offered`, so numbers never pile up: with "Ride" and "Ride 2" taken,
    // the name becomes "Ride 2", then "Ride 3", and the loop stops there. For a plain save the
    // open project's own file does not count as taken.
    for (int number = 2; form.replaces(url) && number <= kMaxNumber; ++number)
        form.name = offered + " " + std::to_string(number);
    return form;
}

// Folder and file share one safe name, so "Ride" in /home/a/Projects gives
// /home/a/Projects/Ride/Ride.json when safeName leaves it as it is. The refusal and the caption
// rely on the parent path being the project's own folder.
std::filesystem::path SaveSheetForm::target() const {
    const std::string safe = AppSettings::safeName(name);
    return location / safe / (safe + ".json");
}

bool SaveSheetForm::replaces(const std::optional<std::filesystem::path>& projectURL) const {
    const auto file = target();
    std::error_code error;
    // With the error code, a path that cannot be examined counts as absent instead of throwing.
    if (!std::filesystem::exists(file, error)) return false;
    // Both sides are standardized, so another spelling of the open project's path is not taken for
    // a different project.
    return !projectURL || standardized(file) != standardized(*projectURL);
}

// The folder's refusal comes first and hides the lock's. The lock is asked about only when saving
// would replace another project, so the open project's own file is never reported as held.
std::optional<std::string> SaveSheetForm::refusal(const AppModel& model) const {
    if (auto taken = ProjectSession::of(model).unsavedFolderRefusal(target().parent_path())) return taken;
    if (!replaces(model.projectURL()) || !ProjectLock::heldElsewhere(target())) return std::nullopt;
    return ProjectSession::heldElsewhereMessage(ProjectLock::heldMessage(target()));
}

bool SaveSheetForm::canSave() const { return !trimmed(name).empty(); }

std::string SaveSheetForm::title() const {
    return request.kind == SaveSheetRequest::Kind::saveAs ? "Save Project As" : "Save Project";
}

std::optional<std::string> SaveSheetForm::explanation() const {
    switch (request.kind) {
    case SaveSheetRequest::Kind::beforeImport:
        return (request.count == 1 ? std::string("This file is")
                                   : "These " + countText(request.count, "file") + " are") +
               " copied into the project's folder, so the project needs a name first.";
    case SaveSheetRequest::Kind::beforeCopyMedia:
        return "The media is copied into the project's folder, so the project needs a name first.";
    case SaveSheetRequest::Kind::save:
    case SaveSheetRequest::Kind::saveAs:
        break;
    }
    return std::nullopt;
}

std::string SaveSheetForm::caption(const AppSettings& settings) const {
    // The project file is listed whatever the preferences say, so the sentence always has
    // something to name.
    std::vector<std::string> held = {"the project file"};
    if (settings.exportsPerProject()) held.emplace_back("its exports");
    if (settings.importCopy() != ImportCopy::never) held.emplace_back("copied media");
    return "Creates the folder " + homeAbbreviated(target().parent_path()) + " for " + joinedNames(held) + ".";
}

bool SaveSheetForm::offersDontCopy() const { return request.kind == SaveSheetRequest::Kind::beforeImport; }

std::string SaveSheetForm::saveTitle(const std::optional<std::filesystem::path>& projectURL) const {
    return replaces(projectURL) ? "Replace" : "Save";
}

SaveSheetFollowUp saveSheetFollowUp(const SaveSheetRequest& request, bool saved, std::optional<bool> copy) {
    switch (request.kind) {
    case SaveSheetRequest::Kind::save:
    case SaveSheetRequest::Kind::saveAs:
        return SaveSheetFollowUp::nothing;
    case SaveSheetRequest::Kind::beforeCopyMedia:
        return saved ? SaveSheetFollowUp::askToCopyMedia : SaveSheetFollowUp::nothing;
    case SaveSheetRequest::Kind::beforeImport:
        // Whether `copy` has a value decides, not what it holds: false still imports, without
        // copies. `saved` plays no part here.
        return copy ? SaveSheetFollowUp::importPending : SaveSheetFollowUp::dropPendingImport;
    }
    return SaveSheetFollowUp::nothing;
}

void runSaveSheetFollowUp(AppModel& model, const SaveSheetRequest& request, bool saved, std::optional<bool> copy) {
    switch (saveSheetFollowUp(request, saved, copy)) {
    case SaveSheetFollowUp::nothing:
        return;
    case SaveSheetFollowUp::askToCopyMedia:
        // The model is the wait's context: only its end cancels the question.
        model.scheduler().after(0.4, &model, [&model] { MediaLibrary::of(model).askToCopyMedia(); });
        return;
    case SaveSheetFollowUp::dropPendingImport:
        if (model.pendingImport()) model.setPendingImport(std::nullopt);
        return;
    case SaveSheetFollowUp::importPending:
        // This case arises only when `copy` has a value, so reading it is valid. It is captured by
        // value because the callback may run after this function has returned.
        model.scheduler().after(0, &model, [&model, copy = *copy] {
            auto files = model.pendingImport();
            if (!files) return;
            // Cleared before the import starts, so a later follow-up finds nothing to import
            // again. An empty list is cleared too, but starts no import.
            model.setPendingImport(std::nullopt);
            if (files->empty()) return;
            MediaLibrary::of(model).importURLs(std::move(*files), copy);
        });
        return;
    }
}

}  // namespace quarrow::app
