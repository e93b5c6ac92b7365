#pragma once

#include "ApplicationModel/ModelPart.h"
#include "ApplicationModel/RunningWork.h"
#include "PublishWorkspace/PostChapters.h"
#include "QuarrowKit/Publish/PublishLibrary.h"
#include "QuarrowKit/Publish/PublishPost.h"
#include "QuarrowKit/Publish/RideFacts.h"
#include "QuarrowKit/Publish/VideoChapter.h"
#include "Support/BackgroundTask.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;
class TimelineSet;

/// A post's templates filled in: the text of every placeholder by name, the one-line title (empty for a
/// platform without titles), the description, and the chapter list the values used (a YouTube post of a
/// timeline only).
struct ResolvedPost {
    std::map<std::string, std::string> values;
    std::string title;
    std::string text;
    std::optional<std::vector<VideoChapter>> chapters;

    friend bool operator==(const ResolvedPost&, const ResolvedPost&) = default;
};

/// The project's posts on disk: one folder each under the project folder's "Publish" folder, holding
/// "post.json", "post.txt" and the rendered video, and the publish library shared by every project. It
/// keeps its state in the model (`posts`, `selectedPostID`, `postFolders`, `postFacts`, `publishLibrary`)
/// and its pending saves in `RunningWork::postSaveTasks`. Made, it writes the pending saves that quitting,
/// opening and renaming flush, and deletes the posts of a deleted timeline. GUI thread only.
class PostStore final : public ModelPart {
public:
    explicit PostStore(AppModel& model);
    ~PostStore() override;
    static PostStore& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    /// The post's folder: the one recorded for its id, else a free name under "Publish" (the folder name,
    /// then " 2", " 3", … while anything stands there), recorded from now on. Creates nothing.
    Path folder(const PublishPost& post);
    /// The post's finished texts with the current facts, chapters and locale.
    ResolvedPost resolved(const PublishPost& post) const;
    /// The post's finished texts with the placeholder texts given (those `resolved` worked out earlier),
    /// for a post whose project is no longer open. Any thread.
    static ResolvedPost resolvedWith(const PublishPost& post, std::map<std::string, std::string> values);
    /// Writes the post into its folder now, as a change of the files there (`PublishPost::writeFiles`), from what
    /// the write needs taken first (the post, its folder, what its texts are made of). What
    /// differs from the post as this run read it from, or last wrote it to, that folder goes into "post.json"
    /// as the file stands now, so that another window's edits and render and a newer version's keys stay;
    /// "post.txt" gets the texts of the post the file then holds. A file that would not change is not written,
    /// however another version laid it out: showing a post writes nothing unless its facts or places changed
    /// something. Once written, the post in the model takes the render's record the file holds (its video only
    /// while that is in the folder); a change the file cannot take (a value of a newer version's form, a list
    /// another window changed too) ends in the alert and stays in the model. The files are read, merged and
    /// written under the post's lock (`withPostLock`), which a post they hold already never takes. One write of a
    /// post runs at a time: one asked for meanwhile writes the post as it is then, once the first has landed.
    /// Written on the `fileWrites` pool, registered in `RunningWork` (`WorkKind::postWrite`) while it runs, and
    /// landing on the GUI thread. A write refused, for whatever cause (a
    /// lock another editor holds, a full disk, a folder the rider may not write), leaves the post pending
    /// (`postsUnwritten`), said once where the cause is not a lock: it is written again after a pause (half a
    /// second for a lock, `kRetrySeconds` for the rest, so that it lands once its folder can take it), by the next
    /// save and by the quit, until it lands.
    void writePost(const PublishPost& post);
    /// Seconds after which a write refused for another cause than a lock is tried again.
    static constexpr double kRetrySeconds = 2.0;
    /// Runs `work`, which reads and writes the files of the post folder `folder`, under the lock of its
    /// "post.json" ("post.json.lock" beside it, as the settings file and the publish library take theirs), so
    /// that the windows and editors writing one post take turns and each merges into the files as the other
    /// left them. Called on a pool: a lock held this moment is waited for up to `patience` seconds (none: it throws
    /// `SharedFile::LockBusyError` at once).
    static void withPostLock(const Path& folder, const std::function<void()>& work, double patience = 0);
    /// The posts whose last write was refused and that wait to be written, as a message names them ("“Day 1”"),
    /// with why.
    std::vector<RunningWork::UnwrittenPost> postsUnwritten() const;
    /// Whether writes of posts are running.
    bool writingPosts() const { return !writing_.empty(); }
    /// The end of the alert of a post's change not made where `refused` says.
    static std::string unsavedPostText(const std::vector<base::Refusal>& refused);
    /// Replaces the posts with those found on disk, first writing any pending save to its folder. Folders
    /// are read in name order; sorted by creation, then platform. A copied folder's post gets a fresh id, and
    /// a video file that is gone, or not a plain file name, reads as not rendered.
    void loadPosts();
    /// Writes the post with this id 0.5 s from now, unless another call for it comes first.
    void scheduleSave(const Id& postID);
    /// Removes the post: stops its render and pending save, moves its folder to the Trash (once a write of it
    /// running has landed), and moves the selection to the post that followed it. A folder the Trash refuses is
    /// said, and named by a quit that waits for it (`RunningWork::noteRefusal`).
    void deletePost(const Id& postID);

    /// Reads "Publish Library.json" into `publishLibrary`, once per run; later calls do nothing.
    void loadPublishLibrary();
    /// Applies one change to the library file as it stands now on disk (another process may have changed
    /// it since it was read), field by field, so that what this version does not read stays
    /// (`PublishLibrary::changed`), writes it whole and takes the merged library into the model; a failure ends
    /// in the alert ("Couldn't save the hashtag sets and links: …") and keeps the change in the model.
    /// `change` is kept and applied again later on a worker: it must own what it reads (capture by value).
    void changePublishLibrary(const std::function<void(PublishLibrary&)>& change);
    /// Writes `publishLibrary` as it stands through `changePublishLibrary`.
    void savePublishLibrary();
    /// "Publish Library.json" in the projects folder.
    Path publishLibraryFile() const;
    /// The library changes still being written; their results reach the model once the last has ended.
    /// Quitting waits for them (`RunningWork::writing`).
    bool changingPublishLibrary() const { return libraryWriting_; }
    /// Stops waiting for the library file's lock and drops the changes not yet written, for a quit that can wait no
    /// longer: the write under way ends at once unless it holds the lock already, and then lands.
    void giveUpLibraryChanges();
    /// Whether changes were given up since the library was last written whole: the quit says so.
    bool libraryChangesGivenUp() const { return libraryGivenUp_; }

    /// Whether a post's `videoFile` may name a file in its folder: one plain name, no folder.
    static bool isPlainFileName(const std::string& name);

    /// What a post's texts are made of, taken on the GUI thread, so that the worker that writes the post makes
    /// the texts of the post the file holds once merged: the ride's facts and, for a YouTube post of a timeline,
    /// its chapters' basis.
    struct TextBasis {
        RideFacts facts;
        std::optional<ChapterBasis> chapters;
    };
    TextBasis textBasis(const PublishPost& post) const;
    /// "post.txt" of `shown` made from `basis`. Any thread.
    static std::string textOf(const PublishPost& shown, const TextBasis& basis);

private:
    using LibraryChange = std::function<void(PublishLibrary&)>;
    void startLibraryWrite();

    /// One write of a post, taken on the GUI thread.
    struct Write {
        PublishPost post;
        Path folder;
        TextBasis basis;
    };
    /// What a write left: the files as written, or why it was refused.
    struct Landed {
        std::optional<WrittenPost> written;
        std::string refusal;
        bool lock = false;  // another editor held the folder's lock
    };
    void startWrite(const Id& id, Write write, std::optional<Path> trash = std::nullopt);
    void landed(const Id& id, const Write& write, TaskResult<Landed>& result);
    /// Writes the posts refused for another cause than a lock again, `kRetrySeconds` from now.
    void retryLater();
    /// A post write in flight, the write asked for meanwhile, and a folder to trash once it lands.
    struct Writing {
        RunningWork::Ticket ticket;
        Write current;
        std::optional<Write> next;
        std::optional<Path> trash;
    };
    /// A post whose last write was refused.
    struct Unwritten {
        std::string name;
        std::string reason;
        bool lock = false;
        bool told = false;  // said in the alert once, until it lands
    };
    void trashFolder(const Path& folder, const std::string& name);

    /// A post as this run read it from, or last wrote it to, the "post.json" of a folder: what a write tells its
    /// changes by.
    struct OnDisk {
        Path folder;
        PublishPost post;
    };

    AppModel& model_;
    RunningWork& work_;
    TimelineSet& timelines_;
    std::map<Id, OnDisk> onDisk_;               // by post
    std::deque<LibraryChange> libraryChanges_;  // waiting for the write in flight
    bool libraryWriting_ = false;
    TaskHandle libraryWrite_;            // the write under way
    bool libraryGivenUp_ = false;        // changes dropped by `giveUpLibraryChanges`
    bool libraryWriteFailed_ = false;    // since the model last took the library from the file
    std::map<Id, Unwritten> unwritten_;  // posts whose last write was refused
    std::map<Id, Writing> writing_;      // posts being written
    bool retryArmed_ = false;            // a retry of the refused posts waits on the scheduler
};

}  // namespace quarrow::app
