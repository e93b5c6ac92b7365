#pragma once

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonChanges.h"
#include "Support/SharedFile.h"

#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QFileSystemWatcher;

namespace quarrow::app {

/// How the entries of the settings file's lists are told apart: bikes by their id (in any letter case), the
/// shown lanes by their name, other entries by their member "id" (saved looks, a bike's learned rides);
/// entries without one (a gearing's gears) are changed element by element.
base::EntryIdentity settingsEntryIdentity();
/// The values of the settings file that change as one: a gear pair's teeth (a bike's gears, its primary and final
/// drive), which make one ratio. Matched at the end of a place, so that a merge of one bike finds them too.
base::WholeValues settingsWholeValues();
/// `object` with what changed from `before` to `after` (objects of the keys concerned) applied as
/// `base::applyChanges` does with `settingsEntryIdentity`, `forms` and `settingsWholeValues`; a key `object` lacks
/// takes its value in `after` whole. Gives the places where the change was not made.
std::vector<base::Refusal> applySettingsChange(base::Json& object, const base::Json& before, const base::Json& after,
                                               base::OtherForms forms);

/// What became of the changes a settings store had not on disk at their last chance (`SettingsStore::lastChance`).
struct StoringOutcome {
    bool written = true;                 // every change made so far is on disk
    bool lockHeld = false;               // not: another process held the file's lock to the end
    std::optional<std::string> failure;  // not: why the last write failed, as `SettingsStore::failure` says it
};

/// The preferences: one JSON object, one member per key, shared by every process of the program. Readers
/// take the members with the library's typed JSON readers; a change is applied to the freshly read file,
/// so that another process's change made since is kept.
class SettingsStore {
public:
    /// Where a change was not made, and why.
    using Refusals = std::vector<base::Refusal>;
    /// A change of the stored object, which gives the places where it was not made. `forms` says what becomes
    /// of a value of another kind than the change writes (a newer version's): the file keeps it (`keep`),
    /// what this process shows takes the change's (`replace`), so that a change the file cannot take stays in
    /// this window. It may be kept and run again later on another thread (over the file as it is then), so
    /// it captures what it writes by value.
    using Change = std::function<Refusals(base::Json& object, base::OtherForms forms)>;
    /// Told where the write that took a change did not make it.
    using RefusalReport = std::function<void(const Refusals& refused)>;
    /// Told, on the GUI thread, that changes could not be stored: the file and the reason.
    using FailureReport = std::function<void(const std::string& failure)>;
    /// Told, on the GUI thread, where a file that held no settings was kept before a change replaced it.
    using SetAsideReport = std::function<void(const std::filesystem::path& keptAs)>;

    virtual ~SettingsStore() = default;

    /// The stored object with this process's changes; an empty object when there is none or it cannot be
    /// read.
    virtual base::Json read() = 0;

    /// Applies `apply` to the stored object and returns the result, which `read()` gives from now on. A
    /// result that JSON cannot hold (a path that is not UTF-8, a number that is not finite) is reported on
    /// stderr and returned all the same, but not stored: preferences that cannot be stored must not stop
    /// the editor. Where the write that takes it does not make it, `refused` is told, on `context`'s thread
    /// unless `context` is gone by then (at once without one); the change stays in what `read()` gives
    /// for as long as the store lives.
    virtual base::Json change(Change apply, QObject* context = nullptr, RefusalReport refused = {}) = 0;
    /// `change` by an assignment that refuses nothing.
    base::Json change(std::function<void(base::Json&)> assign);
    /// `change` that applies to the object as it is then only what this process changed from `before` to
    /// `after` (objects holding the keys concerned, as this process knew them and as it wants them), at every
    /// depth and entry by entry (`applySettingsChange`): what another process changed meanwhile, and what a
    /// newer version wrote that this one does not read, stay.
    base::Json changeFrom(base::Json before, base::Json after, QObject* context = nullptr, RefusalReport refused = {});

    /// Who is told that a change could not be written: `report` runs on `context`'s thread unless `context`
    /// is gone by then. A store that cannot fail tells nobody.
    virtual void setFailureReport(QObject* /*context*/, FailureReport /*report*/) {}
    /// Who is told that the file held no settings and was kept aside, as `setFailureReport`.
    virtual void setSetAsideReport(QObject* /*context*/, SetAsideReport /*report*/) {}

    /// Runs `written` on `context`'s thread once every change made so far is on disk, unless `context` is
    /// gone by then; never when they cannot be written. A store that writes each change at once runs it now.
    virtual void whenWritten(QObject* /*context*/, std::function<void()> written) { written(); }
    /// Whether changes made so far are not on disk yet: waiting for the file's lock, being written, or kept after a
    /// write that failed, for the next. A store that writes each change at once has none.
    virtual bool unwritten() const { return false; }
    /// Tries the changes a write that failed kept once more now, as the next change would.
    virtual void retry() {}
    /// Why the last write failed ("…/settings.json: No space left on device"), while no write has succeeded since.
    virtual std::optional<std::string> failure() const { return std::nullopt; }
    /// The changes not on disk yet get one more try now, a lock another process holds being waited for
    /// `seconds` at most; past that, or refused again, they are given up and stay in this process only, as at the
    /// close bound. Tells
    /// `done` what became of them, on `context`'s thread unless `context` is gone by then. Never waits. A store
    /// that writes each change at once tells it at once.
    virtual void lastChance(double seconds, QObject* context, std::function<void(const StoringOutcome&)> done);
    /// Reads the stored object again, with what another process stored since, and gives it (with this
    /// process's changes) to `done` on `context`'s thread unless `context` is gone by then. Never waits for
    /// the disk; a store that holds everything in memory answers at once.
    virtual void reread(QObject* context, std::function<void(const base::Json&)> done);
    /// Gives `changed`, on `context`'s thread until `context` goes, the stored object (with this process's
    /// changes) each time another process may have changed it: at most one read at a time, one more after it
    /// for whatever changed while it read. Never waits for the disk. A store that no other process shares
    /// never calls it.
    virtual void watch(QObject* /*context*/, std::function<void(const base::Json&)> /*changed*/) {}
};

/// The settings file, `$XDG_CONFIG_HOME/Olvara/settings.json` by default. A file that holds no JSON object
/// is moved aside ("settings (unreadable).json") before the first change would replace it, and the set-aside
/// report is told where it went.
///
/// Changes never wait for the file: the caller gets the merged value at once, and one worker thread writes.
/// It takes the file's lock, applies every change queued by then, in order, to the file as it is under the
/// lock, and writes once; the value `read()` gives is then the written one with the changes queued since.
/// A write that fails is reported once (until one succeeds) and its changes join the next write. The
/// destructor writes what is left within the close bound (`finishBy`, else `kCloseSeconds`): a lock that
/// another process holds past it is given up with one line on stderr. The quit says what it gives up in the window
/// first, through `lastChance`.
///
/// The watch follows the file and its folder (a write replaces the file by a rename); the worker reads it.
///
/// `read()` and `change()` may be called from any thread; the reports and the watch are set and told on the
/// thread that made the store, which must run an event loop for them to arrive.
class FileSettingsStore final : public SettingsStore {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kCloseSeconds = 5.0;

    /// Reads the file once, on the calling thread.
    explicit FileSettingsStore(std::filesystem::path path = defaultPath());
    ~FileSettingsStore() override;
    FileSettingsStore(const FileSettingsStore&) = delete;
    FileSettingsStore& operator=(const FileSettingsStore&) = delete;

    static std::filesystem::path defaultPath();

    using SettingsStore::change;
    base::Json read() override;
    base::Json change(Change apply, QObject* context = nullptr, RefusalReport refused = {}) override;
    void setFailureReport(QObject* context, FailureReport report) override;
    void setSetAsideReport(QObject* context, SetAsideReport report) override;
    void whenWritten(QObject* context, std::function<void()> written) override;
    bool unwritten() const override;
    void retry() override;
    std::optional<std::string> failure() const override;
    void lastChance(double seconds, QObject* context, std::function<void(const StoringOutcome&)> done) override;
    /// The worker reads the file, once for every reread asked for while it was busy.
    void reread(QObject* context, std::function<void(const base::Json&)> done) override;
    void watch(QObject* context, std::function<void(const base::Json&)> changed) override;

    /// What is still to be written must be written by `deadline`: the quit's bound. A lock taken past it
    /// is given up, and changes from then on stay in this process.
    void finishBy(Clock::time_point deadline);

    /// Blocks until every change made so far has been written or has failed, every reread asked for has
    /// read the file (its answer is then posted to the asker's thread), and the part files of writers that
    /// died are gone.
    void waitUntilWrittenForTesting();
    /// Called on the writer's thread before each write: a test stops the writer there.
    void setWriteStepForTesting(std::function<void()> before);
    /// The writes made so far.
    int writesForTesting() const;

private:
    /// A change waiting to be written, with who hears where it was not made.
    struct Pending {
        Change apply;
        QPointer<QObject> context;
        RefusalReport refused;
    };
    struct Reread {
        QPointer<QObject> context;
        std::function<void(const base::Json&)> done;
    };

    void run();
    void answerRereads(std::unique_lock<std::mutex>& lock);
    std::optional<base::Json> writeQueued();
    /// `known_` with the changes not yet written, and those the file refused, as this process shows them.
    void renewView();
    void announceWritten();
    /// Tells the last chances whose changes are written, given up or refused again. With `mutex_` held.
    void answerLastChances();
    bool waitForLock();
    void failed(const std::string& failure);
    void setAside(const std::filesystem::path& keptAs);
    /// The file or its folder changed: reads it on the worker for the watches.
    void touched();
    /// Watches the file and its folder again where they exist: a rename drops the file's watch, and the
    /// folder appears with the first write. Whether the folder is followed from now on.
    bool rearm();

    struct Watch {
        QPointer<QObject> context;
        std::function<void(const base::Json&)> changed;
    };

    SharedFile file_;
    std::unique_ptr<QObject> relay_;               // carries reports and answers to the store's own thread
    QPointer<QObject> reportContext_;              // on the store's own thread
    FailureReport report_;                         // on the store's own thread
    QPointer<QObject> setAsideContext_;            // on the store's own thread
    SetAsideReport setAsideReport_;                // on the store's own thread
    std::vector<Watch> watches_;                   // on the store's own thread
    std::unique_ptr<QFileSystemWatcher> watcher_;  // on the store's own thread, made by the first watch
    bool watchReading_ = false;                    // on the store's own thread: a read for the watches is asked
    bool touchedAgain_ = false;                    // on the store's own thread: touched while it was

    mutable std::mutex mutex_;
    std::condition_variable wake_;        // a change, the close, or a write done
    base::Json known_;                    // guarded by mutex_: the file as last read or written
    base::Json view_;                     // guarded by mutex_: known_ with the changes not yet written
    std::vector<Pending> queued_;         // guarded by mutex_: not yet taken by a write
    std::vector<Pending> failedChanges_;  // guarded by mutex_: of a write that failed; join the next one
    std::vector<Change> held_;            // guarded by mutex_: refused for a value of another form: shown only
    std::vector<std::function<void()>> refusedReports_;  // guarded by mutex_: of the write under way
    std::vector<Reread> rereads_;                        // guarded by mutex_: not yet taken by a read
    bool writing_ = false;                               // guarded by mutex_: also while rereading
    bool closing_ = false;                               // guarded by mutex_
    bool gaveUp_ = false;                                // guarded by mutex_: the deadline passed with the lock taken
    bool failing_ = false;                               // guarded by mutex_: the last write failed
    bool retrying_ = false;                              // guarded by mutex_: the failed changes are to be tried now
    std::string failure_;                                // guarded by mutex_: why the last failed write failed
    int writes_ = 0;                                     // guarded by mutex_
    bool swept_ = false;                                 // guarded by mutex_: dead writers' part files removed
    std::uint64_t changesMade_ = 0;                      // guarded by mutex_: queued, ever
    std::uint64_t changesWritten_ = 0;                   // guarded by mutex_: of those, the first ones now on disk
    std::uint64_t covering_ = 0;                         // guarded by mutex_: what the write under way puts on disk
    struct Waiter {
        std::uint64_t changes;
        QPointer<QObject> context;
        std::function<void()> written;
    };
    std::vector<Waiter> waiters_;  // guarded by mutex_: until `changesWritten_` reaches theirs
    struct LastChanceWaiter {
        std::uint64_t changes;
        QPointer<QObject> context;
        std::function<void(const StoringOutcome&)> done;
    };
    std::vector<LastChanceWaiter> lastChances_;  // guarded by mutex_: until their changes are written or given up
    std::function<void()> writeStep_;            // set before changes are made
    std::optional<Clock::time_point> deadline_;  // guarded by mutex_
    std::thread worker_;
};

}  // namespace quarrow::app
