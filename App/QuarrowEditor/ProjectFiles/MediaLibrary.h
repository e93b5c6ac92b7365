#pragma once

#include "ApplicationModel/ModelPart.h"
#include "ApplicationModel/ModelRecords.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/WorkOrigin.h"
#include "ProjectFiles/Drop.h"
#include "ProjectFiles/FileFailures.h"
#include "Support/MediaCopier.h"
#include "Support/Volumes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace quarrow {
class Ride;
}  // namespace quarrow

namespace quarrow::app {

class AppModel;
class CopiesInFlight;
class PhotoItem;
class RideItem;

/// The project's media: importing files of every kind (and picks from Photos and drops), copying media
/// into the project folder, where each file lies, and the items' thumbnails.
class MediaLibrary final : public ModelPart {
public:
    explicit MediaLibrary(AppModel& model);
    ~MediaLibrary() override;
    static MediaLibrary& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    // ── Import ──────────────────────────────────────────────────────────────────────────────────────
    /// Imports files of any kind: copied into the project first as the copy preference says (when `copy`),
    /// the first song as music (told by its extension, else by the media engine finding sound alone in it),
    /// photos, activity files, and camera videos grouped into rides by recording; new rides are then lined up
    /// with the activities. One undo step, whatever the way out. A file whose path is not UTF-8 text is
    /// refused, since the project file could not hold it. Every file that fails is named, with why, in one
    /// alert when the import ends. `ownCopies` are those of `urls` that a Photos pick copied for this import
    /// alone: one the import refuses is removed before `done`, as nobody has a use for it.
    void importURLs(std::vector<Path> urls, bool copy, Done done = {}, std::vector<Path> ownCopies = {});
    /// Adds the activity files not yet in the project, one at a time on `longWork` (a file already there,
    /// by standardized path, is skipped silently; those that fail are named in one alert at the end), then
    /// links the rides without a link when anything was added.
    void importActivities(std::vector<Path> urls, Done done = {});
    /// The song chosen with Add Music or Replace: the active timeline's music, its start reset
    /// (`TimelineSet::setMusic`). While a project opens it waits, and loads once the project has opened, as an
    /// edit of it; an open or New Project that overtakes that open drops it, calling `done`.
    void useChosenSong(Path url, Done done = {});
    /// The file types the import panel offers, as name filters ("*.mp4 *.MP4 …").
    static std::vector<std::string> importTypes();

    // ── Photos picks and drops ──────────────────────────────────────────────────────────────────────
    /// Keeps each picked file in "From Photos" (`PhotosCopies`, on `longWork`, one after another), counting
    /// them in `photosCopying` and the current file's copied share in `photosProgress`, then imports the
    /// kept files. A file that cannot be kept shows "Couldn't get that from Photos: …"; the others go on.
    void importFromPhotos(std::vector<Path> picked, Done done = {});
    /// Imports what was dropped: files where they are, image and video data through "From Photos"; says
    /// what can be imported when nothing of the drop could be used.
    void importDrop(std::vector<DropItem> items, Done done = {});

    // ── Media copies ────────────────────────────────────────────────────────────────────────────────
    /// Whether an imported file is copied into the project under the preference.
    bool needsCopy(const Path& url) const;
    /// Copies the marked files (all outside the project folder with `all`, else those `needsCopy` picks)
    /// into "media" on `longWork`, showing `copyStatus`; hands over the list to use instead (same order),
    /// or none when the run was stopped ("Import stopped"). With `wanted`, asked as the run ends, a run no
    /// longer wanted removes the copies it made and hands over none, as a stopped one does. Returns the run,
    /// for its owner to stop.
    /// With `skip`, run on the worker first, the files it gives (by standardized path) are not copied, and a
    /// recording's chapters not where one of them is among them: each stays in the list as it was. With `keep`,
    /// asked on the worker once each file is copied, a copy it refuses is not used (and removed where this run
    /// made it): the file stays in the list as it was.
    using Skip = std::function<std::set<std::string>(std::stop_token)>;
    using Keep = std::function<bool(const Path& source, std::stop_token)>;
    TaskHandle copyIntoProject(std::vector<Path> urls, bool all,
                               std::function<void(std::optional<std::vector<Path>>)> done,
                               std::function<bool()> wanted = {}, Skip skip = {}, Keep keep = {});
    /// Every media file the project uses, once each: chapters and GPX tracks, photos, activities, songs, then
    /// those of what it keeps without having loaded them (`ProjectSession::keptMediaFiles`).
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

    /// Copy runs take these steps, and stop as a stop request would once `stopWhen` (called on the copying
    /// thread with each file's bytes so far, and with 0 as a file's copy starts to wait for another run's copy
    /// of it) says so.
    void setCopyForTesting(MediaCopier::Options options, std::function<bool(std::int64_t)> stopWhen) {
        copyOptions_ = options;
        copyStopForTesting_ = std::move(stopWhen);
    }
    /// Imports' ride loads and the keeping of drops and Photos picks first wait in `hold` (on their worker,
    /// told which kind of work waits, with its stop).
    void setHoldForTesting(std::function<void(WorkKind, std::stop_token)> hold) { holdForTesting_ = std::move(hold); }

    // ── Thumbnails ──────────────────────────────────────────────────────────────────────────────────
    /// Stores the photo's picture (at most 320 pixels) once made on `interactiveWork`; an unreadable photo
    /// keeps none.
    static void loadThumbnail(const std::shared_ptr<PhotoItem>& photo);
    /// Stores the camera ride's sidebar picture, its frame at half its length but at most 3 s.
    static void loadThumbnail(const std::shared_ptr<RideItem>& ride);
    /// The ride's frame at `at` seconds, upright and at most 320 × 320; none when it cannot be made. Blocks
    /// while it decodes: any thread but the GUI's.
    static Image rideFrame(const Ride& ride, double at);
    /// `rideFrame` on `interactiveWork`, handed to `done` on the GUI thread while `guard` lives.
    static void thumbnail(std::shared_ptr<const Ride> ride, double at, const QObject* guard,
                          std::function<void(Image)> done);

private:
    struct ImportRun;
    struct ActivityRun;
    struct CopyRun;
    struct DropRun;
    struct PhotosRun;
    /// What a drop and a Photos pick being kept in "From Photos" share: the project they land in and no
    /// other, their entry in the register, the keeping under way and the files still to keep.
    struct Keeping {
        std::size_t count = 0;  // files to keep
        std::size_t next = 0;   // the next of them to keep
        Done done;
        WorkOrigin origin;
        RunningWork::Ticket ticket;
        TaskHandle step;
        bool stopped = false;
    };

    /// Says in `errorMessage` what must end before Copy Media into Project can start, when anything must.
    bool refuseCopyWhileReading();
    /// Says in `errorMessage` why the project's file may not be rewritten, when it may not.
    bool refuseRewrite();
    /// Shows the newest running copy's status of the open project in `copyStatus`, none when none runs.
    void showCopyStatus();
    /// Counts the `count` files of `keeping` in `photosCopying` and registers it, writing into `folder`.
    void startKeeping(const std::shared_ptr<Keeping>& keeping, std::size_t count, const Path& folder);
    /// Whether a keeping goes on to its next file: not stopped, and its project still open.
    bool keeps(const Keeping& keeping) const;
    /// Ends a keeping that cannot go on: gives back the files not kept and, when its project was left, says
    /// that it was left while `what` ("what was dropped") was being kept.
    void abandonKeeping(Keeping& keeping, std::string_view what);
    /// The copies of `run.ownCopies` that the import refused and the project holds in no way, once it has ended.
    std::vector<Path> refusedCopies(const ImportRun& run) const;
    /// The files whose paths a project file can hold; the others join `failures`.
    std::vector<Path> storableOnly(std::vector<Path> urls, FileFailures& failures);
    /// Says in one alert what an import could not take: `failures` (and the videos it took cut short), then the
    /// photos that could not be read with why, each file named among the files the import was given (`among`), then the
    /// `kept` lines (recordings the project keeps that could not come back whole), then the `shortened` lines
    /// (what came back holding less than the project kept of it). Nothing when there is nothing to say.
    void tellImportFailures(const FileFailures& failures, const std::vector<FileFailures::Failure>& unreadPhotos,
                            const std::vector<Path>& among, const std::vector<std::string>& kept = {},
                            const std::vector<std::string>& shortened = {});
    /// `importActivities` of files that may be copies of those imported (`originals`, by standardized path),
    /// whose failures join `failures` when given (an import of many kinds tells them with its own), else are
    /// told when it ends.
    void readActivities(std::vector<Path> urls, std::map<Path, Path> originals, std::shared_ptr<FileFailures> failures,
                        Done done);
    void importNextActivity(std::shared_ptr<ActivityRun> run);
    /// The media files of the project's items, once each, as `mediaFiles` lists them.
    std::vector<Path> loadedMediaFiles() const;
    void importStep(std::shared_ptr<ImportRun> run, int step);
    void importPhotos(std::shared_ptr<ImportRun> run, std::vector<Path> urls);
    /// Groups the imported files that are the chapters of a kept ride, by their media, whatever their names.
    void groupByMedia(std::shared_ptr<ImportRun> run);
    void loadNextGroup(std::shared_ptr<ImportRun> run);
    void finishImport(std::shared_ptr<ImportRun> run);

    AppModel& model_;
    std::shared_ptr<const Volumes> volumes_;
    MediaCopier::Options copyOptions_;
    std::function<bool(std::int64_t)> copyStopForTesting_;
    std::function<void(WorkKind, std::stop_token)> holdForTesting_;
    std::vector<std::shared_ptr<CopyRun>> copyRuns_;  // running, oldest first
    // What the copy runs copy, by original file: one file wanted by two runs at once is copied once.
    std::shared_ptr<CopiesInFlight> copiesInFlight_;
    std::uint64_t copyRunCount_ = 0;
};

}  // namespace quarrow::app
