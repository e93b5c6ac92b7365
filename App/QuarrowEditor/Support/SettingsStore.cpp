#include "Support/SettingsStore.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Uuid.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QObject>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace quarrow::app {

namespace {

// How long the writer waits before trying a lock that another process holds again: locks are held for
// the few milliseconds of one write.
constexpr auto kLockRetry = std::chrono::milliseconds(20);

std::optional<base::Json> parsedObject(const std::optional<std::string>& bytes) {
    if (!bytes) return base::Json::object();
    try {
        auto value = base::parseJson(*bytes);
        if (value.is_object()) return value;
    } catch (const base::DataError&) {
    }
    return std::nullopt;
}

template <class T>
void append(std::vector<T>& to, std::vector<T>&& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    from.clear();
}

}  // namespace

base::EntryIdentity settingsEntryIdentity() {
    const auto byID = base::identityByMember();
    return [byID](std::string_view list, const base::Json& entry) -> std::optional<std::string> {
        if (list == "visibleLanes") {
            if (entry.is_string()) return entry.get<std::string>();
            return std::nullopt;
        }
        auto id = byID(list, entry);
        // A bike's id is a UUID, which a hand edit may write in small letters: it is still the same bike.
        if (list == "bikes" && id)
            if (const auto uuid = base::Uuid::parse(*id)) return uuid->text();
        return id;
    };
}

base::WholeValues settingsWholeValues() {
    return [](std::string_view place) {
        for (const std::string_view teeth : {"gearing/gears/*", "gearing/primary", "gearing/finalDrive"}) {
            if (place == teeth) return true;
            if (place.size() > teeth.size() && place.ends_with(teeth) && place[place.size() - teeth.size() - 1] == '/')
                return true;
        }
        return false;
    };
}

std::vector<base::Refusal> applySettingsChange(base::Json& object, const base::Json& before, const base::Json& after,
                                               base::OtherForms forms) {
    base::Json known = before;
    for (const auto& [key, value] : after.items()) {
        // Every assignment stores its key: one the file lacks is written whole.
        const base::Json* stored = object.is_object() ? base::json::member(object, key) : nullptr;
        if (known.is_object() && !stored) known.erase(key);
    }
    auto merged =
        base::applyChanges(std::move(object), known, after, settingsEntryIdentity(), forms, settingsWholeValues());
    object = std::move(merged.value);
    return std::move(merged.refused);
}

base::Json SettingsStore::change(std::function<void(base::Json&)> assign) {
    return change([assign = std::move(assign)](base::Json& object, base::OtherForms) {
        assign(object);
        return Refusals();
    });
}

base::Json SettingsStore::changeFrom(base::Json before, base::Json after, QObject* context, RefusalReport refused) {
    return change(
        [before = std::move(before), after = std::move(after)](base::Json& object, base::OtherForms forms) {
            return applySettingsChange(object, before, after, forms);
        },
        context, std::move(refused));
}

void SettingsStore::reread(QObject* context, std::function<void(const base::Json&)> done) {
    const QPointer<QObject> guard(context);
    const base::Json current = read();
    if (guard) done(current);
}

void SettingsStore::lastChance(double /*seconds*/, QObject* context, std::function<void(const StoringOutcome&)> done) {
    const QPointer<QObject> guard(context);
    if (guard) done(StoringOutcome());
}

FileSettingsStore::FileSettingsStore(std::filesystem::path path)
    : file_(std::move(path)), relay_(std::make_unique<QObject>()) {
    known_ = base::Json::object();
    try {
        if (auto object = parsedObject(file_.read())) known_ = std::move(*object);
    } catch (const base::FileError& error) {
        std::fprintf(stderr, "Olvara: %s\n", error.what());
    }
    view_ = known_;
    worker_ = std::thread([this] { run(); });
}

FileSettingsStore::~FileSettingsStore() {
    {
        const std::lock_guard lock(mutex_);
        const auto bound =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kCloseSeconds));
        deadline_ = deadline_ ? std::min(*deadline_, bound) : bound;
        closing_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

std::filesystem::path FileSettingsStore::defaultPath() {
    // The folder's own bytes: a home folder whose name is no UTF-8 text stays the same folder.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(QFile::encodeName(config).toStdString()) / "Olvara" / "settings.json";
}

base::Json FileSettingsStore::read() {
    const std::lock_guard lock(mutex_);
    return view_;
}

base::Json FileSettingsStore::change(Change apply, QObject* context, RefusalReport refused) {
    const std::lock_guard lock(mutex_);
    base::Json merged = view_;
    apply(merged, base::OtherForms::replace);
    try {
        base::writeJson(merged, base::Layout::compact, base::Slashes::plain);
    } catch (const base::DataError& error) {
        // A value JSON cannot hold (a path that is not UTF-8, a number that is not finite): the file keeps
        // what it had rather than the editor stopping over a preference.
        std::fprintf(stderr, "Olvara: the settings were not stored in %s: %s\n", file_.path().c_str(), error.what());
        return merged;
    }
    view_ = merged;
    // Without a context of its own, the report lives as long as the store.
    queued_.push_back({std::move(apply), context ? context : relay_.get(), std::move(refused)});
    ++changesMade_;
    wake_.notify_all();
    return merged;
}

void FileSettingsStore::setFailureReport(QObject* context, FailureReport report) {
    reportContext_ = context;
    report_ = std::move(report);
}

void FileSettingsStore::setSetAsideReport(QObject* context, SetAsideReport report) {
    setAsideContext_ = context;
    setAsideReport_ = std::move(report);
}

void FileSettingsStore::watch(QObject* context, std::function<void(const base::Json&)> changed) {
    watches_.push_back({context, std::move(changed)});
    if (watcher_) return;
    watcher_ = std::make_unique<QFileSystemWatcher>();
    QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, relay_.get(), [this] { touched(); });
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, relay_.get(), [this] { touched(); });
    // What changed since the store read the file is read now.
    touched();
}

bool FileSettingsStore::rearm() {
    if (!watcher_) return false;
    std::error_code error;
    const QString folder = QFile::decodeName(file_.path().parent_path().c_str());
    const bool fresh =
        !watcher_->directories().contains(folder) && std::filesystem::is_directory(file_.path().parent_path(), error);
    if (fresh) watcher_->addPath(folder);
    // Watched anew each time: a write renames another file over it, and a watch kept would follow the old one
    // until nobody holds it open.
    const QString file = QFile::decodeName(file_.path().c_str());
    if (watcher_->files().contains(file)) watcher_->removePath(file);
    if (std::filesystem::exists(file_.path(), error)) watcher_->addPath(file);
    return fresh;
}

void FileSettingsStore::touched() {
    rearm();
    if (watchReading_) {
        touchedAgain_ = true;
        return;
    }
    watchReading_ = true;
    reread(relay_.get(), [this](const base::Json&) {
        watchReading_ = false;
        std::erase_if(watches_, [](const Watch& watch) { return !watch.context; });
        // As the store holds it now: a change this process made since the read was answered is in it.
        const base::Json now = read();
        for (const auto& watch : std::vector<Watch>(watches_))
            if (watch.context) watch.changed(now);
        if (std::exchange(touchedAgain_, false)) touched();
    });
}

void FileSettingsStore::whenWritten(QObject* context, std::function<void()> written) {
    {
        const std::lock_guard lock(mutex_);
        waiters_.push_back({changesMade_, context, std::move(written)});
    }
    announceWritten();
}

bool FileSettingsStore::unwritten() const {
    const std::lock_guard lock(mutex_);
    return changesWritten_ < changesMade_ && !gaveUp_;
}

std::optional<std::string> FileSettingsStore::failure() const {
    const std::lock_guard lock(mutex_);
    if (!failing_) return std::nullopt;
    return failure_;
}

void FileSettingsStore::retry() {
    {
        const std::lock_guard lock(mutex_);
        if (failedChanges_.empty()) return;
        retrying_ = true;
    }
    wake_.notify_all();
}

void FileSettingsStore::lastChance(double seconds, QObject* context, std::function<void(const StoringOutcome&)> done) {
    {
        const std::lock_guard lock(mutex_);
        const auto bound =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        deadline_ = deadline_ ? std::min(*deadline_, bound) : bound;
        // A write that failed is tried again: the disk may have room by now.
        if (!failedChanges_.empty()) retrying_ = true;
        lastChances_.push_back({changesMade_, context, std::move(done)});
        answerLastChances();
    }
    wake_.notify_all();
}

void FileSettingsStore::answerLastChances() {
    // Refused again only once the writer has nothing under way or still to take.
    const bool idle = !writing_ && !retrying_ && queued_.empty();
    std::vector<std::pair<LastChanceWaiter, StoringOutcome>> due;
    std::erase_if(lastChances_, [&](LastChanceWaiter& waiter) {
        StoringOutcome outcome;
        if (changesWritten_ >= waiter.changes) {
            outcome.written = true;
        } else if (gaveUp_) {
            outcome = {false, true, std::nullopt};
        } else if (idle && failing_) {
            // Refused once more: given up as a lock held past the bound is, so that what the quit says holds.
            outcome = {false, false, failure_};
            gaveUp_ = true;
            failedChanges_.clear();
        } else if (idle && failedChanges_.empty()) {
            outcome.written = true;  // nothing left that could be written: a value JSON cannot hold was said when set
        } else {
            return false;
        }
        due.emplace_back(std::move(waiter), std::move(outcome));
        return true;
    });
    if (due.empty()) return;
    // The relay outlives the worker, so the answers arrive or go with it.
    QMetaObject::invokeMethod(
        relay_.get(),
        [due = std::move(due)] {
            for (const auto& [waiter, outcome] : due)
                if (waiter.context) waiter.done(outcome);
        },
        Qt::QueuedConnection);
}

void FileSettingsStore::announceWritten() {
    std::vector<Waiter> due;
    {
        const std::lock_guard lock(mutex_);
        const auto firstWaiting = std::stable_partition(waiters_.begin(), waiters_.end(), [this](const Waiter& waiter) {
            return waiter.changes <= changesWritten_;
        });
        std::move(waiters_.begin(), firstWaiting, std::back_inserter(due));
        waiters_.erase(waiters_.begin(), firstWaiting);
    }
    if (due.empty()) return;
    QMetaObject::invokeMethod(
        relay_.get(),
        [due = std::move(due)] {
            for (const Waiter& waiter : due)
                if (waiter.context) waiter.written();
        },
        Qt::QueuedConnection);
}

void FileSettingsStore::setWriteStepForTesting(std::function<void()> before) {
    const std::lock_guard lock(mutex_);
    writeStep_ = std::move(before);
}

void FileSettingsStore::reread(QObject* context, std::function<void(const base::Json&)> done) {
    {
        const std::lock_guard lock(mutex_);
        rereads_.push_back({context, std::move(done)});
    }
    wake_.notify_all();
}

void FileSettingsStore::finishBy(Clock::time_point deadline) {
    {
        const std::lock_guard lock(mutex_);
        deadline_ = deadline;
    }
    wake_.notify_all();
}

void FileSettingsStore::waitUntilWrittenForTesting() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return queued_.empty() && rereads_.empty() && !writing_ && swept_; });
}

int FileSettingsStore::writesForTesting() const {
    const std::lock_guard lock(mutex_);
    return writes_;
}

void FileSettingsStore::answerRereads(std::unique_lock<std::mutex>& lock) {
    std::vector<Reread> asked = std::move(rereads_);
    rereads_.clear();
    writing_ = true;
    lock.unlock();
    // Writes replace the file whole, so it is read without its lock.
    std::optional<base::Json> fresh;
    try {
        fresh = parsedObject(file_.read());
    } catch (const base::FileError& error) {
        std::fprintf(stderr, "Olvara: %s\n", error.what());
    }
    lock.lock();
    writing_ = false;
    if (fresh) {
        known_ = std::move(*fresh);
        renewView();
    }
    for (auto& reread : asked) {
        // The relay outlives the worker, so the answer arrives or goes with it.
        QMetaObject::invokeMethod(
            relay_.get(),
            [context = std::move(reread.context), done = std::move(reread.done), view = view_] {
                if (context) done(view);
            },
            Qt::QueuedConnection);
    }
    wake_.notify_all();
}

void FileSettingsStore::run() {
    // What a writer that died while it wrote the file left beside it; a part file being written now, by
    // another process, is held and stays.
    std::error_code error;
    const std::string name = file_.path().filename().string();
    for (std::filesystem::directory_iterator entry(file_.path().parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        if (!base::isPartFileOf(entry->path().filename().string(), name) || base::partFileHeld(entry->path())) continue;
        std::error_code ignored;
        std::filesystem::remove(entry->path(), ignored);
    }
    std::unique_lock lock(mutex_);
    swept_ = true;
    wake_.notify_all();
    bool triedWhileClosing = false;
    for (;;) {
        wake_.wait(lock, [this] { return !queued_.empty() || !rereads_.empty() || closing_ || retrying_; });
        const bool retry = std::exchange(retrying_, false);
        if (queued_.empty() && !closing_ && !retry) {
            answerRereads(lock);
            continue;
        }
        // Closing, or asked to try again, with nothing new: changes whose write failed get one more try, unless
        // one was made since.
        const bool nothingNew = queued_.empty();
        const bool last = nothingNew && closing_;
        if (gaveUp_ || (nothingNew && (failedChanges_.empty() || triedWhileClosing))) {
            queued_.clear();
            answerLastChances();
            wake_.notify_all();
            if (closing_) return;
            continue;
        }
        triedWhileClosing = closing_;
        writing_ = true;
        const auto step = writeStep_;
        lock.unlock();
        if (step) step();
        const std::optional<base::Json> written = writeQueued();
        lock.lock();
        if (written) {
            known_ = *written;
            renewView();
            ++writes_;
            failing_ = false;
            changesWritten_ = covering_;
        }
        if (written) {
            // Told once what `read()` gives holds the write, so that a report reads the list as written.
            auto reports = std::exchange(refusedReports_, {});
            lock.unlock();
            // The relay outlives the worker, so the calls arrive or go with it.
            for (auto& report : reports)
                QMetaObject::invokeMethod(relay_.get(), std::move(report), Qt::QueuedConnection);
            announceWritten();
            // The first write makes the folder a watch could not follow before, and what another process wrote
            // there meanwhile is read once it is followed.
            QMetaObject::invokeMethod(
                relay_.get(),
                [this] {
                    if (rearm()) touched();
                },
                Qt::QueuedConnection);
            lock.lock();
        }
        // Done only once what it tells is on its way: whoever waited for it and then turns the event loop hears it.
        writing_ = false;
        answerLastChances();
        wake_.notify_all();
        if (last) return;
    }
}

void FileSettingsStore::renewView() {
    view_ = known_;
    for (const Change& apply : held_) apply(view_, base::OtherForms::replace);
    for (const Pending& pending : failedChanges_) pending.apply(view_, base::OtherForms::replace);
    for (const Pending& pending : queued_) pending.apply(view_, base::OtherForms::replace);
}

std::optional<base::Json> FileSettingsStore::writeQueued() {
    std::vector<Pending> batch;
    std::vector<Refusals> refusals;
    base::Json written;
    try {
        file_.change(
            [&](const std::optional<std::string>& current) {
                {
                    // Whatever was changed while the lock was awaited goes into this one write.
                    const std::lock_guard lock(mutex_);
                    batch = std::move(failedChanges_);
                    failedChanges_.clear();
                    append(batch, std::move(queued_));
                    covering_ = changesMade_;
                }
                auto object = parsedObject(current);
                if (!object) {
                    // A hand edit gone wrong, or a newer program's file: keep it for the person to look at.
                    setAside(base::moveAside(file_.path(), "unreadable"));
                    object = base::Json::object();
                }
                refusals.clear();
                for (const Pending& pending : batch) refusals.push_back(pending.apply(*object, base::OtherForms::keep));
                written = std::move(*object);
                return base::writeJson(written, base::Layout::pretty, base::Slashes::plain);
            },
            [this] { return waitForLock(); });
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (refusals[i].empty()) continue;
            const bool otherForm = std::any_of(
                refusals[i].begin(), refusals[i].end(),
                [](const base::Refusal& refusal) { return refusal.reason == base::Refusal::Reason::otherForm; });
            if (otherForm) {
                // Not in the file, which this version cannot read there: what this process shows keeps it while
                // the store lives. Where another window's change stands in its way, this one shows that change.
                const std::lock_guard lock(mutex_);
                held_.push_back(batch[i].apply);
            }
            if (!batch[i].refused) continue;
            const std::lock_guard lock(mutex_);
            refusedReports_.push_back(
                [context = batch[i].context, report = batch[i].refused, refused = std::move(refusals[i])] {
                    if (context) report(refused);
                });
        }
        return written;
    } catch (const SharedFile::LockBusyError& error) {
        std::fprintf(stderr, "Olvara: the settings were not stored: %s\n", error.what());
        const std::lock_guard lock(mutex_);
        gaveUp_ = true;
        failedChanges_.clear();
        queued_.clear();
    } catch (const base::FileError& error) {
        {
            // Nothing of it is lost: it joins the next write, which the next change starts.
            const std::lock_guard lock(mutex_);
            append(batch, std::move(failedChanges_));
            append(batch, std::move(queued_));
            failedChanges_ = std::move(batch);
        }
        std::fprintf(stderr, "Olvara: the settings were not stored: %s\n", error.what());
        // The person knows the settings file, not the lock or part file beside it that failed.
        failed(file_.path().string() + ": " + error.reason());
    } catch (const base::DataError& error) {
        // Only a change that made a value JSON cannot hold out of the file as it now is: trying again
        // cannot help.
        std::fprintf(stderr, "Olvara: the settings were not stored in %s: %s\n", file_.path().c_str(), error.what());
    }
    return std::nullopt;
}

bool FileSettingsStore::waitForLock() {
    std::unique_lock lock(mutex_);
    const auto now = Clock::now();
    auto until = now + kLockRetry;
    if (deadline_) {
        if (now >= *deadline_) return false;
        until = std::min(until, *deadline_);
    }
    wake_.wait_until(lock, until);
    return true;
}

void FileSettingsStore::setAside(const std::filesystem::path& keptAs) {
    QMetaObject::invokeMethod(
        relay_.get(),
        [this, keptAs] {
            if (setAsideReport_ && setAsideContext_) setAsideReport_(keptAs);
        },
        Qt::QueuedConnection);
}

void FileSettingsStore::failed(const std::string& failure) {
    {
        const std::lock_guard lock(mutex_);
        failure_ = failure;
        // Told once until a write succeeds again, not at every change of a preference.
        if (failing_) return;
        failing_ = true;
    }
    // The relay outlives the worker, so the call arrives or goes with it.
    QMetaObject::invokeMethod(
        relay_.get(),
        [this, failure] {
            if (report_ && reportContext_) report_(failure);
        },
        Qt::QueuedConnection);
}

}  // namespace quarrow::app
