#pragma once

#include "ApplicationModel/ModelDocument.h"
#include "ApplicationModel/ModelPart.h"
#include "ApplicationModel/ProjectTimeline.h"
#include "Export/UnsavedExports.h"
#include "Platform/Foundation/Date.h"
#include "ProjectFiles/FileFailures.h"
#include "ProjectFiles/LeftOutMedia.h"
#include "QuarrowKit/Audio/MusicSettings.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/BackgroundTask.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrow {
struct Activity;
class Photo;
class Ride;
}  // namespace quarrow

namespace quarrow::app {

class ActivityItem;
class AppModel;
class PhotoItem;
class ProjectLock;
class RideItem;

/// A file that is there but could not be read, and why, as a person reads it (without the file's name).
struct UnreadFile {
    std::filesystem::path file;
    std::string reason;
};

/// The timelines read back from a project file, the songs that are not there and the songs that are there
/// but could not be read.
struct OpenedTimelines {
    std::vector<ProjectTimeline> timelines;
    std::vector<std::filesystem::path> missingSongs;
    std::vector<UnreadFile> unreadSongs;
    std::size_t shortenedClips = 0;  // clips whose times ran past their source, brought within it
    std::size_t droppedClips = 0;    // clips of no length, or running backwards, left out
    // Of these, the clips of a ride whose file was cut short since they were saved: held to what it holds, or
    // left out where it holds nothing of them.
    std::size_t shortenedByCut = 0;
    std::size_t droppedByCut = 0;
    HeldTimes held;  // the times of those clips the rider set, written back as set
};

/// The project as a file: the document made from the model and read back into it, opening, saving,
/// renaming and starting anew, and the unsaved test (a signature of the document, taken again only after
/// a change the file holds).
class ProjectSession final : public ModelPart {
public:
    explicit ProjectSession(AppModel& model);
    ~ProjectSession() override;
    static ProjectSession& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    // ── The document, open, save, new ───────────────────────────────────────────────────────────────
    /// The whole project as the project file holds it; the active timeline from its working fields, the
    /// older single-timeline keys from the first timeline. Linux makes no bookmarks: with `bookmarks` each
    /// ride entry writes an empty list, and no other entry carries any. What the open left out because its
    /// files were missing or unreadable is in it as the file held it (`LeftOutMedia`). With `moves` (by path),
    /// the project's media are named where they were copied to; what the open left out because another file lay
    /// in its place keeps naming its place. Changes nothing.
    ProjectDocument makeDocument(bool bookmarks, const std::map<std::string, std::string>& moves = {}) const;
    /// Replaces the project by the document's: activities, then rides one at a time, then photos (all read
    /// on `longWork`), selection, comparison, look, timelines, bike and file, then marks it saved with the
    /// file's date. From its start until it ends the project has no file and no saved signature, counts as
    /// not edited and refuses to be saved, so that nothing half read is written over either file.
    /// What cannot be read is left out of the model, kept for every write, and named in one message (a
    /// reopen names only what its project had not named yet). Calls `done` at the end; an
    /// open or New Project started meanwhile supersedes it, and it then applies nothing more and never
    /// calls `done`. The project in `url` is held (`ProjectLock`) from here until it is left: false, with
    /// "Couldn't open" and why in the error alert and nothing changed, when another editor holds it.
    bool open(ProjectDocument document, std::optional<Path> url, Done done = {});
    /// Makes the open that `openAnywayQuestion` last asked about, its holder's lock taken over; nothing when
    /// none was asked about.
    void openAnyway();
    /// Writes the project into the folder named after `url` (".part" then rename) and makes that file the
    /// project's; an older loose file of the open project goes to the Trash. After an open that had to
    /// leave damaged parts out or mend clip times, the first save keeps the file as opened beside it ("before
    /// save"; beside the file a symbolic link names, the link kept) and says so; the new file is written whole
    /// before the old one moves aside. False, with "Couldn't save: …" in `errorMessage`, when an open is in
    /// progress, when saved as another file while a copy writes into the project's folder (`RunningWork`
    /// refuses), when another editor holds the file (`ProjectLock`), or the write fails (the file there is then
    /// left as it was), and over the open project's own file, or from its loose file, when a newer version of
    /// the program wrote it (saved elsewhere, the project becomes that file). The project holds its new file
    /// from before the write and lets go of the one it leaves once saved. Where another file than the project's own
    /// stands at the file it writes, it asks first (`Existing`). A folder that cannot be made is said for why.
    bool saveProject(const Path& url) { return saveProject(url, Existing::ask); }
    /// What a save does where another file than the project's own stands at the file it would write (a loose
    /// project moving into a folder that holds one, a file the project was opened from moved since, another
    /// project under the name chosen).
    enum class Existing {
        ask,      // nothing is written: `saveOverQuestion` asks, and false is given (`whenSaveOverAnswered`)
        replace,  // the rider chose to (the Save sheet's Replace): the file there goes to the Trash, or stays aside
    };
    bool saveProject(const Path& url, Existing existing);
    /// The rider's answer to `saveOverQuestion`: Keep Both saves the project beside the file there, under the first
    /// free name ("Trip 2" in a folder of its own); Replace saves over it, the file there going to the Trash; Cancel
    /// writes nothing. Nothing when no question stands.
    enum class SaveOverAnswer { keepBoth, replace, cancel };
    void answerSaveOver(SaveOverAnswer answer);
    /// Calls `done` once the question that stands is answered, with whether the project was saved; at once (false)
    /// when none stands.
    void whenSaveOverAnswered(std::function<void(bool saved)> done);
    /// Save: the save sheet for a project without file, else `saveProject` over its file; while an open is
    /// in progress, only its refusal.
    void saveCurrent();
    /// Why the open project's own file may not be rewritten now (Rename, Copy Media into Project): an open in
    /// progress, a file a newer version of the program wrote, or another editor that holds it. A project whose
    /// hold was never made takes it here when it is free. The refusal is a whole sentence under the alert's
    /// title; none when the file may be written.
    std::optional<std::string> rewriteRefusal();
    /// Writes the document as saving would write it now into `target` (".part" then rename), leaving the
    /// project's file and saved state alone; over the project's own file (by whatever name, a symbolic link
    /// too), with part of it left out at its open, the file as opened is kept beside. Gives why it refused to
    /// write: an open in progress, the project's own file when a newer version wrote it, a file another editor
    /// holds, a name that leads to no regular file (a pipe, device, folder, links in a loop), a file there that is
    /// not the project's own (another project: it says which). Throws the write's
    /// `base::FileError` or the encoding's `base::DataError`.
    std::optional<std::string> saveCopy(const Path& target);
    /// Runs `work` now, or, while a project opens, once that open has ended, so that what it adds is an edit of
    /// the opened project and not part of it as read. An open or New Project that overtakes the open calls
    /// `dropped` in its place.
    void afterOpen(std::function<void()> work, std::function<void()> dropped = {});
    /// Whether an open is in progress.
    bool isOpening() const { return openWorking_; }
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
    /// "Ride " and the first ride's (else photo's, else waiting file's) date, or "Untitled Project", as the window
    /// names a project never saved ("Untitled" is the folder such projects share).
    std::string suggestedProjectName() const;
    /// The line under the project name: "New project", "Not saved", "Edited · not saved", "Saved …".
    std::string projectStatus() const;
    /// An empty, never-saved project with one timeline "Main"; the overlay, preset and widget totals stay. The
    /// project left is no longer held.
    void newProject();
    /// Renames the project's folder and file to the cleaned name and rewrites the paths of the media inside
    /// it (reopening the project); a project without file is saved under the name in the projects folder.
    /// The file names the moved media before the reopen starts. `done` gets true when the project carries
    /// the name (also when it already did, and when an open or New Project overtakes the reopen), false when
    /// it was refused (`rewriteRefusal`) or failed (with a message, except for a blank name). After an open that
    /// left damaged parts of the file out, the file as opened stays in the renamed folder ("before save"). On disk it
    /// goes in `RenameStep`s under a `RenameRecord`, each leaving a project that opens whole; a failure puts the
    /// project back as it was. The new name is held before the folder moves (refused when another editor holds it), and
    /// the old one let go of once the project carries the new. It asks `RunningWork` first: it is refused while work
    /// reads or writes the folder (saying what runs), and waits for work that would land on the items a reopen replaces
    /// (imports, link passes) and for the writes of the readings into the folder, giving false when the project is
    /// left meanwhile.
    void renameProject(std::string_view name, std::function<void(bool)> done = {}) {
        renameProject(name, std::move(done), false);
    }
    /// The steps of a rename on disk, in order.
    enum class RenameStep {
        record,         // the record written
        newFile,        // the document under the new name in the old folder
        fileHalfway,    // a change of letter case alone: the file moved on from its passage
        folder,         // the folder renamed
        folderHalfway,  // a change of letter case alone: the folder moved on from its passage
        oldFile,        // the file under the old name taken away
        recentList,     // the new file noted in the recent list
        recordRemoved,  // the record removed
    };
    /// Called before each step of a rename on disk: a test throws from it to stop the rename there as a
    /// crash would.
    void setRenameStepForTesting(std::function<void(RenameStep)> before) { renameStepForTesting_ = std::move(before); }
    /// Moves a file or folder; a change of letter case alone goes through `passage` beside it (by default
    /// ".renaming-<UUID>"), calling `halfway` between its two moves. Throws the file system's error.
    static void rename(const Path& from, const Path& to, const std::string& passage = {},
                       const std::function<void()>& halfway = {});
    /// Opens the document as the file `url`, keeping the workspace and, by position, the selections, and what
    /// the first open of the file left for its writes to keep: its part left out, a newer version's format.
    void reopen(ProjectDocument document, const Path& url, Done done = {});
    /// The exported videos and pictures of the exports folder, newest first; none when it cannot be listed. A
    /// project never saved lists only what it exported itself (`UnsavedExports::listed`).
    std::vector<Path> exportFiles() const;
    /// The same listing of any folder, only the files of `only` when given; reads only the disk, so it may run
    /// on a worker.
    static std::vector<Path> exportFiles(const Path& folder,
                                         const std::optional<std::vector<WrittenExport>>& only = std::nullopt);
    /// The Open Recent title: the project's name, with " — " and its folder when another entry has it too.
    static std::string recentTitle(const Path& url, const std::vector<Path>& among);
    /// The refusal to save over a project another editor holds: `held` says which ("… is open in another
    /// window."), then what to do instead.
    static std::string heldElsewhereMessage(const std::string& held);
    /// The refusal to save or rename the project into `folder`, the one projects never saved share for their
    /// exports: a project that took it would list theirs and carry them away. None for another folder, or for
    /// a project already there (saved there by an earlier version), which goes on saving where it is.
    std::optional<std::string> unsavedFolderRefusal(const Path& folder) const;
    /// The first project file free in `parent` for a project named `stem`: "<stem> 2/<stem> 2.json", "<stem> 3/…",
    /// where nothing has the folder's name. Looks at the disk.
    static Path freeProjectFile(const Path& parent, const std::string& stem);
    /// The refusal to save over `file`, which a newer version of the program wrote in format `version`.
    static std::string newerVersionMessage(const Path& file, std::int64_t version);
    /// Why a file could not be read, without its name: the library's reason, else the error's text.
    static std::string readFailure(const std::exception_ptr& error);
    /// The file of `files` (an item's, as a ride's chapters) that `error` concerns, else the first: the one to
    /// name beside `readFailure`. An empty path when there are none.
    static Path failedFile(const std::exception_ptr& error, const std::vector<Path>& files);
    /// The project file's name without its extension; none while never saved.
    std::optional<std::string> projectName() const;
    /// Calls `done` once, at the next change of `saveSheet`, whatever its value.
    void waitForSaveSheet(Done done);
    /// Saves before the project is left (Quit, New Project, Open): over its file, or through the Save sheet for a
    /// project never saved, which it shows unless one is shown. Calls `done` once, with whether the project then
    /// has a file and nothing unsaved; a sheet closed without saving gives false.
    void saveBeforeLeaving(std::function<void(bool saved)> done);

    // ── Work that outlives a change of project ──────────────────────────────────────────────────────
    /// Leaves the project for another (New Project, Open, a reopen): writes the pending post edits, stops the
    /// running work `RunningWork` says a replacement stops, moves the project generation on, lets every part of
    /// the model let go of what it keeps, clears the model's project fields as `clearProject` does and empties
    /// the undo history.
    void leaveProject();
    /// Tells every part of the model that the project moved (Save As, Rename, Copy Media into Project), once
    /// the files are in their new places and the pending post edits are written.
    void announceMove(const ProjectMove& move);

    // ── What the open left out, loaded again ───────────────────────────────────────────────────────
    /// A ride the open left out that the project still keeps (`AppModel::leftOutIDs`), as the file held it.
    struct KeptRide {
        std::size_t index = 0;                   // in the document as opened
        Id id;                                   // stands for it; the item that loads it takes it
        ProjectDocument::RideEntry entry;        // its GPX track, trims, framings, link
        std::shared_ptr<const Activity> linked;  // the project's activity it is tied to, when that has positions
    };
    /// The kept ride among whose chapters one of `files` is (an import's recording); none when there is none.
    std::optional<KeptRide> keptRide(const std::vector<Path>& files) const;
    /// The kept rides whose entries note what their files were, but `except`: those an import's recording may be,
    /// wherever it lies now (`identityOf`).
    std::vector<KeptRide> keptRidesNotingFacts(std::optional<std::size_t> except) const;
    /// A kept ride loaded again, and what of it no longer fits the ride as its files hold it now.
    struct TakenBack {
        std::shared_ptr<RideItem> item;
        bool trimShortened = false;      // its in and out points held to the ride's length
        bool trimDropped = false;        // they named no part of it: the whole ride is its clip
        std::size_t shortenedClips = 0;  // timeline clips held to its length
        std::size_t droppedClips = 0;    // timeline clips that named no part of it, left out
        bool shortened() const { return trimShortened || trimDropped || shortenedClips > 0 || droppedClips > 0; }
    };
    /// Loads the kept ride again as `ride`: an item with its id and everything the file held for it (trims,
    /// framings, adjustments, clock, link, titles and clips in every timeline that is still there) joins the
    /// project, its comparison place names it again, and it is kept no more. `builtGPS` is the ride on its
    /// activity's GPS, built off the GUI thread. Where its files now hold less than its times reached, those are
    /// held to its length, said in the result, and the next save keeps the file as opened beside the new one.
    /// No item, and nothing changed, when it is kept no more already.
    TakenBack takeBack(const KeptRide& kept, std::shared_ptr<const Ride> ride, double cameraGPSShare,
                       std::shared_ptr<const Ride> builtGPS);
    /// The active timeline's song as the file held it, when its open left it out and the timeline has no song
    /// now, and `file` is that song: chosen again, it takes back its settings.
    std::optional<MusicSettings> keptSongSettings(const Path& file) const;
    /// The song the open left out of the active timeline, with its settings as the file held them, while the
    /// project keeps it (the timeline has no song now); none otherwise.
    std::optional<MusicEntry> keptSong() const;
    /// Loads `url` as the active timeline's song (`TimelineSet::setMusic`). Where `named` (the file chosen,
    /// before any copy) is the song the open left out of that timeline, it takes back its settings, and once it
    /// is there the project keeps it no more: removed by the rider, it is gone from the file as well.
    void useSong(const Path& url, const Path& named, Done done);
    /// What an import of a photo or activity brought back: the item of the kept entry it is, none when it is none;
    /// and whether the entry kept at its place was written for another one, and stays kept.
    template <typename Item>
    struct Returned {
        std::shared_ptr<Item> item;
        bool another = false;
    };
    /// The same for the kept photo that `photo`, named by `file` and read from it as `stamp` says, is
    /// (`LeftOutMedia::keptPhoto`).
    Returned<PhotoItem> takeBack(const Path& file, std::shared_ptr<const Photo> photo,
                                 std::optional<base::FileStamp> stamp = std::nullopt);
    /// The same for the kept activity that `activity`, named by `named` and loaded from `file` (its copy in the
    /// project, or itself), is; the rides the file tied to it that are in the project untied are tied again.
    Returned<ActivityItem> takeBack(const Path& named, const Path& file, std::shared_ptr<const Activity> activity);
    /// The kept photo at document index `index` (of the document as `leftOut` holds it) loaded again as `photo`,
    /// whatever its file is: the rider chose it. None, and nothing changed, when it is kept no more.
    std::shared_ptr<PhotoItem> takeBackPhoto(std::size_t index, std::shared_ptr<const Photo> photo,
                                             std::optional<base::FileStamp> stamp);
    /// The same for the kept activity at `index`, loaded from `file`.
    std::shared_ptr<ActivityItem> takeBackActivity(std::size_t index, const Path& file,
                                                   std::shared_ptr<const Activity> activity);
    /// The song the open left out of the timeline `timelineID`, loaded from `url` with the settings the file held
    /// for it, in that timeline, which it makes the active one; kept no more once it is there.
    void takeBackSong(const Id& timelineID, const Path& url, Done done);
    /// What the open left out and the project keeps, as it stands now (renumbered where items went aside).
    const LeftOutMedia& leftOut() const { return leftOut_; }
    /// Why the open could not read `file`, where it was there but could not be read; none otherwise.
    std::optional<std::string> unreadReason(const Path& file) const;
    /// Whether `message` is the alert the last open of the project gave of what it keeps.
    bool isOpenAlert(const std::string& message) const { return openAlert_ && *openAlert_ == message; }
    /// The media files of what the project keeps without having loaded them: rides' chapters and GPX tracks,
    /// photos, activities, and songs of timelines that have none other now.
    std::vector<Path> keptMediaFiles() const;
    /// Reads the engine readings of the project's `rides` from its "analysis" folder on `longWork`, as opening
    /// does, and gives each ride still in the project its own, unless the project was left meanwhile. A reading
    /// that notes no media of its recording (an earlier version's) goes only to the rides of `vouched`, whose
    /// entries were judged the recording they were written for; one made of a ride's recording before its sound was
    /// made anew is set aside beside it, and said. `done` once the reads have ended, however they ended; the handle
    /// stops them.
    TaskHandle readEngineReadings(std::vector<Id> rides, std::set<Id> vouched, Done done);
    /// Copies the reading files of the rides still kept from `formerFolder`'s "analysis" into the project's
    /// (Save As), under the names they have: they belong to the rides, which open with them once there.
    void carryKeptReadings(const Path& formerFolder);

    // ── Loaded items whose files changed under them ─────────────────────────────────────────────────
    /// Sets the loaded rides and photos `ids` aside, as an open keeps an entry another file lies in the place
    /// of: out of the model's lists with their clips and titles, held for every write as the project holds them
    /// now, each id among `AppModel::leftOutIDs` (comparison places keep naming it), taken back by an import of its
    /// own file as any kept entry is, and put back by no undo or redo. While a project opens it waits for the open
    /// to end. Gives their files, to be told of as other recordings than the project's.
    std::vector<FileFailures::Other> keepAside(const std::vector<Id>& ids);
    /// "GX010045.MP4 is another recording than the one this project was edited on: the project keeps its ride as it
    /// was.", one line for each kind of `others`, each file named among the project's media. The names are not said
    /// again by the reopen of a rename or a media copy.
    std::string otherText(const std::vector<FileFailures::Other>& others);
    /// What the project keeps without having loaded it, to be judged by what its entries noted before anything is
    /// copied for it (not the entries found another already): taken on the GUI thread.
    struct KeptBatch {
        std::shared_ptr<const ProjectDocument> document;
        std::vector<std::size_t> rides, photos, activities;  // document indexes
        std::uint64_t generation = 0;
        std::uint64_t asideCount = 0;
    };
    KeptBatch takeKept() const;
    /// The entries of `batch` whose files now hold another recording, photo or activity than they were written
    /// for, judged as an open would; a file missing or unreadable tells nothing. Any thread; throws
    /// `base::CancellationError` when stopped.
    static LeftOutMedia::Others judgeKept(const KeptBatch& batch, std::stop_token stop);
    /// The files of the entries `found` of `batch`.
    static std::vector<Path> filesOf(const KeptBatch& batch, const LeftOutMedia::Others& found);
    /// Where `batch` still names what is kept, keeps the entries `found` from now on as entries another file lies in
    /// the place of: nothing is copied for them and no copy re-points them. Gives them, to be told.
    std::vector<FileFailures::Other> landKept(const KeptBatch& batch, const LeftOutMedia::Others& found);

    // ── Saved form of timelines ─────────────────────────────────────────────────────────────────────
    /// The timeline as the project file stores it, naming items by their places in `rides` and `photos`.
    /// Linux makes no bookmarks, so `bookmarks` changes nothing.
    ProjectDocument::TimelineEntry timelineEntry(const ProjectTimeline& timeline, bool bookmarks) const;
    /// Every timeline of a document, with the items it names looked up by document index (entries whose
    /// item did not load are left out) and each song loaded once on `longWork`. Changes no field but
    /// `musicLoading`.
    void openTimelines(const ProjectDocument& document, const std::map<std::size_t, Id>& rideIDs,
                       const std::map<std::size_t, Id>& photoIDs, std::function<void(OpenedTimelines)> done);

private:
    struct OpenRun;
    struct OpenState;

    /// The clip `stored` names, its ride or photo looked up by document index: none when its item did not load
    /// or when its times name no part of it (counted in `counts`, as are times held to the ride's length).
    std::optional<TimelineClip> clipOf(const ProjectDocument::ClipEntry& stored,
                                       const std::map<std::size_t, Id>& rideIDs,
                                       const std::map<std::size_t, Id>& photoIDs, OpenedTimelines& counts) const;
    /// How the in and out points a file held fit the ride they were loaded onto.
    enum class StoredClip { asStored, shortened, dropped };
    /// Whether stored times `start` … `end` that `ride`'s length changed lie within the length its files'
    /// indexes state: a file cut short since they were saved changed them, not a damaged project file.
    static bool changedByCut(const Ride& ride, double start, double end);
    /// Gives `item` the edits of its ride that `entry` holds: in and out points held to the ride's length,
    /// framings, adjustments, clock correction and the tie to `activity` (none: untied) in `units`, with
    /// `builtGPS` the ride on the activity's GPS when it was built off the GUI thread.
    static StoredClip applyEntry(RideItem& item, const ProjectDocument::RideEntry& entry, const ActivityItem* activity,
                                 UnitSystem units, std::shared_ptr<const Ride> builtGPS);
    /// Gives `item` the edits of its photo that `entry` holds: length, zoom, framings and adjustments.
    static void applyEntry(PhotoItem& item, const ProjectDocument::PhotoEntry& entry);
    /// Puts the clips and titles the file held for the item `id` loaded again (its document index `index`, a
    /// photo's with `photo`) into every timeline of the project that is still there, where they stood among
    /// the clips of what loaded.
    /// Gives the counts of the clips whose times had to be held to the item's length, or left out.
    OpenedTimelines putBackClips(std::size_t index, bool photo, const Id& id);

    /// The model's project fields as a new project has them: no file, rides, photos, activities, posts or
    /// comparison, one empty timeline "Main", no requests that name the project gone. The working overlay,
    /// format and widget totals stay.
    void clearProject();
    /// Forgets the open in progress, giving back the rides it counted in `importing`.
    void abandonOpen();
    void openNextRide(std::shared_ptr<OpenRun> run);
    void openPhotos(std::shared_ptr<OpenRun> run);
    void finishOpen(std::shared_ptr<OpenRun> run);
    void openEngineReadings(std::shared_ptr<OpenRun> run);
    void completeOpen(std::shared_ptr<OpenRun> run, std::optional<std::string> signature, std::uint64_t changes);
    void openNextTimeline(std::shared_ptr<OpenState> state);
    /// `readingsAsked`: the readings missing from the folder were asked to be written by an earlier try, which
    /// waited for them; a write that failed is not asked again.
    void renameProject(std::string_view name, std::function<void(bool)> done, bool readingsAsked);
    void finishPendingRename();
    /// Asks whether to open the project in `url` that a holder this editor cannot see holds, as `held` says.
    void askToOpenAnyway(const std::string& held, ProjectDocument document, const Path& url, Done done);
    /// Whether the project holds `file`: its hold is on that file and a lock file makes it.
    bool holds(const Path& file) const;
    /// The project as it is now, for what its writes put back.
    LeftOutMedia::Present present() const;
    /// `saveProject` of `url`, and of the project's former loose file `former` where Keep Both saves it elsewhere.
    bool saveProjectAt(const Path& url, Existing existing, std::optional<Path> former);
    /// Sets `saveOverQuestion` about saving `url` where `target`, another file, stands.
    void askToSaveOver(const Path& url, const Path& target, std::optional<Path> former);
    /// Runs, or drops, what waits for the open to end.
    void runAfterOpen();
    void dropAfterOpen();

    AppModel& model_;
    bool openWorking_ = false;          // an open is in progress
    std::shared_ptr<void> openStep_;    // the open's undo work bracket
    std::shared_ptr<OpenRun> opening_;  // the open in progress, until it completes or is overtaken
    // The callback of a rename whose reopen is under way; an open or New Project that overtakes the reopen
    // calls it, as the rename is done on disk.
    std::function<void(bool)> renameDone_;
    std::function<void(RenameStep)> renameStepForTesting_;
    // The hold on the project's file, from its open, first save or rename until it is left; none while the
    // project has no file.
    std::unique_ptr<ProjectLock> lock_;
    struct UnseenOpen;
    std::shared_ptr<UnseenOpen> unseenOpen_;  // the open `openAnywayQuestion` asks about
    struct SaveOver;
    std::shared_ptr<SaveOver> saveOver_;  // the save `saveOverQuestion` asks about
    bool takeUnseen_ = false;             // the next open takes a lock whose holder cannot be told
    // The open project left damaged parts of its file out, or mended them: the file as opened is kept beside
    // the first write over it.
    bool openLeftOut_ = false;
    LeftOutMedia leftOut_;                  // the media its open could not load, written back by every write
    HeldTimes held_;                        // the times a video cut short since cannot show, written back as set
    std::map<Path, std::string> unread_;    // why the open could not read what was there, by standardized path
    std::optional<std::string> openAlert_;  // what the open said of what it left out
    std::uint64_t asideCount_ = 0;          // moves on as loaded items are set aside, which renumbers what is kept
    // The names the project's open said it could not open or read; a reopen of the same project says them
    // no more. `nextOpenTold_` hands them from a reopen to its open.
    std::set<std::string> told_;
    std::set<std::string> nextOpenTold_;
    // What the open in progress says of the readings it set aside, made of a sound its ride no longer has.
    std::vector<std::string> readingsAside_;
    // What waits for the open in progress to end, with what drops it.
    std::vector<std::pair<std::function<void()>, std::function<void()>>> afterOpen_;
    // The format version of the open project's file when a newer program wrote it: saved over by this one,
    // it would lose whatever that program keeps that this one does not know.
    std::optional<std::int64_t> newerVersion_;
    // `signature()` as of the last change the file holds, and the count of such changes it was taken at;
    // none taken yet, so the first read encodes.
    mutable std::optional<std::string> currentSignature_;
    mutable std::optional<std::uint64_t> signatureAt_;
};

}  // namespace quarrow::app
