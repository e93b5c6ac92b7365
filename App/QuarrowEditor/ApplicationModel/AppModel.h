#pragma once

#include "ApplicationModel/AdjustScope.h"
#include "ApplicationModel/EngineJob.h"
#include "ApplicationModel/ModelPart.h"
#include "ApplicationModel/ModelRecords.h"
#include "ApplicationModel/NewPostRequest.h"
#include "ApplicationModel/ProjectTimeline.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Align/SyncMark.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Audio/MusicSettings.h"
#include "QuarrowKit/Engine/EngineProfile.h"
#include "QuarrowKit/Publish/PublishLibrary.h"
#include "QuarrowKit/Publish/PublishPost.h"
#include "QuarrowKit/Publish/RideFacts.h"
#include "QuarrowKit/Render/CompareMode.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Render/MontageMetrics.h"
#include "QuarrowKit/Render/Transition.h"
#include "QuarrowKit/Telemetry/DataLaneKind.h"
#include "QuarrowKit/Widgets/LogoOverlay.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/TextOverlay.h"
#include "Support/BackgroundTask.h"
#include "Support/Observable.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace quarrow {
class EngineEvidence;
}  // namespace quarrow

namespace quarrow::app {

class ActivityItem;
class AppSettings;
class PhotoItem;
class RideItem;
class Scheduler;
class SettingsStore;

/// The one model of the program: the open project (rides, photos, activities, named timelines, the
/// comparison, posts), the working copy of the active timeline, the window's state and the progress of
/// running work. Made once, before any window; an opened or new project is loaded into the same object.
///
/// Every observed field has a `Field` and notifies through `changed` after it is stored: on change for
/// types with an equality, on every set for those without (rides, photos, activities, timelines, music,
/// the sheet requests, the engine evidence progress). The cached engine evidence, the publish-library flag
/// and the settings object are not observed. The model holds state and the few lookups everything needs;
/// each feature's operations live in its own folder, as a part the model owns (`part`, a `ModelPart`) or as
/// free functions over the model, so that adding a feature never touches this class.
///
/// GUI thread only. Timed rules wait through the `Scheduler`; the preferences and the model's own two keys
/// ("visibleLanes", "logo") live in the `SettingsStore`. Both must outlive the model.
class AppModel final : public QObject, public Observable<AppModel> {
    Q_OBJECT
public:
    // The observed rows of the field table, in its order. Not observed, so without a `Field`: settings,
    // the render, export and post-save task tables and engineTask (kept by `RunningWork`),
    // publishLibraryLoaded, engineEvidence and the undo history (kept by `UndoTracker`).
    enum class Field {
        rides,
        selectedRideID,
        photos,
        activities,
        aligning,
        alignRideID,
        adjustTimeActivityID,
        selectedPhotoID,
        mode,
        showingDetail,
        overlay,
        look,
        adjustScope,
        adjustClipboard,
        beforeAfter,
        presetID,
        importing,
        photosCopying,
        photosProgress,
        errorMessage,
        compareAID,
        compareBID,
        compareMode,
        compareLayout,
        compareAudio,
        nameA,
        nameB,
        compareSync,
        syncMarksByPair,
        compareMarking,
        framingsByPair,
        timelines,
        activeTimelineID,
        timelineToRename,
        timelineToDelete,
        renamingProject,
        timeline,
        defaultTransition,
        startFade,
        endFade,
        montageMetrics,
        selectedClipID,
        toast,
        toastUndo,
        music,
        musicSettings,
        musicLoading,
        visibleLanes,
        editorInspectorTab,
        projectURL,
        savedSignature,
        savedAt,
        saveSheet,
        pendingImport,
        copyStatus,
        workRevision,
        copyMediaPrompt,
        openAnywayQuestion,
        saveOverQuestion,
        posts,
        selectedPostID,
        postFolders,
        postFacts,
        postFactsLoading,
        renderProgress,
        renderErrors,
        newPostRequest,
        publishLibrary,
        exportsRevision,
        projectBike,
        engineJobs,
        engineSheet,
        evidenceLoading,
        selectedTextID,
        selectedEffectID,
        leftOutIDs,
    };

    using Id = base::Uuid;
    using OptionalId = std::optional<base::Uuid>;
    using Path = std::filesystem::path;
    template <class T>
    using Items = std::vector<std::shared_ptr<T>>;
    using Done = std::function<void()>;

    /// Starts with one empty timeline "Main" and reads the two keys of its own ("logo" into the overlay,
    /// "visibleLanes") and the preferences; it writes none of them.
    AppModel(Scheduler& scheduler, SettingsStore& store, QObject* parent = nullptr);
    /// Destroys the parts, the last made first, while the fields they refer to are still there.
    ~AppModel() override;

    // ── State ───────────────────────────────────────────────────────────────────────────────────────
    const Items<RideItem>& rides() const { return rides_; }
    void setRides(Items<RideItem> v) { setAlways(Field::rides, rides_, std::move(v)); }
    const OptionalId& selectedRideID() const { return selectedRideID_; }
    void setSelectedRideID(OptionalId v) { set(Field::selectedRideID, selectedRideID_, v); }
    const Items<PhotoItem>& photos() const { return photos_; }
    void setPhotos(Items<PhotoItem> v) { setAlways(Field::photos, photos_, std::move(v)); }
    const Items<ActivityItem>& activities() const { return activities_; }
    void setActivities(Items<ActivityItem> v) { setAlways(Field::activities, activities_, std::move(v)); }
    int aligning() const { return aligning_; }
    void setAligning(int v) { set(Field::aligning, aligning_, v); }
    const OptionalId& alignRideID() const { return alignRideID_; }
    void setAlignRideID(OptionalId v) { set(Field::alignRideID, alignRideID_, v); }
    const OptionalId& adjustTimeActivityID() const { return adjustTimeActivityID_; }
    void setAdjustTimeActivityID(OptionalId v) { set(Field::adjustTimeActivityID, adjustTimeActivityID_, v); }
    const OptionalId& selectedPhotoID() const { return selectedPhotoID_; }
    void setSelectedPhotoID(OptionalId v) { set(Field::selectedPhotoID, selectedPhotoID_, v); }
    WorkspaceMode mode() const { return mode_; }
    void setMode(WorkspaceMode v) { set(Field::mode, mode_, v); }
    bool showingDetail() const { return showingDetail_; }
    void setShowingDetail(bool v) { set(Field::showingDetail, showingDetail_, v); }
    const OverlayConfig& overlay() const { return overlay_; }
    void setOverlay(OverlayConfig v) { set(Field::overlay, overlay_, std::move(v)); }
    const ImageAdjustments& look() const { return look_; }
    void setLook(ImageAdjustments v) { set(Field::look, look_, std::move(v)); }
    AdjustScope adjustScope() const { return adjustScope_; }
    void setAdjustScope(AdjustScope v) { set(Field::adjustScope, adjustScope_, v); }
    const std::optional<ImageAdjustments>& adjustClipboard() const { return adjustClipboard_; }
    void setAdjustClipboard(std::optional<ImageAdjustments> v) {
        set(Field::adjustClipboard, adjustClipboard_, std::move(v));
    }
    bool beforeAfter() const { return beforeAfter_; }
    void setBeforeAfter(bool v) { set(Field::beforeAfter, beforeAfter_, v); }
    const std::string& presetID() const { return presetID_; }
    void setPresetID(std::string v) { set(Field::presetID, presetID_, std::move(v)); }
    int importing() const { return importing_; }
    void setImporting(int v) { set(Field::importing, importing_, v); }
    int photosCopying() const { return photosCopying_; }
    void setPhotosCopying(int v) { set(Field::photosCopying, photosCopying_, v); }
    const std::optional<double>& photosProgress() const { return photosProgress_; }
    void setPhotosProgress(std::optional<double> v) { set(Field::photosProgress, photosProgress_, v); }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<std::string> v) {
        errorTitle_.reset();
        set(Field::errorMessage, errorMessage_, std::move(v));
    }
    /// The alert's title for `errorMessage`, what failed ("Couldn't save"); none from `setErrorMessage`.
    const std::optional<std::string>& errorTitle() const { return errorTitle_; }
    /// `errorMessage` with the title it is shown under; the title is in place when the change is told.
    void setError(std::string title, std::string message) {
        errorTitle_ = std::move(title);
        set(Field::errorMessage, errorMessage_, std::optional<std::string>(std::move(message)));
    }
    const OptionalId& compareAID() const { return compareAID_; }
    void setCompareAID(OptionalId v) { set(Field::compareAID, compareAID_, v); }
    const OptionalId& compareBID() const { return compareBID_; }
    void setCompareBID(OptionalId v) { set(Field::compareBID, compareBID_, v); }
    CompareMode compareMode() const { return compareMode_; }
    void setCompareMode(CompareMode v) { set(Field::compareMode, compareMode_, v); }
    LayoutChoice compareLayout() const { return compareLayout_; }
    void setCompareLayout(LayoutChoice v) { set(Field::compareLayout, compareLayout_, v); }
    CompareAudio compareAudio() const { return compareAudio_; }
    void setCompareAudio(CompareAudio v) { set(Field::compareAudio, compareAudio_, v); }
    const std::string& nameA() const { return nameA_; }
    void setNameA(std::string v) { set(Field::nameA, nameA_, std::move(v)); }
    const std::string& nameB() const { return nameB_; }
    void setNameB(std::string v) { set(Field::nameB, nameB_, std::move(v)); }
    RideAlignment::Method compareSync() const { return compareSync_; }
    void setCompareSync(RideAlignment::Method v) { set(Field::compareSync, compareSync_, v); }
    const std::map<std::string, std::vector<SyncMark>>& syncMarksByPair() const { return syncMarksByPair_; }
    void setSyncMarksByPair(std::map<std::string, std::vector<SyncMark>> v) {
        set(Field::syncMarksByPair, syncMarksByPair_, std::move(v));
    }
    bool compareMarking() const { return compareMarking_; }
    void setCompareMarking(bool v) { set(Field::compareMarking, compareMarking_, v); }
    const std::map<std::string, std::vector<FramingSet>>& framingsByPair() const { return framingsByPair_; }
    void setFramingsByPair(std::map<std::string, std::vector<FramingSet>> v) {
        set(Field::framingsByPair, framingsByPair_, std::move(v));
    }
    /// Stores ride A and B, their names and the marks and framings of every pair, and only then tells each
    /// change, so that no observer sees half a pair (A already B's ride while B is not yet A's).
    void setComparePair(OptionalId a, OptionalId b, std::string nameA, std::string nameB,
                        std::map<std::string, std::vector<SyncMark>> marksByPair,
                        std::map<std::string, std::vector<FramingSet>> framingsByPair);
    const std::vector<ProjectTimeline>& timelines() const { return timelines_; }
    void setTimelines(std::vector<ProjectTimeline> v) { setAlways(Field::timelines, timelines_, std::move(v)); }
    const Id& activeTimelineID() const { return activeTimelineID_; }
    void setActiveTimelineID(Id v) { set(Field::activeTimelineID, activeTimelineID_, v); }
    const OptionalId& timelineToRename() const { return timelineToRename_; }
    void setTimelineToRename(OptionalId v) { set(Field::timelineToRename, timelineToRename_, v); }
    const OptionalId& timelineToDelete() const { return timelineToDelete_; }
    void setTimelineToDelete(OptionalId v) { set(Field::timelineToDelete, timelineToDelete_, v); }
    bool renamingProject() const { return renamingProject_; }
    void setRenamingProject(bool v) { set(Field::renamingProject, renamingProject_, v); }
    /// The clips of the active timeline.
    const std::vector<TimelineClip>& timeline() const { return timeline_; }
    void setTimeline(std::vector<TimelineClip> v) { set(Field::timeline, timeline_, std::move(v)); }
    const ClipTransition& defaultTransition() const { return defaultTransition_; }
    void setDefaultTransition(ClipTransition v) { set(Field::defaultTransition, defaultTransition_, v); }
    double startFade() const { return startFade_; }
    void setStartFade(double v) { set(Field::startFade, startFade_, v); }
    double endFade() const { return endFade_; }
    void setEndFade(double v) { set(Field::endFade, endFade_, v); }
    MontageMetrics montageMetrics() const { return montageMetrics_; }
    void setMontageMetrics(MontageMetrics v) { set(Field::montageMetrics, montageMetrics_, v); }
    const OptionalId& selectedClipID() const { return selectedClipID_; }
    void setSelectedClipID(OptionalId v) { set(Field::selectedClipID, selectedClipID_, v); }
    const std::optional<std::string>& toast() const { return toast_; }
    /// Another text, or none, takes away an Undo offered beside the one before.
    void setToast(std::optional<std::string> v) {
        if (v != toast_) setToastUndo(false);
        set(Field::toast, toast_, std::move(v));
    }
    /// The toast offers Undo beside its text (`UndoTracker::offerUndo`), the text it shows then.
    bool toastUndo() const { return toastUndo_; }
    void setToastUndo(bool v) {
        if (v && !toastUndo_) undoToast_ = toast_.value_or("");
        set(Field::toastUndo, toastUndo_, v);
    }
    const std::optional<MusicBed>& music() const { return music_; }
    void setMusic(std::optional<MusicBed> v) { setAlways(Field::music, music_, std::move(v)); }
    const MusicSettings& musicSettings() const { return musicSettings_; }
    void setMusicSettings(MusicSettings v) { set(Field::musicSettings, musicSettings_, v); }
    bool musicLoading() const { return musicLoading_; }
    void setMusicLoading(bool v) { set(Field::musicLoading, musicLoading_, v); }
    /// The data lanes shown under the ride editor's strip; every assignment stores what it changed in the
    /// list "visibleLanes", whose names of lanes this version does not know stay.
    const std::set<DataLaneKind>& visibleLanes() const { return visibleLanes_; }
    void setVisibleLanes(std::set<DataLaneKind> v);
    EditorInspectorTab editorInspectorTab() const { return editorInspectorTab_; }
    void setEditorInspectorTab(EditorInspectorTab v) { set(Field::editorInspectorTab, editorInspectorTab_, v); }
    /// The project file; none while never saved. Every assignment of a file notes it as a recent project.
    const std::optional<Path>& projectURL() const { return projectURL_; }
    void setProjectURL(std::optional<Path> v);
    AppSettings& settings() { return *settings_; }
    const AppSettings& settings() const { return *settings_; }
    /// The clock the model's timed rules wait on; views wait on it too, so that tests drive their pauses.
    Scheduler& scheduler() const { return scheduler_; }
    const std::optional<std::string>& savedSignature() const { return savedSignature_; }
    void setSavedSignature(std::optional<std::string> v) { set(Field::savedSignature, savedSignature_, std::move(v)); }
    const std::optional<base::Date>& savedAt() const { return savedAt_; }
    void setSavedAt(std::optional<base::Date> v) { set(Field::savedAt, savedAt_, v); }
    const std::optional<SaveSheetRequest>& saveSheet() const { return saveSheet_; }
    void setSaveSheet(std::optional<SaveSheetRequest> v) { set(Field::saveSheet, saveSheet_, v); }
    const std::optional<std::vector<Path>>& pendingImport() const { return pendingImport_; }
    void setPendingImport(std::optional<std::vector<Path>> v) {
        set(Field::pendingImport, pendingImport_, std::move(v));
    }
    const std::optional<CopyStatus>& copyStatus() const { return copyStatus_; }
    void setCopyStatus(std::optional<CopyStatus> v) { set(Field::copyStatus, copyStatus_, std::move(v)); }
    /// Moves on whenever work enters or leaves `RunningWork`'s register, so that what shows it asks again.
    std::uint64_t workRevision() const { return workRevision_; }
    void setWorkRevision(std::uint64_t v) { set(Field::workRevision, workRevision_, v); }
    const std::optional<MediaSummary>& copyMediaPrompt() const { return copyMediaPrompt_; }
    void setCopyMediaPrompt(std::optional<MediaSummary> v) {
        set(Field::copyMediaPrompt, copyMediaPrompt_, std::move(v));
    }
    const std::optional<OpenAnywayQuestion>& openAnywayQuestion() const { return openAnywayQuestion_; }
    void setOpenAnywayQuestion(std::optional<OpenAnywayQuestion> v) {
        set(Field::openAnywayQuestion, openAnywayQuestion_, std::move(v));
    }
    const std::optional<SaveOverQuestion>& saveOverQuestion() const { return saveOverQuestion_; }
    void setSaveOverQuestion(std::optional<SaveOverQuestion> v) {
        set(Field::saveOverQuestion, saveOverQuestion_, std::move(v));
    }
    const std::vector<PublishPost>& posts() const { return posts_; }
    void setPosts(std::vector<PublishPost> v) { set(Field::posts, posts_, std::move(v)); }
    const OptionalId& selectedPostID() const { return selectedPostID_; }
    void setSelectedPostID(OptionalId v) { set(Field::selectedPostID, selectedPostID_, v); }
    const std::map<Id, Path>& postFolders() const { return postFolders_; }
    void setPostFolders(std::map<Id, Path> v) { set(Field::postFolders, postFolders_, std::move(v)); }
    const std::map<Id, RideFacts>& postFacts() const { return postFacts_; }
    void setPostFacts(std::map<Id, RideFacts> v) { set(Field::postFacts, postFacts_, std::move(v)); }
    const std::set<Id>& postFactsLoading() const { return postFactsLoading_; }
    void setPostFactsLoading(std::set<Id> v) { set(Field::postFactsLoading, postFactsLoading_, std::move(v)); }
    const std::map<Id, double>& renderProgress() const { return renderProgress_; }
    void setRenderProgress(std::map<Id, double> v) { set(Field::renderProgress, renderProgress_, std::move(v)); }
    const std::map<Id, std::string>& renderErrors() const { return renderErrors_; }
    void setRenderErrors(std::map<Id, std::string> v) { set(Field::renderErrors, renderErrors_, std::move(v)); }
    const std::optional<NewPostRequest>& newPostRequest() const { return newPostRequest_; }
    void setNewPostRequest(std::optional<NewPostRequest> v) {
        setAlways(Field::newPostRequest, newPostRequest_, std::move(v));
    }
    const PublishLibrary& publishLibrary() const { return publishLibrary_; }
    void setPublishLibrary(PublishLibrary v) { set(Field::publishLibrary, publishLibrary_, std::move(v)); }
    bool publishLibraryLoaded() const { return publishLibraryLoaded_; }
    void setPublishLibraryLoaded(bool v) { publishLibraryLoaded_ = v; }
    int exportsRevision() const { return exportsRevision_; }
    void setExportsRevision(int v) { set(Field::exportsRevision, exportsRevision_, v); }
    const std::optional<EngineProfile>& projectBike() const { return projectBike_; }
    void setProjectBike(std::optional<EngineProfile> v) { set(Field::projectBike, projectBike_, std::move(v)); }
    const std::vector<EngineJob>& engineJobs() const { return engineJobs_; }
    void setEngineJobs(std::vector<EngineJob> v) { set(Field::engineJobs, engineJobs_, std::move(v)); }
    const std::optional<EngineSheetRequest>& engineSheet() const { return engineSheet_; }
    void setEngineSheet(std::optional<EngineSheetRequest> v) {
        setAlways(Field::engineSheet, engineSheet_, std::move(v));
    }
    /// One ride's engine evidence, kept for reuse; not observed.
    using Evidence = std::pair<Id, std::shared_ptr<const EngineEvidence>>;
    const std::optional<Evidence>& engineEvidence() const { return engineEvidence_; }
    void setEngineEvidence(std::optional<Evidence> v) { engineEvidence_ = std::move(v); }
    const std::optional<std::pair<Id, double>>& evidenceLoading() const { return evidenceLoading_; }
    void setEvidenceLoading(std::optional<std::pair<Id, double>> v) {
        setAlways(Field::evidenceLoading, evidenceLoading_, v);
    }
    const OptionalId& selectedTextID() const { return selectedTextID_; }
    void setSelectedTextID(OptionalId v) { set(Field::selectedTextID, selectedTextID_, v); }
    const OptionalId& selectedEffectID() const { return selectedEffectID_; }
    void setSelectedEffectID(OptionalId v) { set(Field::selectedEffectID, selectedEffectID_, v); }
    /// What the project's open could not load and the project file still holds, each ride, photo and activity by
    /// the id that stands for it (a comparison place may name one); an item that loads one again takes its id and
    /// leaves this set.
    const std::set<Id>& leftOutIDs() const { return leftOutIDs_; }
    void setLeftOutIDs(std::set<Id> v) { set(Field::leftOutIDs, leftOutIDs_, std::move(v)); }

    /// The first ride with that id; none for none.
    std::shared_ptr<RideItem> item(const OptionalId& id) const;
    /// The first photo with that id; none for none.
    std::shared_ptr<PhotoItem> photo(const OptionalId& id) const;
    /// The first activity with that id; none for none.
    std::shared_ptr<ActivityItem> activity(const OptionalId& id) const;
    /// The titles of a ride (first) or photo; empty for an id no item has.
    std::vector<TextOverlay> texts(const OptionalId& id) const;
    /// The sidebar's selection: a photo when one is selected, else the ride.
    OptionalId listSelection() const;
    void setListSelection(OptionalId id);
    std::shared_ptr<RideItem> selectedRide() const;
    /// Puts the logo into the overlay (always notifying) and, when `remember`, stores it under "logo" for
    /// new models. A slider's drag passes false at each step and remembers once, on release, so that a
    /// drag does not rewrite the settings file at every step.
    void setLogo(std::optional<LogoOverlay> logo, bool remember = true);
    /// Shows a one-line message that clears itself 2 s later unless another text replaced it. While the toast
    /// offers Undo, the message follows the offer's text (" · " between), and the offer stays until its own end.
    void showToast(std::string text);

    // ── Comparison pair ─────────────────────────────────────────────────────────────────────────────
    /// The sync marks of the current pair; writing sorts them by their time in ride A (stably).
    std::vector<SyncMark> compareMarks() const;
    void setCompareMarks(std::vector<SyncMark> marks);
    /// The framings of A and B of the current pair; two defaults when none are stored.
    std::vector<FramingSet> compareFramings() const;
    void setCompareFramings(std::vector<FramingSet> framings);

    /// Counts the projects this model has held: New Project and opening a project move it on, so that
    /// work of the one before (an import, a link pass, a song) applies nothing when it ends.
    std::uint64_t projectGeneration() const { return projectGeneration_; }
    void nextProjectGeneration() { ++projectGeneration_; }
    /// Counts the undos and redos that put a snapshot back, so that work started before one (a relinking
    /// pass) lands nothing computed from the state it replaced.
    std::uint64_t restoreGeneration() const { return restoreGeneration_; }
    void nextRestoreGeneration() { ++restoreGeneration_; }

    // ── Parts ───────────────────────────────────────────────────────────────────────────────────────
    /// The model's part of that type, made on first use as `Part(AppModel&)`. Parts are the model's own
    /// state, so a const model makes one as a mutable one would.
    template <class Part>
    Part& part() const {
        if (ModelPart* found = findPart(typeid(Part))) return static_cast<Part&>(*found);
        auto made = std::make_unique<Part>(const_cast<AppModel&>(*this));
        Part& result = *made;
        addPart(typeid(Part), std::move(made));
        return result;
    }

    /// Calls `visit` with every part made so far, in the order they were made; a part made meanwhile is
    /// visited too.
    void forEachPart(const std::function<void(ModelPart&)>& visit) const;

Q_SIGNALS:
    void changed(AppModel::Field field);

private:
    std::string pairKey() const;
    ModelPart* findPart(const std::type_info& type) const;
    void addPart(const std::type_info& type, std::unique_ptr<ModelPart> part) const;

    Scheduler& scheduler_;
    SettingsStore& store_;

    Items<RideItem> rides_;
    OptionalId selectedRideID_;
    Items<PhotoItem> photos_;
    Items<ActivityItem> activities_;
    int aligning_ = 0;
    OptionalId alignRideID_;
    OptionalId adjustTimeActivityID_;
    OptionalId selectedPhotoID_;
    WorkspaceMode mode_ = WorkspaceMode::edit;
    bool showingDetail_ = false;
    OverlayConfig overlay_;
    ImageAdjustments look_;
    AdjustScope adjustScope_ = AdjustScope::clip;
    std::optional<ImageAdjustments> adjustClipboard_;
    bool beforeAfter_ = false;
    std::string presetID_;
    int importing_ = 0;
    int photosCopying_ = 0;
    std::optional<double> photosProgress_;
    std::optional<std::string> errorMessage_;
    std::optional<std::string> errorTitle_;
    OptionalId compareAID_;
    OptionalId compareBID_;
    CompareMode compareMode_ = CompareMode::race;
    LayoutChoice compareLayout_ = LayoutChoice::automatic;
    CompareAudio compareAudio_ = CompareAudio::a;
    std::string nameA_ = "A";
    std::string nameB_ = "B";
    RideAlignment::Method compareSync_ = RideAlignment::Method::gps;
    std::map<std::string, std::vector<SyncMark>> syncMarksByPair_;
    bool compareMarking_ = true;
    std::map<std::string, std::vector<FramingSet>> framingsByPair_;
    std::vector<ProjectTimeline> timelines_;
    Id activeTimelineID_;
    OptionalId timelineToRename_;
    OptionalId timelineToDelete_;
    bool renamingProject_ = false;
    std::vector<TimelineClip> timeline_;
    ClipTransition defaultTransition_;
    double startFade_ = 0;
    double endFade_ = 0;
    MontageMetrics montageMetrics_ = MontageMetrics::perClip;
    OptionalId selectedClipID_;
    std::optional<std::string> toast_;
    bool toastUndo_ = false;
    std::string undoToast_;  // the text Undo was last offered beside
    std::optional<MusicBed> music_;
    MusicSettings musicSettings_;
    bool musicLoading_ = false;
    std::set<DataLaneKind> visibleLanes_;
    EditorInspectorTab editorInspectorTab_ = EditorInspectorTab::widgets;
    std::optional<Path> projectURL_;
    std::unique_ptr<AppSettings> settings_;
    std::optional<std::string> savedSignature_;
    std::optional<base::Date> savedAt_;
    std::optional<SaveSheetRequest> saveSheet_;
    std::optional<std::vector<Path>> pendingImport_;
    std::optional<CopyStatus> copyStatus_;
    std::uint64_t workRevision_ = 0;
    std::optional<MediaSummary> copyMediaPrompt_;
    std::optional<OpenAnywayQuestion> openAnywayQuestion_;
    std::optional<SaveOverQuestion> saveOverQuestion_;
    std::vector<PublishPost> posts_;
    OptionalId selectedPostID_;
    std::map<Id, Path> postFolders_;
    std::map<Id, RideFacts> postFacts_;
    std::set<Id> postFactsLoading_;
    std::map<Id, double> renderProgress_;
    std::map<Id, std::string> renderErrors_;
    std::optional<NewPostRequest> newPostRequest_;
    PublishLibrary publishLibrary_;
    bool publishLibraryLoaded_ = false;
    int exportsRevision_ = 0;
    std::optional<EngineProfile> projectBike_;
    std::vector<EngineJob> engineJobs_;
    std::optional<EngineSheetRequest> engineSheet_;
    std::optional<Evidence> engineEvidence_;
    std::optional<std::pair<Id, double>> evidenceLoading_;
    OptionalId selectedTextID_;
    OptionalId selectedEffectID_;
    std::set<Id> leftOutIDs_;

    std::uint64_t projectGeneration_ = 0;
    std::uint64_t restoreGeneration_ = 0;
    // After the fields, so that nothing a part refers to is gone when the parts go (which `~AppModel` sees
    // to first, in reverse order of making).
    mutable std::vector<std::pair<std::type_index, std::unique_ptr<ModelPart>>> parts_;
};

}  // namespace quarrow::app
