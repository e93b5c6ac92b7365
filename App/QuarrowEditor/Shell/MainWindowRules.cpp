/*
 * Answers the main window's questions from the state of the model: which files a dialog offers,
 * which workspace shows, what the title and captions say, and whether leaving a project must ask
 * first. Most functions only read the model and return plain values, so the window can call them
 * again after a change. The timeline commands at the end are the exception: they act on the model,
 * and those that create, copy or open a timeline also switch the workspace to it.
 */
#include "Shell/MainWindowRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Export/UnsavedExports.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/StoredEnum.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "Support/MessageText.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>

namespace quarrow::app {

namespace {

// Lists each extension in lower and upper case, for file dialogs that match case: {"jpg", "png"}
// gives "*.jpg *.JPG *.png *.PNG".
std::string patterns(const std::vector<std::string_view>& extensions) {
    std::string text;
    for (const auto extension : extensions) {
        std::string upper(extension);
        // The parameter is an `unsigned char` because `toupper` is undefined for negative values
        // other than EOF.
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        if (!text.empty()) text += ' ';
        text += "*." + std::string(extension) + " *." + upper;
    }
    return text;
}

// The name the questions give the open project.
std::string shownProjectName(const AppModel& model) {
    return ProjectSession::of(model).projectName().value_or("Untitled Project");
}

// Discarded, a project never saved puts its exports aside: the question says where they go.
std::string unsavedMessage(const AppModel& model) {
    const std::string message = "“" + shownProjectName(model) + "” has changes that aren't saved.";
    // The note is optional; without one the message ends after its first sentence.
    const auto note = UnsavedExports::of(model).discardNote(true);
    return note ? message + " " + *note : message;
}

// Falls back to the home folder when the system names no pictures folder or the named one is not
// an existing directory.
std::filesystem::path picturesFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures.toStdString();
    return QDir::homePath().toStdString();
}

void showTimelines(AppModel& model) { model.setMode(WorkspaceMode::timeline); }

}  // namespace

FileChoice fileChoice(ImportKind kind, const AppSettings& settings) {
    switch (kind) {
    case ImportKind::media: {
        std::string all;
        // These entries are joined as they come, without `patterns`, since they are already
        // filters.
        for (const auto& filter : MediaLibrary::importTypes()) all += (all.empty() ? "" : " ") + filter;
        return {{"Rides, photos, tracks and songs (" + all + ")"}, true, std::nullopt};
    }
    case ImportKind::project:
        return {
            {"Olvara projects (" + patterns({"json"}) + ")"}, false, AppSettings::prepare(settings.projectsFolder())};
    case ImportKind::music:
        return {{"Songs (" + patterns({MusicBed::fileExtensions.begin(), MusicBed::fileExtensions.end()}) + ")"},
                false,
                std::nullopt};
    case ImportKind::photos: {
        // What the import reads as a photo (`Photo::isPhotoFile`) and as a movie.
        const std::vector<std::string_view> photos = {"jpg",  "jpeg", "jpe", "png", "heic",
                                                      "heif", "hif",  "tif", "tiff"};
        const std::vector<std::string_view> videos = {"mp4", "mov", "m4v"};
        // The combined list is built from the two others, so an extension added to either also
        // appears in the joint filter.
        std::vector<std::string_view> both = photos;
        both.insert(both.end(), videos.begin(), videos.end());
        return {{"Photos and videos (" + patterns(both) + ")", "Photos (" + patterns(photos) + ")",
                 "Videos (" + patterns(videos) + ")"},
                true,
                picturesFolder()};
    }
    }
    // Reached only when `kind` holds none of the values listed above.
    return {};
}

// In edit mode a selected photo wins over a selected ride. An ID that no longer finds its item
// counts as no selection, so the choice falls through to the ride and then to the empty state.
HostedWorkspace hostedWorkspace(const AppModel& model) {
    using Kind = HostedWorkspace::Kind;
    switch (model.mode()) {
    case WorkspaceMode::edit:
        if (const auto photo = model.photo(model.selectedPhotoID())) return {Kind::photoEditor, photo->id()};
        if (const auto ride = model.item(model.selectedRideID())) return {Kind::rideEditor, ride->id()};
        return {Kind::emptyState, std::nullopt};
    case WorkspaceMode::timeline:
        return {Kind::timeline, model.activeTimelineID()};
    case WorkspaceMode::compare:
        return {Kind::compare, std::nullopt};
    case WorkspaceMode::publish:
        return {Kind::publish, std::nullopt};
    }
    return {};
}

namespace {

// Qt reads "[*]" in a title as the place of the modified mark; doubled it shows as itself.
std::string literalTitle(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        // Near the end of the text `compare` looks at fewer than three characters, which simply do
        // not match. "a[*]b" becomes "a[*][*]b".
        if (text.compare(at, 3, "[*]") == 0) {
            out += "[*][*]";
            at += 3;
        } else {
            out += text[at++];
        }
    }
    return out;
}

}  // namespace

std::string windowTitle(const AppModel& model, const std::string& workspaceTitle) {
    // The mark is added after the name has been escaped; escaping the whole title would double it
    // and show it as text.
    const std::string project = literalTitle(shownProjectName(model)) + "[*]";
    return workspaceTitle.empty() ? project : literalTitle(workspaceTitle) + " — " + project;
}

// A project without a file is not marked as modified, even when it has edits.
bool windowModified(const AppModel& model) {
    return model.projectURL().has_value() && ProjectSession::of(model).isEdited();
}

// Only the timeline and publish modes carry a count, and zero is left out: three clips add " (3)"
// to the timeline's name, none leaves the bare name.
std::string modeCaption(WorkspaceMode mode, int clips, int posts) {
    const std::string name(base::title(mode));
    if (mode == WorkspaceMode::timeline && clips >= 1) return name + " (" + std::to_string(clips) + ")";
    if (mode == WorkspaceMode::publish && posts >= 1) return name + " (" + std::to_string(posts) + ")";
    return name;
}

// The captions keep the order of `enumCases`, one for each mode.
std::vector<std::string> modeCaptions(const AppModel& model) {
    std::vector<std::string> captions;
    const int clips = static_cast<int>(model.timeline().size());
    const int posts = static_cast<int>(model.posts().size());
    for (const auto& entry : enumCases(WorkspaceMode{})) captions.push_back(modeCaption(entry.value, clips, posts));
    return captions;
}

// The order of the checks matters: unsaved changes ask first, even when `url` is the project
// already open. Only an unedited project with content makes reopening the same file do nothing.
// Both paths are standardized, so different spellings of one path can still match.
OpenDecision openDecision(const AppModel& model, const std::filesystem::path& url) {
    const bool sameProject = model.projectURL() && standardized(*model.projectURL()) == standardized(url);
    if (ProjectSession::of(model).hasContent() && ProjectSession::of(model).isEdited()) return OpenDecision::ask;
    if (sameProject && ProjectSession::of(model).hasContent()) return OpenDecision::nothing;
    return OpenDecision::open;
}

namespace {

// The answers before the project is left, as the quit question's: saving first (Return), discarding, staying.
std::vector<QuestionButton> leavingButtons(std::string saveTitle) {
    using Role = QuestionButton::Role;
    using Answer = QuestionButton::Answer;
    return {{std::move(saveTitle), Role::normal, Answer::saveFirst},
            {"Discard Changes", Role::destructive, Answer::discard},
            {"Cancel", Role::cancel, Answer::cancel}};
}

}  // namespace

// The title names the project about to be opened, "Trip" for "Trip.json", while the message names
// the one being left.
Question openQuestion(const AppModel& model, const std::filesystem::path& url) {
    return {"Open “" + url.stem().string() + "”?", unsavedMessage(model), leavingButtons("Save and Open")};
}

// The same condition that makes `openDecision` ask; keep the two in step.
bool newProjectAsks(const AppModel& model) {
    return ProjectSession::of(model).hasContent() && ProjectSession::of(model).isEdited();
}

Question newProjectQuestion(const AppModel& model) {
    return {"Start a new project?", unsavedMessage(model), leavingButtons("Save and Start New")};
}

// Rethrows the stored exception to choose the wording by its type, so `error` must not be null.
// Handlers are tried in order: the specific types have to come before `std::exception`, which
// would also take anything derived from it.
std::string projectReadFailure(const std::filesystem::path& url, const std::exception_ptr& error) {
    const std::string name = isolatedName(url.filename().string());
    // Adds a full stop only where the reason lacks one, so "is empty" and "is empty." both end
    // with one.
    const auto sentence = [](std::string text) { return text.ends_with('.') ? text : text + "."; };
    try {
        std::rethrow_exception(error);
    } catch (const QuarrowError& failure) {
        if (failure.kind() == QuarrowError::Kind::damagedFile)
            return sentence(name + " is damaged: " + failure.reason()) + " The file was left as it was.";
        // A file of the editor's own that is no project says what it is ("is a post of the project “Trip”").
        if (failure.reason().starts_with("is ")) return sentence(name + " " + failure.reason());
        return sentence(name + " isn't an Olvara project: " + failure.reason());
    } catch (const base::FileError& failure) {
        std::error_code code;
        // `symlink_status` does not follow the link, so a link whose target is gone still counts
        // as present and gets the wording below. The error code overload keeps the check from
        // throwing inside the handler.
        if (!std::filesystem::exists(std::filesystem::symlink_status(url, code)))
            return name + " isn't there: no file is at " + isolatedName(shownPath(url.string(), 80)) + ".";
        // The library words a refusal to follow the name ("isn't a regular file", "is too large …").
        if (failure.reason().starts_with("is")) return sentence(name + " " + failure.reason());
        return sentence("Couldn't read " + name + ": " + failure.reason());
    } catch (const std::exception& failure) {
        return sentence(name + " isn't an Olvara project: " + failure.what());
    } catch (...) {
        return name + " isn't an Olvara project.";
    }
}

// A project with clips opens on its timeline, one without them in the editor.
WorkspaceMode modeAfterOpen(const AppModel& model) {
    return model.timeline().empty() ? WorkspaceMode::edit : WorkspaceMode::timeline;
}

std::vector<TimelineMenuEntry> timelineMenuEntries(const AppModel& model) {
    std::vector<TimelineMenuEntry> entries;
    for (const auto& timeline : model.timelines())
        entries.push_back({timeline.id, timeline.name, timeline.id == model.activeTimelineID()});
    return entries;
}

// Keeps the last timeline from being deleted.
bool canDeleteTimeline(const AppModel& model) { return model.timelines().size() >= 2; }

void newTimelineCommand(AppModel& model) {
    TimelineSet::of(model).newTimeline();
    showTimelines(model);
}

// Copies the active timeline, whichever workspace is showing.
void duplicateTimelineCommand(AppModel& model) {
    TimelineSet::of(model).duplicateTimeline(model.activeTimelineID());
    showTimelines(model);
}

void openTimelineCommand(AppModel& model, const base::Uuid& timelineID) {
    TimelineSet::of(model).switchTimeline(timelineID);
    showTimelines(model);
}

// Only records which timeline is to be renamed; the name does not change here.
void renameTimelineCommand(AppModel& model) { model.setTimelineToRename(model.activeTimelineID()); }

// Likewise only marks the active timeline, without checking `canDeleteTimeline`; the caller does
// that.
void deleteTimelineCommand(AppModel& model) { model.setTimelineToDelete(model.activeTimelineID()); }

}  // namespace quarrow::app
