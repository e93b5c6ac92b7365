#pragma once

#include "ApplicationModel/ModelPart.h"
#include "ApplicationModel/WorkOrigin.h"
#include "Support/BackgroundTask.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

class AppModel;

/// What a piece of work beside the project is, for the changes of project that ask about it.
enum class WorkKind {
    postRender,     // a post's video: writes its post folder, reads the project's media
    videoExport,    // an exported video: writes its file, reads the project's media
    mediaCopy,      // files copied into a project's "media" folder (Copy Media, or an import's copy)
    importLoad,     // an import reading its files into the project
    keeping,        // a drop or a Photos pick being kept in "From Photos" before it is imported
    engineReading,  // the engine queue reading rides' sound
    engineRetune,   // a ride's reading worked out again for new settings
    linkPass,       // rides being lined up with activities
    alignPlacing,   // the Align Data sheet placing its clip
    reopen,         // a Rename or Copy Media into Project waiting to reopen the project, until it has
    songLoad,       // a song read to become a timeline's music
    readingWrite,   // a ride's engine reading written into its file in "analysis", or that file trashed
    trashing,       // a file or folder on its way to the Trash (a deleted post's folder, a project's old file)
    postWrite,      // a post's files written into its folder
    recheck,        // loaded items' files judged again before they are shown, exported or copied
};

/// A change of the open project, as the work running beside it hears of it. Each asks the register once,
/// before it changes anything.
enum class ProjectChange {
    replace,          // New Project, Open
    saveAs,           // Save Project As… to another file
    rename,           // Rename; it reopens the project when media inside its folder move with it
    copyMedia,        // Copy Media into Project starting its copy
    copyMediaReopen,  // Copy Media into Project pointing the project at the copies
    undo,             // an undo or redo putting a snapshot back
    open,             // an open, its project's file now the open one, reading the readings in its folder
};

/// What a change does with one piece of running work.
enum class WorkVerdict { goesOn, waitFor, refuse, stop };

/// One piece of running work as the register holds it.
struct RunningTask {
    WorkKind kind = WorkKind::importLoad;
    WorkOrigin origin;                          // the project and undo state it started from, taken by `add`
    std::optional<base::Uuid> key;              // what it is for, where a kind looks its work up (a render's post)
    std::vector<std::filesystem::path> reads;   // files and folders it reads
    std::vector<std::filesystem::path> writes;  // files and folders it writes
    std::string until;           // how a refusal names its end ("the media is copied"); the kind's own when empty
    std::function<void()> stop;  // asks it to stop and returns at once; none: it cannot be stopped
    /// Quitting lets it end rather than stop it (Copy Media's reopen: short, and what it does the file lacks),
    /// and the quit question names it with the media copies.
    bool quitFinishes = false;
    /// A change of the rider's on its way to its file (a retune of a ride's reading): quitting lets it end rather
    /// than stop it and waits for it, within its bound, as for the writes in flight, asking nothing.
    bool quitWaits = false;
    /// What waits for a pause before it starts (the retune 0.15 s after the rider's last change), run at once by
    /// `finishPending`; none once it has run.
    std::function<void()> finishNow;
};

/// The one register of the work that runs beside the project: post renders, exports, each media copy,
/// imports, drops and Photos picks being kept, engine readings and retunes, link passes, Align Data's
/// placing, loaded files judged again, and the reopen a Rename or Copy Media waits to make. Work is registered for as
/// long as the ticket that `add` hands out (or a copy of it) lives, so every way out of it leaves the register.
///
/// Every change of project asks `decide` once, before it changes anything: for each task it goes on, waits
/// for it, refuses (saying what runs), or stops it. The quit question, the sidebar and the menus ask it too.
/// It also keeps the delayed post saves and the writes quitting waits for. GUI thread only.
class RunningWork final : public ModelPart {
public:
    using Ticket = std::shared_ptr<RunningTask>;

    explicit RunningWork(AppModel& model);
    ~RunningWork() override;
    static RunningWork& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    // ── The register ────────────────────────────────────────────────────────────────────────────────
    /// Registers `task`, started now, until the last copy of the ticket goes;
    /// the ticket's fields may change meanwhile. Bumps `AppModel::workRevision`, as its end does.
    Ticket add(RunningTask task);
    /// Registers work of `kind` started now, stopped through `stop`.
    Ticket add(WorkKind kind, std::function<void()> stop = {});
    /// Registers the run `run` as `kind`: a stop marks it `stopped` and cancels the `step` under way (members
    /// of the run, GUI thread only).
    template <class Run>
    Ticket addRun(WorkKind kind, const std::shared_ptr<Run>& run) {
        std::weak_ptr<Run> weak = run;
        return add(kind, [weak] {
            if (const auto stopping = weak.lock()) {
                stopping->stopped = true;
                stopping->step.cancel();
            }
        });
    }
    /// The registered work, oldest first.
    std::vector<Ticket> tasks() const;
    /// How many of `kind` run (of the open project only with `openProjectOnly`).
    std::size_t count(WorkKind kind, bool openProjectOnly = false) const;
    /// The running work of `kind` for `key`; none when there is none.
    Ticket find(WorkKind kind, const Id& key) const;
    /// Asks every task of `kind` of the open project to stop.
    void stopAll(WorkKind kind);

    // ── Changes of project ──────────────────────────────────────────────────────────────────────────
    /// What a change does with each task.
    struct Decision {
        std::vector<Ticket> waitFor;
        std::vector<Ticket> refusing;
        std::vector<Ticket> stop;
        bool refused() const { return !refusing.empty(); }
        bool waits() const { return !waitFor.empty(); }
        /// "Wait until the video has rendered and the media is copied, then <action>."
        std::string refusal(std::string_view action) const;
    };
    /// What `change` of the open project does with each task, going by its kind, whether it started in the
    /// open project and whether it reads or writes inside the project's folder. `reopens`: a rename that
    /// replaces the project's items once its folder moved.
    Decision decide(ProjectChange change, bool reopens = false) const;
    /// What `decide` says about one task.
    WorkVerdict verdict(const RunningTask& task, ProjectChange change, bool reopens = false) const;
    /// Asks the tasks `decision` stops to stop.
    static void stop(const Decision& decision);
    /// Calls `then` once `change` waits for nothing (at once when it does not), asked again on the next turn
    /// after each task ends; `dropped` instead once the project is replaced meanwhile. `then` decides again.
    void whenSettled(ProjectChange change, bool reopens, Done then, Done dropped);

    // ── Quitting ────────────────────────────────────────────────────────────────────────────────────
    /// What runs now, as short phrases for the quit question: renders and exports together ("rendering a
    /// video", "rendering 3 videos"), media copies with the reopens quitting finishes, engine readings (one
    /// ride by name, else a count).
    std::vector<std::string> runningWork() const;
    /// Asks every task to stop, but those quitting finishes, and empties the engine queue; then waits on the
    /// scheduler, 0.1 s at a time and 5 s at most, for the renders, exports, copies and the tasks quitting
    /// finishes to end and for the writes in flight to reach their files.
    void stopRunningWork(Done done = {});
    /// Files still being written that quitting waits for without asking, as it writes the pending post
    /// saves: the shared hashtag sets and links, the engine readings and the retunes on their way to them
    /// (`RunningTask::quitWaits`), what goes to the Trash, and the posts another editor's lock kept from their
    /// folders, which the wait tries again at each look. Nothing is named in the quit question.
    bool writing() const;
    /// Starts at once what waits for a pause before it starts (`RunningTask::finishNow`), as quitting does before
    /// it decides: a change made a moment before the quit is on its way to its file, not dropped with the pause.
    void finishPending();
    /// How a workspace above tells of its writes in flight; without one, none.
    void setWritesInFlight(std::function<bool()> writing) { writing_ = std::move(writing); }

    // ── Delayed post saves ──────────────────────────────────────────────────────────────────────────
    /// Delayed post saves by post; not observed.
    std::map<Id, TaskHandle>& postSaveTasks() { return postSaveTasks_; }
    /// Ends every delayed post save now, writing each post through the writer registered.
    void savePendingPosts();
    /// How a pending post is written, given its id: the publish workspace registers it. Without one, a
    /// pending save is only ended.
    void setPostWriter(std::function<void(const Id&)> write) { writePost_ = std::move(write); }
    /// A post whose last write was refused: its name as a message names it ("“Day 1”"), and why.
    struct UnwrittenPost {
        std::string name;
        std::string reason;
        bool lock = false;  // another editor holds its folder
    };
    /// The posts whose last write was refused (another editor's lock, a full disk, a folder the rider may not
    /// write), still waiting to be written: what the quit asks about once its bound has passed.
    std::vector<UnwrittenPost> postsUnwritten() const;
    /// How the publish workspace tells them, by id; without one, none.
    void setUnwrittenPosts(std::function<std::map<Id, UnwrittenPost>()> posts) { unwrittenPosts_ = std::move(posts); }
    /// Ends the delayed saves of the posts whose last write was refused, writing each now through the writer
    /// registered; the others wait on.
    void saveRefusedPosts();

    // ── Refusals the quit asks about ────────────────────────────────────────────────────────────────
    /// A change of the rider's that a write or a move refused (a deleted post's folder the Trash would not take):
    /// said in the window when it came, and asked about by a quit that was waiting for it.
    struct Refusal {
        std::string what;    // "the folder of the post “Day 1”"
        std::string reason;  // whole sentences: why, and what became of it
    };
    void noteRefusal(Refusal refusal) { refusals_.push_back(std::move(refusal)); }
    std::size_t refusalCount() const { return refusals_.size(); }
    /// Those noted after the first `count`.
    std::vector<Refusal> refusalsSince(std::size_t count) const {
        return {refusals_.begin() + static_cast<std::ptrdiff_t>(std::min(count, refusals_.size())), refusals_.end()};
    }

private:
    struct Table;
    struct Waiter;

    bool ofOpenProject(const RunningTask& task) const;
    void changed();
    void checkWaiters();

    AppModel& model_;
    std::shared_ptr<Table> table_;
    std::vector<std::shared_ptr<Waiter>> waiters_;
    bool checkQueued_ = false;
    std::map<Id, TaskHandle> postSaveTasks_;
    std::function<void(const Id&)> writePost_;
    std::function<bool()> writing_;
    std::function<std::map<Id, UnwrittenPost>()> unwrittenPosts_;
    std::vector<Refusal> refusals_;
};

}  // namespace quarrow::app
