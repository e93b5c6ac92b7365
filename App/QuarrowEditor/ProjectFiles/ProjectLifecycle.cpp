// Leaving a project and moving it: the one place where New Project, Open, Save As, Rename and Copy Media
// into Project tell the model's parts, and where the model's project fields go back to a new project's.

#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/UndoTracker.h"
#include "ProjectFiles/ProjectLock.h"

#include <utility>

namespace quarrow::app {

void ProjectSession::leaveProject() {
    auto& work = RunningWork::of(model_);
    // Post edits of the last moment go to the folders they were made for while the posts are still here.
    work.savePendingPosts();
    // What would land in the project left behind stops; renders and exports go on into their own files.
    RunningWork::stop(work.decide(ProjectChange::replace));
    model_.nextProjectGeneration();
    model_.forEachPart([](ModelPart& part) { part.projectReplaced(); });
    clearProject();
    // The old project's steps go with it: undone in the next one, they would bring it back half way.
    UndoTracker::of(model_).history().reset();
}

bool ProjectSession::holds(const Path& file) const {
    // A hold whose lock file could not be made keeps no other editor out: one may have opened the file since.
    // The file, not its name: a link to the project, or its name in another letter case on a drive that ignores
    // case, leads to the same lock file.
    return lock_ && lock_->held() && lock_->keeps(file);
}

std::optional<std::string> ProjectSession::rewriteRefusal() {
    if (openWorking_) return "A project is still opening. Try again once it has opened.";
    if (!model_.projectURL()) return std::nullopt;
    if (newerVersion_) return newerVersionMessage(*model_.projectURL(), *newerVersion_);
    if (holds(*model_.projectURL())) return std::nullopt;
    try {
        auto lock = std::make_unique<ProjectLock>(*model_.projectURL());
        if (lock->held()) lock_ = std::move(lock);
    } catch (const ProjectLock::HeldElsewhere& held) {
        return std::string(held.what()) + " Close it there first.";
    }
    return std::nullopt;
}

void ProjectSession::afterOpen(std::function<void()> work, std::function<void()> dropped) {
    if (!openWorking_) {
        if (work) work();
        return;
    }
    afterOpen_.emplace_back(std::move(work), std::move(dropped));
}

void ProjectSession::runAfterOpen() {
    // Each may start an open of its own, which then keeps what is still to run.
    while (!afterOpen_.empty() && !openWorking_) {
        auto work = std::move(afterOpen_.front().first);
        afterOpen_.erase(afterOpen_.begin());
        if (work) work();
    }
}

void ProjectSession::dropAfterOpen() {
    for (auto waiting = std::exchange(afterOpen_, {}); auto& [work, dropped] : waiting)
        if (dropped) dropped();
}

void ProjectSession::announceMove(const ProjectMove& move) {
    RunningWork::of(model_).savePendingPosts();
    model_.forEachPart([&move](ModelPart& part) { part.projectMoved(move); });
}

void ProjectSession::clearProject() {
    // From here the model holds no project whole: nothing may be saved over the file it came from.
    model_.setProjectURL(std::nullopt);
    model_.setSavedSignature(std::nullopt);
    model_.setSavedAt(std::nullopt);
    model_.setPendingImport(std::nullopt);
    model_.setCopyMediaPrompt(std::nullopt);
    model_.setEngineSheet(std::nullopt);
    model_.setNewPostRequest(std::nullopt);

    model_.setEngineJobs({});
    model_.setEngineEvidence(std::nullopt);
    model_.setEvidenceLoading(std::nullopt);
    model_.setProjectBike(std::nullopt);

    model_.setSelectedRideID(std::nullopt);
    model_.setSelectedPhotoID(std::nullopt);
    model_.setSelectedClipID(std::nullopt);
    model_.setSelectedTextID(std::nullopt);
    model_.setSelectedEffectID(std::nullopt);
    model_.setAlignRideID(std::nullopt);
    model_.setAdjustTimeActivityID(std::nullopt);
    model_.setTimelineToRename(std::nullopt);
    model_.setTimelineToDelete(std::nullopt);

    model_.setCompareAID(std::nullopt);
    model_.setCompareBID(std::nullopt);
    model_.setCompareMode(CompareMode::race);
    model_.setCompareLayout(LayoutChoice::automatic);
    model_.setNameA("A");
    model_.setNameB("B");
    model_.setCompareSync(RideAlignment::Method::gps);
    model_.setSyncMarksByPair({});
    model_.setFramingsByPair({});
    model_.setCompareMarking(true);

    model_.setRides({});
    model_.setPhotos({});
    model_.setActivities({});
    model_.setLeftOutIDs({});

    // The working timeline keeps its overlay, format and widget totals: a new project starts from them, and
    // an opened one replaces them with its own.
    const ProjectTimeline main = ProjectTimeline::fresh(ProjectDocument::firstTimelineID(), "Main");
    model_.setTimeline({});
    model_.setTimelines({main});
    model_.setActiveTimelineID(main.id);
    model_.setMusic(std::nullopt);
    model_.setMusicSettings(main.musicSettings);
    model_.setDefaultTransition(main.transition);
    model_.setStartFade(main.startFade);
    model_.setEndFade(main.endFade);
    model_.setLook(ImageAdjustments());
    model_.setAdjustScope(AdjustScope::clip);

    model_.setPosts({});
    model_.setPostFolders({});
    model_.setPostFacts({});
    model_.setPostFactsLoading({});
    model_.setSelectedPostID(std::nullopt);
    model_.setRenderProgress({});
    model_.setRenderErrors({});
}

void ProjectSession::projectReplaced() {
    openLeftOut_ = false;
    leftOut_ = {};
    unread_.clear();
    openAlert_.reset();
    held_ = {};
    told_.clear();
    newerVersion_.reset();
    finishPendingRename();
    abandonOpen();
    dropAfterOpen();
}

void ProjectSession::projectMoved(const ProjectMove&) {
    // The session is what moves the project: the file it names is set where the move happens.
}

}  // namespace quarrow::app
