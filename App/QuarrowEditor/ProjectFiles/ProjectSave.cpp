#include "ApplicationModel/AppModel.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/BackgroundTask.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <ctime>

namespace quarrow::app {

bool AppModel::saveProject(const Path& url) {
    // Saved elsewhere, the project leaves its posts behind: the pending ones are written where they belong.
    if (url != projectURL_) savePendingPosts();
    const Path folder = settings_->projectFolder(url);
    const Path target = folder / url.filename();
    try {
        AppSettings::prepare(target.parent_path());
    } catch (const std::exception&) {
        // The write below fails and says why.
    }
    std::optional<Path> keptAside;
    try {
        const ProjectDocument document = makeDocument(true);
        const std::string bytes = document.encoded();
        // A project opened with part of its media or entries missing holds less than its file: the file as
        // it was is kept beside the new one instead of being cut down in silence.
        std::error_code error;
        if (openLeftOut_ && std::filesystem::exists(target, error)) keptAside = base::moveAside(target, "before save");
        base::writeFileAtomically(target, bytes);
    } catch (const std::exception& failure) {
        setErrorMessage("Couldn't save: " + std::string(failure.what()));
        return false;
    }
    const bool looseOld =
        standardized(target) != standardized(url) && projectURL_ && standardized(url) == standardized(*projectURL_);
    std::error_code error;
    if (looseOld && std::filesystem::exists(url, error)) {
        // A failed move leaves the old file where it was; the save itself succeeded.
        QFile::moveToTrash(QString::fromStdString(url.string()));
    }
    setProjectURL(target);
    // Readings made before the first save, or before a save under a new name or place, reach its folder.
    for (const auto& ride : rides_)
        if (ride->engine()) saveEngine(*ride);
    markSaved(std::nullopt);
    openLeftOut_ = false;
    std::string text = "Saved " + target.stem().string();
    if (keptAside) text += "; the file as opened is kept as " + keptAside->filename().string();
    showToast(std::move(text));
    return true;
}

void AppModel::saveCurrent() {
    if (!projectURL_) {
        setSaveSheet(SaveSheetRequest::save());
        return;
    }
    saveProject(*projectURL_);
}

std::optional<std::string> AppModel::signature() const { return signatureOf(signatureDocument()); }

ProjectDocument AppModel::signatureDocument() const {
    ProjectDocument document = makeDocument(false);
    document.activeTimelineID.reset();
    return document;
}

std::optional<std::string> AppModel::signatureOf(const ProjectDocument& document) {
    try {
        // Only ever compared, never written: the compact text is the same token at a third less work.
        return base::writeJson(document.toJson(), base::Layout::compact, base::Slashes::plain);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void AppModel::markSaved(std::optional<base::Date> date) {
    // The signature saved is the current one too: the window's next question needs no second encoding.
    currentSignature_ = signature();
    signatureStale_ = false;
    setSavedSignature(currentSignature_);
    setSavedAt(date.value_or(base::Date::now()));
}

bool AppModel::isEdited() const {
    if (!savedSignature_) return hasContent();
    if (signatureStale_) {
        currentSignature_ = signature();
        signatureStale_ = false;
    }
    return !currentSignature_ || *currentSignature_ != *savedSignature_;
}

bool AppModel::hasContent() const {
    return !rides_.empty() || !photos_.empty() || !activities_.empty() || !timeline_.empty() || music_.has_value() ||
           timelines_.size() > 1;
}

std::string AppModel::suggestedProjectName() const {
    std::optional<base::Date> date;
    if (!rides_.empty()) {
        const auto& ride = *rides_.front()->cameraRide();
        date = ride.telemetry().utcAtZero ? ride.telemetry().utcAtZero : ride.creationDate();
    }
    if (!date && !photos_.empty()) date = photos_.front()->photo()->captureDate();
    if (!date && pendingImport_) {
        for (const auto& path : *pendingImport_) {
            const QFileInfo info(QString::fromStdString(path.string()));
            const QDateTime born = info.birthTime();
            if (born.isValid()) {
                date = base::Date{static_cast<double>(born.toMSecsSinceEpoch()) / 1000.0};
                break;
            }
        }
    }
    if (!date) return "Untitled";
    return "Ride " + base::localizedDate(*date, base::DateStyle::abbreviated, base::TimeStyle::omitted);
}

std::string AppModel::projectStatus() const {
    if (!projectURL_) return hasContent() ? "Not saved" : "New project";
    if (isEdited()) return "Edited · not saved";
    if (!savedAt_) return "Saved";
    const auto today = base::localizedDate(base::Date::now(), base::DateStyle::abbreviated, base::TimeStyle::omitted);
    const auto day = base::localizedDate(*savedAt_, base::DateStyle::abbreviated, base::TimeStyle::omitted);
    return "Saved " + base::localizedDate(*savedAt_,
                                          day == today ? base::DateStyle::omitted : base::DateStyle::abbreviated,
                                          base::TimeStyle::shortened);
}

void AppModel::newProject() {
    savePendingPosts();
    nextProjectGeneration();
    if (copyTask_) copyTask_.cancel();
    engineTask_.cancel();
    engineTask_ = TaskHandle();
    setEngineJobs({});
    setEngineEvidence(std::nullopt);
    setProjectBike(std::nullopt);
    setRides({});
    setPhotos({});
    setActivities({});
    setAlignRideID(std::nullopt);
    setTimeline({});
    setTimelines({ProjectTimeline::fresh(ProjectDocument::firstTimelineID(), "Main")});
    setActiveTimelineID(ProjectDocument::firstTimelineID());
    setTimelineToRename(std::nullopt);
    setTimelineToDelete(std::nullopt);
    setSelectedRideID(std::nullopt);
    setSelectedPhotoID(std::nullopt);
    setSelectedClipID(std::nullopt);
    setCompareAID(std::nullopt);
    setCompareBID(std::nullopt);
    setSyncMarksByPair({});
    setFramingsByPair({});
    setNameA("A");
    setNameB("B");
    setMusic(std::nullopt);
    setMusicSettings(ProjectTimeline::fresh(ProjectDocument::firstTimelineID(), "Main").musicSettings);
    setDefaultTransition(ClipTransition());
    setStartFade(0);
    setEndFade(0);
    setLook(ImageAdjustments());
    setAdjustScope(AdjustScope::clip);
    for (auto& [id, task] : renderTasks_) task.cancel();
    renderTasks_.clear();
    setPosts({});
    setPostFolders({});
    setPostFacts({});
    setSelectedPostID(std::nullopt);
    setProjectURL(std::nullopt);
    setSavedSignature(std::nullopt);
    setSavedAt(std::nullopt);
    setPendingImport(std::nullopt);
    setMode(WorkspaceMode::edit);
    openLeftOut_ = false;
    if (openWorking_) history().endWork();
    openWorking_ = false;
    history().reset();
}

}  // namespace quarrow::app
