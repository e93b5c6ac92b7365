#pragma once

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AdjustScope.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/DropItem.h"
#include "ApplicationModel/EngineJob.h"
#include "ApplicationModel/ModelRecords.h"
#include "ApplicationModel/NewPostRequest.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/ProjectSnapshot.h"
#include "ApplicationModel/ProjectTimeline.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Align/SyncMark.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Audio/MusicSettings.h"
#include "QuarrowKit/Engine/EngineEvidence.h"
#include "QuarrowKit/Engine/EngineProfile.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Project/UndoHistory.h"
#include "QuarrowKit/Publish/PublishLibrary.h"
#include "QuarrowKit/Publish/PublishPost.h"
#include "QuarrowKit/Publish/RideFacts.h"
#include "QuarrowKit/Render/CompareMode.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Render/MontageMetrics.h"
#include "QuarrowKit/Render/Transition.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "QuarrowKit/Rides/Montage/MontageSegment.h"
#include "QuarrowKit/Telemetry/DataLaneKind.h"
#include "QuarrowKit/Widgets/LogoOverlay.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/TextOverlay.h"
#include "Support/BackgroundTask.h"
#include "Support/MediaCopier.h"
#include "Support/Observable.h"
#include "Support/Volumes.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrow::app {

class Scheduler;
class SettingsStore;

/// The eight colours that tell timelines apart, in the order timelines take them; the views map each name
/// to a colour of their own.
enum class TimelineColor { orange, cyan, green, pink, purple, yellow, mint, indigo };

constexpr std::array<base::EnumCase<TimelineColor>, 8> enumCases(TimelineColor) {
    return {{{TimelineColor::orange, "orange"},
             {TimelineColor::cyan, "cyan"},
             {TimelineColor::green, "green"},
             {TimelineColor::pink, "pink"},
             {TimelineColor::purple, "purple"},
             {TimelineColor::yellow, "yellow"},
             {TimelineColor::mint, "mint"},
             {TimelineColor::indigo, "indigo"}}};
}

/// A preset's shape in lowest terms: "16:9", "9:16", "4:5".
std::string aspectName(const ExportPreset& preset);

/// What the timeline list shows of a timeline.
struct TimelineSummary {
    int clips = 0;
    double duration = 0;  // seconds of the montage
    ExportPreset preset;
};

/// The timelines read back from a project file, and the file names of the songs that could not be loaded.
struct OpenedTimelines {
    std::vector<ProjectTimeline> timelines;
    std::vector<std::string> missingSongs;
};

/// The one model of the program: the open project (rides, photos, activities, named timelines, the
/// comparison, posts), the working copy of the active timeline, the window's state, the progress of
/// running work and the handles of the tasks doing it. Made once, before any window; an opened or new
/// project is loaded into the same object.
///
/// Every observed field has a `Field` and notifies through `changed` after it is stored: on change for
/// types with an equality, on every set for those without (rides, photos, activities, timelines, music,
/// the sheet requests, the engine evidence progress). Task tables, the engine task, the cached engine
/// evidence, the publish-library flag and the settings object are not observed. Operations are declared
/// here in sections per feature and defined in that feature's file.
///
/// GUI thread only. Timed rules wait through the `Scheduler`; the preferences and the model's own two keys
/// ("visibleLanes", "logo") live in the `SettingsStore`. Both must outlive the model.
class AppModel final : public QObject, public Observable<AppModel> {
    Q_OBJECT
public:
    // The observed rows of the field table, in its order. Not observed, so without a `Field`: settings,
    // the render, export and post-save task tables, publishLibraryLoaded, engineTask, engineEvidence and
    // the undo history.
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
        copyTask,
        copyMediaPrompt,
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
    void setErrorMessage(std::optional<std::string> v) { set(Field::errorMessage, errorMessage_, std::move(v)); }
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
    void setToast(std::optional<std::string> v) { set(Field::toast, toast_, std::move(v)); }
    const std::optional<MusicBed>& music() const { return music_; }
    void setMusic(std::optional<MusicBed> v) { setAlways(Field::music, music_, std::move(v)); }
    const MusicSettings& musicSettings() const { return musicSettings_; }
    void setMusicSettings(MusicSettings v) { set(Field::musicSettings, musicSettings_, v); }
    bool musicLoading() const { return musicLoading_; }
    void setMusicLoading(bool v) { set(Field::musicLoading, musicLoading_, v); }
    /// The data lanes shown under the ride editor's strip; every assignment stores the key "visibleLanes".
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
    /// The media copy in progress; an empty handle when none. Equal only to the same task.
    const TaskHandle& copyTask() const { return copyTask_; }
    void setCopyTask(TaskHandle v) { set(Field::copyTask, copyTask_, std::move(v)); }
    const std::optional<MediaSummary>& copyMediaPrompt() const { return copyMediaPrompt_; }
    void setCopyMediaPrompt(std::optional<MediaSummary> v) {
        set(Field::copyMediaPrompt, copyMediaPrompt_, std::move(v));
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
    /// Running post renders by post, exports by run and delayed post saves by post; not observed.
    std::map<Id, TaskHandle>& renderTasks() { return renderTasks_; }
    std::map<Id, TaskHandle>& exportTasks() { return exportTasks_; }
    std::map<Id, TaskHandle>& postSaveTasks() { return postSaveTasks_; }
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
    /// The task working through the engine queue; not observed.
    TaskHandle& engineTask() { return engineTask_; }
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

    /// The first ride with that id; none for none.
    std::shared_ptr<RideItem> item(const OptionalId& id) const;
    /// The first photo with that id; none for none.
    std::shared_ptr<PhotoItem> photo(const OptionalId& id) const;
    /// The titles of a ride (first) or photo; empty for an id no item has.
    std::vector<TextOverlay> texts(const OptionalId& id) const;
    /// Puts the logo into the overlay (always notifying) and, when `remember`, stores it under "logo" for
    /// new models. A slider's drag passes false at each step and remembers once, on release, so that a
    /// drag does not rewrite the settings file at every step.
    void setLogo(std::optional<LogoOverlay> logo, bool remember = true);
    /// Shows a one-line message that clears itself 2 s later unless another text replaced it.
    void showToast(std::string text);

    // ── Comparison pair ─────────────────────────────────────────────────────────────────────────────
    /// The sync marks of the current pair; writing sorts them by their time in ride A (stably).
    std::vector<SyncMark> compareMarks() const;
    void setCompareMarks(std::vector<SyncMark> marks);
    /// The framings of A and B of the current pair; two defaults when none are stored.
    std::vector<FramingSet> compareFramings() const;
    void setCompareFramings(std::vector<FramingSet> framings);
    /// Makes A ride B and the reverse, carrying the pair's marks (mirrored, with new ids), framings and labels.
    void swapCompareRides();

    // ── Thumbnails ──────────────────────────────────────────────────────────────────────────────────
    /// Stores the photo's picture (at most 320 pixels) once made on `interactiveWork`; an unreadable photo
    /// keeps none.
    void loadThumbnail(const std::shared_ptr<PhotoItem>& photo);
    /// Stores the camera ride's sidebar picture, its frame at half its length but at most 3 s.
    void loadThumbnail(const std::shared_ptr<RideItem>& ride);
    /// The ride's frame at `at` seconds, upright and at most 320 × 320; none when it cannot be made. Blocks
    /// while it decodes: any thread but the GUI's.
    static Image rideFrame(const Ride& ride, double at);
    /// `rideFrame` on `interactiveWork`, handed to `done` on the GUI thread while `guard` lives.
    static void thumbnail(std::shared_ptr<const Ride> ride, double at, const QObject* guard,
                          std::function<void(Image)> done);

    // ── Import, activity links, media copies, engine files ──────────────────────────────────────────
    /// The first activity with that id; none for none.
    std::shared_ptr<ActivityItem> activity(const OptionalId& id) const;
    /// The rides linked to the activity, in ride order.
    Items<RideItem> clips(const ActivityItem& activity) const;
    /// Adds the activity files not yet in the project, one at a time on `longWork` (a file already there,
    /// by standardized path, is skipped silently; a failing one names itself in `errorMessage`), then links
    /// the rides without a link when anything was added.
    void importActivities(std::vector<Path> urls, Done done = {});
    /// One `longWork` pass placing each ride on the candidates (all activities, or the one `only` names);
    /// the best rating wins, the first activity on a tie. Applied by id; a ride nobody places keeps its link.
    void autoLink(Items<RideItem> rides, OptionalId only = std::nullopt, Done done = {});
    /// Applies every ride's link again with its activity's current recording and the overlay's units.
    void refreshActivityLanes();
    /// Stores the Align Data sheet's result as the ride's link, correcting the camera's clock or the
    /// activity's as asked, moving `alsoShift` along, and re-linking what the corrections touched: one
    /// undo step. Nothing for an activity id the project lacks.
    void commitAlignment(const std::shared_ptr<RideItem>& ride, Id activityID, ActivityAlignment alignment,
                         bool correctCamera, bool correctActivity, Items<RideItem> alsoShift, Done done = {});
    /// The other rides linked to the same activity, from the same camera, placed by camera clock or by hand.
    Items<RideItem> sameCameraClips(const RideItem& ride) const;
    /// The other rides from the same camera without a GPS clock, linked or not.
    Items<RideItem> sameCameraClipsWithoutGPS(const RideItem& ride) const;
    /// Re-dates the activity to `seconds` of total shift and lines its rides up again: one undo step.
    void setTimeShift(const std::shared_ptr<ActivityItem>& activity, double seconds, Done done = {});
    /// Switches the ride between the activity's GPS and the camera's, and says which it now uses.
    void useActivityGPS(const std::shared_ptr<RideItem>& ride, bool value);
    /// Unlinks the activity's rides (back to camera GPS) and takes the activity out of the project.
    void remove(const std::shared_ptr<ActivityItem>& activity);

    /// Imports files of any kind: copied into the project first as the copy preference says (when `copy`),
    /// the first song as music, photos, activity files, and camera videos grouped into rides by recording;
    /// new rides are then lined up with the activities. One undo step, whatever the way out. A file whose
    /// path is not UTF-8 text is refused with a message naming it, since the project file could not hold it.
    void importURLs(std::vector<Path> urls, bool copy, Done done = {});
    /// Loads a song as the music of the timeline active now (a parked one if the user switched meanwhile).
    void setMusic(const Path& url, bool keepSettings, Done done = {});
    void removeMusic();
    /// The name of the clip's ride or photo; none when the source is gone.
    std::optional<std::string> sourceName(const TimelineClip& clip) const;
    /// The file types the import panel offers, as name filters ("*.mp4 *.MP4 …").
    static std::vector<std::string> importTypes();

    /// Whether an imported file is copied into the project under the preference.
    bool needsCopy(const Path& url) const;
    /// Copies the marked files (all outside the project folder with `all`, else those `needsCopy` picks)
    /// into "media" on `longWork`, showing `copyStatus`; hands over the list to use instead (same order),
    /// or none when the run was stopped ("Import stopped").
    void copyIntoProject(std::vector<Path> urls, bool all, std::function<void(std::optional<std::vector<Path>>)> done);
    /// Every media file the project uses, once each: chapters and GPX tracks, photos, activities, songs.
    std::vector<Path> mediaFiles() const;
    /// How many of `mediaFiles` lie outside the project folder.
    int mediaOutsideCount() const;
    /// The files with the other chapters of each camera video added, each once.
    static std::vector<Path> withChapters(const std::vector<Path>& urls);
    /// The name of the removable or external volume the file lies on; none for an internal one.
    std::optional<std::string> removableVolume(const Path& url) const;
    /// Where a media file lies: inside the project folder, on a removable volume, else in its folder. Asks
    /// the volumes: not while painting.
    FileLocation location(const Path& url) const;
    /// What "Copy Media into Project…" would copy: the media outside the project folder that are there and
    /// those missing, their bytes, the bytes another volume than the project's must hold and what that
    /// volume has free (the nearest existing folder's, for a project folder not made yet).
    MediaSummary mediaOutsideProject() const;
    /// "Copy Media into Project…": the Save sheet first for a project without file, else the question
    /// (`copyMediaPrompt`), or a message when nothing can be copied.
    void askToCopyMedia();
    /// Copies every media file outside the project folder into "media", points the project at the copies
    /// (reopening it) and saves it; `done` at the end, whatever happened.
    void copyMediaIntoProject(Done done = {});
    /// Where removable volumes are told; the system's by default.
    void setVolumes(std::shared_ptr<const Volumes> volumes);
    /// The volumes told so far, the system's when none were set; safe to use on any thread.
    std::shared_ptr<const Volumes> volumes() const;
    /// Where imports look for "From Photos": the default folder's.
    static Path photosCopiesFolder();

    /// The ride's engine reading file in "analysis": the first chapter's base name with a short digest of
    /// the chapter names and the first chapter's size, so that rides whose cards repeat names keep files
    /// apart. None for a project never saved.
    std::optional<Path> engineFile(const RideItem& ride) const;
    /// The name older projects used, `<base>.engine.json`: opening reads it when the new one is missing
    /// and the reading matches the ride.
    std::optional<Path> legacyEngineFile(const RideItem& ride) const;
    /// Writes the ride's reading to its file; nothing without a project file or a reading.
    void saveEngine(const RideItem& ride);

    /// Counts the projects this model has held: New Project and opening a project move it on, so that
    /// work of the one before (an import, a link pass, a song) applies nothing when it ends.
    std::uint64_t projectGeneration() const { return projectGeneration_; }
    void nextProjectGeneration() { ++projectGeneration_; }
    /// Undo work brackets opened by import and alignment work and not yet closed.
    int openWorkStepsForTesting() const { return openWorkSteps_; }
    /// Copy runs take these steps, and stop as a stop request would once `stopWhen` (called on the copying
    /// thread with each file's bytes so far) says so.
    void setCopyForTesting(MediaCopier::Options options, std::function<bool(std::int64_t)> stopWhen) {
        copyOptions_ = options;
        copyStopForTesting_ = std::move(stopWhen);
    }

    // ── Timeline lengths and montage segments ───────────────────────────────────────────────────────
    /// The play length of each clip of the active timeline.
    std::vector<double> timelineDurations() const;
    /// The play lengths of any timeline's clips: after their speed changes and, with a song whose cuts
    /// snap, moved onto its beats or bars.
    std::vector<double> durations(const std::vector<TimelineClip>& clips,
                                  const std::vector<ClipTransition>& transitions, const std::optional<MusicBed>& music,
                                  const MusicSettings& settings) const;
    /// One clip's length before beat snapping.
    double playLength(const TimelineClip& clip) const;
    /// The transition into each clip of the active timeline.
    std::vector<ClipTransition> workingTransitions() const;
    /// The montage segments of a timeline for an output size; clips of removed sources give none.
    std::vector<MontageSegment> segments(const ProjectTimeline& timeline, base::Size size) const;
    /// The project look laid over the ride's own settings.
    ImageAdjustments adjustments(const RideItem& ride) const;
    /// Builds the montage of a timeline at the preset's size and hands it to `done`: first waits for the
    /// horizon data its clips need, then builds on `longWork`. Fails with "Export failed: This timeline
    /// isn't in the project any more." or "Export failed: The timeline <name> is empty.", or with the
    /// builder's failure.
    void montage(const Id& timelineID, const ExportPreset& preset,
                 std::function<void(TaskResult<BuiltComposition>)> done);
    /// Reads the sensor data of the rides among `ids` whose horizon lock is on, one after another, and calls
    /// `done` when the last read has ended.
    void loadHorizons(const std::vector<Id>& ids, Done done);
    /// The clip count, length and preset of a timeline; 0 clips, 0 s and the default preset for an id that
    /// names none.
    TimelineSummary summary(const Id& timelineID) const;

    // ── Working timeline edits and selection ────────────────────────────────────────────────────────
    /// The cuts after the first clip that have a transition of their own.
    int customTransitionCount() const;
    /// Adds the ride's In–Out range as a clip, after the selected clip or at the end, selects it and
    /// announces it.
    void addToTimeline(const std::shared_ptr<RideItem>& ride, bool afterSelected);
    /// Adds the photo as a clip at the end, selects it and announces it.
    void addToTimeline(const std::shared_ptr<PhotoItem>& photo);
    /// The same into any timeline: the active one as above, a parked one at its end.
    void addToTimeline(const std::shared_ptr<RideItem>& ride, Id timelineID);
    void addToTimeline(const std::shared_ptr<PhotoItem>& photo, Id timelineID);
    /// "Add to Timeline" with one timeline, else "Add to " and the active timeline's name.
    std::string addToTimelineTitle() const;
    /// Moves a clip in front of `before`, or to the end when that names no clip.
    void moveClip(Id id, OptionalId before);
    /// Moves a clip by `by` places (±1 for a step, more to exchange two clips).
    void moveClip(Id id, int by);
    /// Sets or clears the transition into the clip at `index`.
    void setTransition(std::optional<ClipTransition> transition, std::size_t index);
    void resetTransitions();
    /// The active timeline's clips of that ride, numbered from 1.
    std::vector<TimelineUse> timelineUses(const RideItem& ride) const;
    /// Selects the clip and shows the timeline workspace.
    void showInTimeline(Id clipID);
    /// Opens the picture settings of a ride or photo in the edit workspace.
    void editAdjustments(Id itemID);
    /// The sidebar's selection: a photo when one is selected, else the ride.
    OptionalId listSelection() const;
    void setListSelection(OptionalId id);
    std::shared_ptr<RideItem> selectedRide() const;
    /// Changes the first title with that id on the rides, then the photos; titles parked with other
    /// timelines are not searched.
    void updateText(Id textID, const std::function<void(TextOverlay&)>& change);
    /// The project file's name without its extension; none while never saved.
    std::optional<std::string> projectName() const;

    // ── Duplicating, deleting and removing ──────────────────────────────────────────────────────────
    /// Copies a clip of the active timeline (new ids for it and each of its effects) right after it.
    void duplicateClip(Id clipID);
    void deleteClip(Id clipID);
    /// Takes the ride out of the project with its clips and titles on every timeline; deletes no file.
    void remove(const std::shared_ptr<RideItem>& ride);
    void remove(const std::shared_ptr<PhotoItem>& photo);

    // ── Named timelines ─────────────────────────────────────────────────────────────────────────────
    /// The active timeline packed from the working fields.
    ProjectTimeline currentTimeline() const;
    /// Writes `currentTimeline` over the active entry of `timelines`.
    void parkTimeline();
    /// Makes the timeline active by unpacking it into the working fields; parks nothing.
    void unpark(const ProjectTimeline& timeline);
    void switchTimeline(Id timelineID);
    /// Adds an empty timeline with the active one's look and titles (new title ids), and activates it.
    void newTimeline();
    /// Adds a copy after the timeline ("<name> copy"), with new clip and title ids, and activates it.
    void duplicateTimeline(Id timelineID);
    /// Renames a timeline to the trimmed name; a blank name changes nothing.
    void renameTimeline(Id timelineID, std::string_view name);
    /// Removes a timeline (never the last one); the active one hands over to its neighbour before it.
    void deleteTimeline(Id timelineID);
    /// The name, or the name with " 2", " 3", … so that no timeline has it (ignoring letter case).
    std::string freeTimelineName(std::string_view name) const;
    /// A timeline's content, active or parked; none for an unknown id.
    std::optional<ProjectTimeline> timelineState(const OptionalId& timelineID) const;
    TimelineColor color(const Id& timelineID) const;
    /// The timelines holding a clip of the item.
    std::vector<Id> timelines(const Id& itemID) const;
    /// The post's timeline, else the first.
    Id timelineID(const PublishPost& post) const;
    std::vector<PublishPost> posts(const Id& timelineID) const;
    void move(Id postID, Id timelineID);
    /// The same titles with new ids.
    static std::map<Id, std::vector<TextOverlay>> copies(const std::map<Id, std::vector<TextOverlay>>& texts);

    // ── Saved form of timelines ─────────────────────────────────────────────────────────────────────
    /// The timeline as the project file stores it, naming items by their places in `rides` and `photos`.
    /// Linux makes no bookmarks, so `bookmarks` changes nothing.
    ProjectDocument::TimelineEntry timelineEntry(const ProjectTimeline& timeline, bool bookmarks) const;
    /// Every timeline of a document, with the items it names looked up by document index (entries whose
    /// item did not load are left out) and each song loaded once on `longWork`. Changes no field but
    /// `musicLoading`.
    void openTimelines(const ProjectDocument& document, const std::map<std::size_t, Id>& rideIDs,
                       const std::map<std::size_t, Id>& photoIDs, std::function<void(OpenedTimelines)> done);

    // ── Project files: the document, open, save, new ────────────────────────────────────────────────
    /// The whole project as the project file holds it; the active timeline from its working fields, the
    /// older single-timeline keys from the first timeline. Linux makes no bookmarks: with `bookmarks` each
    /// ride entry writes an empty list, and no other entry carries any. Changes nothing.
    ProjectDocument makeDocument(bool bookmarks) const;
    /// Replaces the project by the document's: activities, then rides one at a time, then photos (all read
    /// on `longWork`), selection, comparison, look, timelines, bike and file, then marks it saved with the
    /// file's date. What cannot be read is left out and named in one message. Calls `done` at the end; an
    /// open or New Project started meanwhile supersedes it, and it then applies nothing more and never
    /// calls `done`.
    void open(ProjectDocument document, std::optional<Path> url, Done done = {});
    /// Writes the project into the folder named after `url` (".part" then rename) and makes that file the
    /// project's; an older loose file of the open project goes to the Trash. After an open that left
    /// anything out, the first save keeps the file as opened beside it ("before save") and says so.
    /// False, with "Couldn't save: …" in `errorMessage`, when the write fails.
    bool saveProject(const Path& url);
    /// Save: the save sheet for a project without file, else `saveProject` over its file.
    void saveCurrent();
    /// Takes the unsaved-changes signature now; `savedAt` = `date`, or now.
    void markSaved(std::optional<base::Date> date);
    /// The document without bookmarks and active timeline, encoded; none when it cannot be encoded.
    std::optional<std::string> signature() const;
    /// `signature()` in two halves: the document taken on the GUI thread, encoded on any thread.
    ProjectDocument signatureDocument() const;
    static std::optional<std::string> signatureOf(const ProjectDocument& document);
    bool isEdited() const;
    /// Rides, photos, activities, clips, a song or more than one timeline.
    bool hasContent() const;
    /// "Ride " and the first ride's (else photo's, else waiting file's) date, or "Untitled".
    std::string suggestedProjectName() const;
    /// The line under the project name: "New project", "Not saved", "Edited · not saved", "Saved …".
    std::string projectStatus() const;
    /// An empty, never-saved project with one timeline "Main"; the overlay, preset and widget totals stay.
    void newProject();
    /// Renames the project's folder and file to the cleaned name and rewrites the paths of the media inside
    /// it (reopening the project); a project without file is saved under the name in the projects folder.
    /// `done` gets true when the project carries the name (also when it already did), false when it was
    /// refused or failed (with a message, except for a blank name). A folder that moved without its file
    /// is moved back.
    void renameProject(std::string_view name, std::function<void(bool)> done = {});
    /// Moves a file or folder; a change of letter case alone goes through ".renaming-<UUID>". Throws the
    /// file system's error.
    static void rename(const Path& from, const Path& to);
    /// Opens the document as the file `url`, keeping the workspace and, by position, the selections.
    void reopen(ProjectDocument document, const Path& url, Done done = {});
    /// The exported videos and pictures of the exports folder, newest first; none when it cannot be listed.
    std::vector<Path> exportFiles() const;
    /// The same listing of any folder; reads only the disk, so it may run on a worker.
    static std::vector<Path> exportFiles(const Path& folder);
    /// The Open Recent title: the project's name, with " — " and its folder when another entry has it too.
    static std::string recentTitle(const Path& url, const std::vector<Path>& among);
    /// The path with the home folder written "~".
    static std::string homeAbbreviated(const Path& path);

    // ── Photos picks and drops ──────────────────────────────────────────────────────────────────────
    /// Keeps each picked file in "From Photos" (`PhotosCopies`, on `longWork`, one after another), counting
    /// them in `photosCopying` and the current file's copied share in `photosProgress`, then imports the
    /// kept files. A file that cannot be kept shows "Couldn't get that from Photos: …"; the others go on.
    void importFromPhotos(std::vector<Path> picked, Done done = {});
    /// Imports what was dropped: files where they are, image and video data through "From Photos"; says
    /// what can be imported when nothing of the drop could be used.
    void importDrop(std::vector<DropItem> items, Done done = {});

    // ── Quitting and running work ───────────────────────────────────────────────────────────────────
    /// What runs now, as short phrases for the quit question: renders and exports together ("rendering a
    /// video", "rendering 3 videos"), a media copy, engine readings (one ride by name, else a count).
    std::vector<std::string> runningWork() const;
    /// Asks every render, export, media copy and engine reading to stop and empties the engine queue; then
    /// waits on the scheduler, 0.1 s at a time and 5 s at most, for the renders, exports and copy to end.
    void stopRunningWork(Done done = {});
    /// Ends every delayed post save now.
    void savePendingPosts();
    /// Calls `done` once, at the next change of `saveSheet`, whatever its value.
    void waitForSaveSheet(Done done);

    // ── Whole-project undo ──────────────────────────────────────────────────────────────────────────
    /// The undoable state now (selections, workspace and saved state are outside it).
    ProjectSnapshot undoSnapshot() const;
    /// Puts a snapshot back, writing only what differs (the timeline list always), then repairs the
    /// selections. Called by the history while it undoes or redoes.
    void restore(const ProjectSnapshot& snapshot);
    /// The project's undo history, made on first use: edits of anything a snapshot reads become one step
    /// once they rest for 0.3 s on the scheduler. Opening and New Project reset it.
    UndoHistory<ProjectSnapshot>& history();

private:
    std::vector<Path> projectMedia() const;
    void watchItems();
    void restoreTimelines(const ProjectSnapshot& snapshot, const ProjectSnapshot& now);
    void restore(const ProjectSnapshot::RideState& state, const std::set<Id>& shifted);
    void restore(const ProjectSnapshot::PhotoState& state);
    void keepSelectionValid();
    std::unique_ptr<SettleTimer> settleTimer_;  // before the history, which waits on it
    std::unique_ptr<UndoHistory<ProjectSnapshot>> history_;
    std::map<const QObject*, QMetaObject::Connection> itemWatches_;
    // The watched rides, to stop the thumbnails of one that leaves; by weak pointer, since an item that
    // leaves may already be gone, and its key then names freed memory.
    std::map<const QObject*, std::weak_ptr<RideItem>> watchedRides_;
    bool openWorking_ = false;                             // an open holds the history's work bracket
    mutable std::optional<std::string> currentSignature_;  // `signature()` as of the last change
    mutable bool signatureStale_ = true;
    std::uint64_t documentChanges_ = 0;  // changes the file would hold, counted
    void documentChanged() {
        signatureStale_ = true;
        ++documentChanges_;
    }

    struct OpenRun;
    void openNextRide(std::shared_ptr<OpenRun> run);
    void openPhotos(std::shared_ptr<OpenRun> run);
    void finishOpen(std::shared_ptr<OpenRun> run);
    void openEngineReadings(std::shared_ptr<OpenRun> run);
    void completeOpen(std::shared_ptr<OpenRun> run, std::optional<std::string> signature, std::uint64_t changes);
    bool openLeftOut_ = false;  // the open project left part of its file out

public:
    // ── Later steps ─────────────────────────────────────────────────────────────────────────────────
    // TODO(step 10, engine and bikes workspace): the engine queue.
    // TODO(step 12, publish workspace): writePost, deletePost and the post tasks.

Q_SIGNALS:
    void changed(AppModel::Field field);

private:
    struct OpenState;
    struct HorizonLoad;

    std::string pairKey() const;
    std::vector<MontageSegment> segments(const std::vector<TimelineClip>& clips, const std::vector<double>& lengths,
                                         const std::vector<ClipTransition>& transitions,
                                         const std::function<std::vector<TextOverlay>(const Id&)>& texts,
                                         base::Size frame) const;
    void add(TimelineClip clip, bool afterSelected);
    void append(TimelineClip clip, const Id& timelineID);
    void removeFromTimelines(Id sourceID);
    void repairClipSelection();
    void loadNextHorizon(std::shared_ptr<HorizonLoad> load);
    void openNextTimeline(std::shared_ptr<OpenState> state);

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
    TaskHandle copyTask_;
    std::optional<MediaSummary> copyMediaPrompt_;
    std::vector<PublishPost> posts_;
    OptionalId selectedPostID_;
    std::map<Id, Path> postFolders_;
    std::map<Id, RideFacts> postFacts_;
    std::set<Id> postFactsLoading_;
    std::map<Id, double> renderProgress_;
    std::map<Id, std::string> renderErrors_;
    std::map<Id, TaskHandle> renderTasks_;
    std::map<Id, TaskHandle> exportTasks_;
    std::map<Id, TaskHandle> postSaveTasks_;
    std::optional<NewPostRequest> newPostRequest_;
    PublishLibrary publishLibrary_;
    bool publishLibraryLoaded_ = false;
    int exportsRevision_ = 0;
    std::optional<EngineProfile> projectBike_;
    std::vector<EngineJob> engineJobs_;
    TaskHandle engineTask_;
    std::optional<EngineSheetRequest> engineSheet_;
    std::optional<Evidence> engineEvidence_;
    std::optional<std::pair<Id, double>> evidenceLoading_;
    OptionalId selectedTextID_;
    OptionalId selectedEffectID_;

    // Import, activity links and media copies.
    struct ImportRun;
    struct ActivityRun;
    struct LinkResult;
    /// Opens one undo work bracket, closed when the last copy of the token goes, so every way out of a
    /// piece of work closes it.
    std::shared_ptr<void> openWorkStep();
    /// The files whose paths a project file can hold; the others are named in `errorMessage`.
    std::vector<Path> storableOnly(std::vector<Path> urls);
    void importNextActivity(std::shared_ptr<ActivityRun> run);
    void importStep(std::shared_ptr<ImportRun> run, int step);
    void importPhotos(std::shared_ptr<ImportRun> run, std::vector<Path> urls);
    void loadNextGroup(std::shared_ptr<ImportRun> run);
    void finishImport(std::shared_ptr<ImportRun> run);
    std::shared_ptr<const Volumes> volumes_;
    MediaCopier::Options copyOptions_;
    std::function<bool(std::int64_t)> copyStopForTesting_;
    std::uint64_t projectGeneration_ = 0;
    int openWorkSteps_ = 0;
};

}  // namespace quarrow::app
