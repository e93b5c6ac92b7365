#include "Shell/SaveSheetForm.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "Support/Scheduler.h"

#include <QString>

namespace quarrow::app {

namespace {

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

}  // namespace

SaveSheetForm SaveSheetForm::opening(const AppModel& model, SaveSheetRequest request) {
    SaveSheetForm form{request, {}, model.settings().projectsFolder()};
    const auto& url = model.projectURL();
    form.name = url ? model.projectName().value_or(model.suggestedProjectName()) : model.suggestedProjectName();
    if (request.kind == SaveSheetRequest::Kind::saveAs) {
        form.name += " copy";
        if (url) form.location = model.settings().projectFolder(url).parent_path();
    }
    return form;
}

std::filesystem::path SaveSheetForm::target() const {
    const std::string safe = AppSettings::safeName(name);
    return location / safe / (safe + ".json");
}

bool SaveSheetForm::replaces(const std::optional<std::filesystem::path>& projectURL) const {
    const auto file = target();
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return false;
    return !projectURL || standardized(file) != standardized(*projectURL);
}

bool SaveSheetForm::canSave() const { return !trimmed(name).empty(); }

std::string SaveSheetForm::title() const {
    return request.kind == SaveSheetRequest::Kind::saveAs ? "Save Project As" : "Save Project";
}

std::optional<std::string> SaveSheetForm::explanation() const {
    switch (request.kind) {
    case SaveSheetRequest::Kind::beforeImport:
        return (request.count == 1 ? std::string("This file is")
                                   : "These " + std::to_string(request.count) + " files are") +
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
    return "Creates the folder " + AppModel::homeAbbreviated(target().parent_path()) + " for the project file" +
           (settings.exportsPerProject() ? ", its exports" : "") +
           (settings.importCopy() != ImportCopy::never ? " and copied media" : "") + ".";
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
        model.scheduler().after(0.4, &model, [&model] { model.askToCopyMedia(); });
        return;
    case SaveSheetFollowUp::dropPendingImport:
        if (model.pendingImport()) model.setPendingImport(std::nullopt);
        return;
    case SaveSheetFollowUp::importPending:
        model.scheduler().after(0, &model, [&model, copy = *copy] {
            auto files = model.pendingImport();
            if (!files) return;
            model.setPendingImport(std::nullopt);
            if (files->empty()) return;
            model.importURLs(std::move(*files), copy);
        });
        return;
    }
}

}  // namespace quarrow::app
