#pragma once

#include "Platform/Foundation/Json.h"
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

namespace quarrow::app {

/// The preferences: one JSON object, one member per key, shared by every process of the program. Readers
/// take the members with the library's typed JSON readers; a change is applied to the freshly read file,
/// so that another process's change made since is kept.
class SettingsStore {
public:
    /// A change of the stored object. It may be kept and run again later on another thread (over the file
    /// as it is then), so it captures what it writes by value.
    using Change = std::function<void(base::Json&)>;
    /// Told, on the GUI thread, that changes could not be stored: the file and the reason.
    using FailureReport = std::function<void(const std::string& failure)>;

    virtual ~SettingsStore() = default;

    /// The stored object with this process's changes; an empty object when there is none or it cannot be
    /// read.
    virtual base::Json read() = 0;

    /// Applies `apply` to the stored object and returns the result, which `read()` gives from now on. A
    /// result that JSON cannot hold (a path that is not UTF-8, a number that is not finite) is reported on
    /// stderr and returned all the same, but not stored: preferences that cannot be stored must not stop
    /// the editor.
    virtual base::Json change(Change apply) = 0;

    /// Who is told that a change could not be written: `report` runs on `context`'s thread unless `context`
    /// is gone by then. A store that cannot fail tells nobody.
    virtual void setFailureReport(QObject* /*context*/, FailureReport /*report*/) {}

    /// Runs `written` on `context`'s thread once every change made so far is on disk, unless `context` is
    /// gone by then; never when they cannot be written. A store that writes each change at once runs it now.
    virtual void whenWritten(QObject* /*context*/, std::function<void()> written) { written(); }
    /// Reads the stored object again, with what another process stored since, and gives it (with this
    /// process's changes) to `done` on `context`'s thread unless `context` is gone by then. Never waits for
    /// the disk; a store that holds everything in memory answers at once.
    virtual void reread(QObject* context, std::function<void(const base::Json&)> done);
};

/// The settings file, `$XDG_CONFIG_HOME/Olvara/settings.json` by default. A file that holds no JSON object
/// is moved aside ("settings (unreadable).json") before the first change would replace it.
///
/// Changes never wait for the file: the caller gets the merged value at once, and one worker thread writes.
/// It takes the file's lock, applies every change queued by then, in order, to the file as it is under the
/// lock, and writes once; the value `read()` gives is then the written one with the changes queued since.
/// A write that fails is reported once (until one succeeds) and its changes join the next write. The
/// destructor writes what is left within the close bound (`finishBy`, else `kCloseSeconds`): a lock that
/// another process holds past it is given up with one line on stderr.
///
/// `read()` and `change()` may be called from any thread; the failure report is set and told on the thread
/// that made the store, which must run an event loop for it to arrive.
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

    base::Json read() override;
    base::Json change(Change apply) override;
    void setFailureReport(QObject* context, FailureReport report) override;
    void whenWritten(QObject* context, std::function<void()> written) override;
    /// The worker reads the file, once for every reread asked for while it was busy.
    void reread(QObject* context, std::function<void(const base::Json&)> done) override;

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
    struct Reread {
        QPointer<QObject> context;
        std::function<void(const base::Json&)> done;
    };

    void run();
    void answerRereads(std::unique_lock<std::mutex>& lock);
    std::optional<base::Json> writeQueued();
    void announceWritten();
    bool waitForLock();
    void failed(const std::string& failure);

    SharedFile file_;
    std::unique_ptr<QObject> relay_;   // carries failure reports to the store's own thread
    QPointer<QObject> reportContext_;  // on the store's own thread
    FailureReport report_;             // on the store's own thread

    mutable std::mutex mutex_;
    std::condition_variable wake_;       // a change, the close, or a write done
    base::Json known_;                   // guarded by mutex_: the file as last read or written
    base::Json view_;                    // guarded by mutex_: known_ with the changes not yet written
    std::vector<Change> queued_;         // guarded by mutex_: not yet taken by a write
    std::vector<Change> failedChanges_;  // guarded by mutex_: of a write that failed; join the next one
    std::vector<Reread> rereads_;        // guarded by mutex_: not yet taken by a read
    bool writing_ = false;               // guarded by mutex_: also while rereading
    bool closing_ = false;               // guarded by mutex_
    bool gaveUp_ = false;                // guarded by mutex_: the deadline passed with the lock taken
    bool failing_ = false;               // guarded by mutex_: the last write failed
    int writes_ = 0;                     // guarded by mutex_
    bool swept_ = false;                 // guarded by mutex_: dead writers' part files removed
    std::uint64_t changesMade_ = 0;      // guarded by mutex_: queued, ever
    std::uint64_t changesWritten_ = 0;   // guarded by mutex_: of those, the first ones now on disk
    std::uint64_t covering_ = 0;         // guarded by mutex_: what the write under way puts on disk
    struct Waiter {
        std::uint64_t changes;
        QPointer<QObject> context;
        std::function<void()> written;
    };
    std::vector<Waiter> waiters_;                // guarded by mutex_: until `changesWritten_` reaches theirs
    std::function<void()> writeStep_;            // set before changes are made
    std::optional<Clock::time_point> deadline_;  // guarded by mutex_
    std::thread worker_;
};

}  // namespace quarrow::app
