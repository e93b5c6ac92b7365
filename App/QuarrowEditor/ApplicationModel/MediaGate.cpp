/*
 * Has the files behind rides, photos and activities judged against what the project knows of them,
 * and has refused rides and photos set aside. A check runs in three steps: take collects the gates
 * from the model, judge admits them in background work, and land carries the outcome back to the
 * model. Refusals also arrive at refused through the listeners put on the gates, whoever was
 * reading. Files of shown items are watched, and a change has them judged again. The text
 * keepAside_ returns is kept in told_ for whoever asks later about the same item.
 */
#include "ApplicationModel/MediaGate.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/FileGate.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/BackgroundTask.h"
#include "Support/MessageText.h"
#include "Support/Observable.h"

#include <QFileSystemWatcher>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace quarrow::app {
namespace {

// Adds to what the caller has gathered, comparing gates by pointer: a gate shared by two chapters,
// or by a camera ride and its edited ride, is listed once. A chapter without an asset adds
// nothing.
void addGates(const Ride& ride, MediaGate::Gates& gates) {
    for (const auto& chapter : ride.chapters()) {
        if (!chapter.asset) continue;
        const auto& gate = chapter.asset->gate();
        if (std::find(gates.begin(), gates.end(), gate) == gates.end()) gates.push_back(gate);
    }
}

bool holds(const MediaGate::Gates& gates, const base::FileGate* gate) {
    return std::any_of(gates.begin(), gates.end(), [&](const auto& held) { return held.get() == gate; });
}

}  // namespace

MediaGate::MediaGate(AppModel& model) : model_(model), watcher_(new QFileSystemWatcher(this)) {
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &MediaGate::fileChanged);
    // Whatever reads an item's file hears of a refusal here: its gates listen from the moment it is in the project.
    observe(&model_, {AppModel::Field::rides, AppModel::Field::photos}, this, [this] { listenToAll(); });
    // Covers the items already in the model when this part is made.
    listenToAll();
}

MediaGate::~MediaGate() = default;

MediaGate& MediaGate::of(const AppModel& model) { return model.part<MediaGate>(); }

void MediaGate::projectReplaced() {
    // The next project's items are other objects: nothing shown or judged for these holds for them.
    activityGates_.clear();
    told_.clear();
    shown_.clear();
    judgeAgain_.clear();
    // With shown_ empty no file is wanted, so this takes the old project's files off the watcher.
    // judging_ is left as it is, because the jobs still running take their own paths out when they
    // end.
    rewatch();
}

void MediaGate::projectMoved(const ProjectMove&) {
    // A move reopens the project wherever its files moved, loading its items anew.
}

// An empty result has two meanings: the id is unknown, or it is an item without a gate, such as a
// photo whose gate is null. take tells them apart by asking the model.
MediaGate::Gates MediaGate::gatesOf(const Id& id) {
    Gates gates;
    if (const auto ride = model_.item(id)) {
        addGates(*ride->cameraRide(), gates);
        addGates(*ride->ride(), gates);
    } else if (const auto photo = model_.photo(id)) {
        if (photo->photo()->gate()) gates.push_back(photo->photo()->gate());
    } else if (const auto activity = model_.activity(id)) {
        const auto& recording = activity->original();
        auto& made = activityGates_[id];
        // The gate is kept from call to call because land and refused recognise gates by pointer;
        // a new one each time would match nothing. It is made anew when the activity's original is
        // another object than the one it was made for.
        if (!made.gate || made.activity.lock() != recording) {
            made.activity = recording;
            made.gate = std::make_shared<base::FileGate>(activity->url(), recording->fileStamp);
            // The judge holds the recording weakly, so a gate does not keep it alive. Once the
            // recording is gone there is nothing to compare with, and the verdict is unknown.
            made.gate->setJudge(
                [held = std::weak_ptr<const Activity>(recording)](const Path& file, std::stop_token stop) {
                    const auto activity = held.lock();
                    if (!activity) return base::FileGate::Verdict::unknown;
                    return isAnother(*activity, ActivityFile::load(file, stop)) ? base::FileGate::Verdict::another
                                                                                : base::FileGate::Verdict::same;
                });
        }
        gates.push_back(made.gate);
    }
    return gates;
}

void MediaGate::listen(const Gates& gates) {
    for (const auto& gate : gates) {
        // The gate holds this listener, so a shared pointer to the gate in here would be a cycle
        // that keeps it alive. Both pointers are looked at when the posted call runs, as either
        // object may have gone by then.
        gate->setRefusalListener([guard = QPointer<MediaGate>(this), weak = std::weak_ptr<base::FileGate>(gate)] {
            detail::post([guard, weak] {
                const auto gate = weak.lock();
                if (guard && gate) guard->refused(gate.get());
            });
        });
    }
}

void MediaGate::listenToAll() {
    // Activities are not listened to here: their gates get a listener in take or fileChanged.
    for (const auto& ride : model_.rides()) listen(gatesOf(ride->id()));
    for (const auto& photo : model_.photos()) listen(gatesOf(photo->id()));
    // Activities left out or removed take their gates with them.
    std::erase_if(activityGates_, [this](const auto& entry) { return !model_.activity(entry.first); });
}

// Looks the gate up in the model as it is now. Several items may use the same gate and are then
// set aside together; a gate that no ride or photo uses any more changes nothing.
void MediaGate::refused(const base::FileGate* gate) {
    std::vector<Id> aside;
    for (const auto& ride : model_.rides())
        if (holds(gatesOf(ride->id()), gate)) aside.push_back(ride->id());
    for (const auto& photo : model_.photos())
        if (holds(gatesOf(photo->id()), gate)) aside.push_back(photo->id());
    if (aside.empty() || !keepAside_) return;
    const std::string said = keepAside_(aside, true);
    // Noted per item, so that land can repeat the text after the item has left the model.
    for (const auto& id : aside) told_[id] = said;
}

// Reads the model, so it runs before the background work starts. An unknown id is left out and
// marks the batch incomplete, which makes recheck report false even if the rest passes.
MediaGate::Batch MediaGate::take(const std::vector<Id>& ids) {
    Batch batch;
    batch.origin = WorkOrigin::of(model_);
    for (const auto& id : ids) {
        Held held{id, gatesOf(id)};
        if (held.gates.empty() && !model_.item(id) && !model_.photo(id) && !model_.activity(id)) {
            batch.complete = false;
            continue;
        }
        listen(held.gates);
        batch.items.push_back(std::move(held));
    }
    return batch;
}

// Works on the batch alone and leaves the model untouched, so it can run in the background. One
// refused gate is enough to list an item, and its remaining gates are skipped; the next items are
// still judged. The first refusal goes to the caller who asks for it. A cancellation or another
// error leaves through the exception.
std::vector<MediaGate::Id> MediaGate::judge(const Batch& batch, std::stop_token stop, std::exception_ptr* refused) {
    std::vector<Id> others;
    for (const auto& held : batch.items) {
        for (const auto& gate : held.gates) {
            base::throwIfStopped(stop);
            try {
                gate->admit(stop);
            } catch (const base::AnotherFileError&) {
                if (refused && !*refused) *refused = std::current_exception();
                others.push_back(held.id);
                break;
            }
        }
    }
    return others;
}

std::string MediaGate::land(const Batch& batch, const std::vector<Id>& others, bool tell) {
    // Ids and gates of a project replaced meanwhile say nothing about the present one.
    if (batch.origin.projectGeneration != model_.projectGeneration()) return {};
    std::vector<Id> aside;
    std::vector<std::string> said;
    // Items often share one text: two items told the same thing give one line, not two.
    const auto add = [&](const std::string& text) {
        if (!text.empty() && std::find(said.begin(), said.end(), text) == said.end()) said.push_back(text);
    };
    for (const auto& held : batch.items) {
        if (std::find(others.begin(), others.end(), held.id) == others.end()) continue;
        if (!model_.item(held.id) && !model_.photo(held.id)) {
            // Its gate has had it set aside already, and told: what was said is said again for whoever asked.
            if (const auto told = told_.find(held.id); told != told_.end()) add(told->second);
            continue;
        }
        // Only the item as it was judged: one that holds other files now is judged when they are read.
        const auto now = gatesOf(held.id);
        // One judged gate still in use is enough to count as the same item.
        if (std::any_of(held.gates.begin(), held.gates.end(), [&](const auto& gate) { return holds(now, gate.get()); }))
            aside.push_back(held.id);
    }
    if (!aside.empty() && keepAside_) {
        const std::string text = keepAside_(aside, tell);
        for (const auto& id : aside) told_[id] = text;
        add(text);
    }
    std::string text;
    for (const auto& each : said) text += (text.empty() ? "" : "\n") + each;
    return text;
}

std::function<void(std::stop_token)> MediaGate::judgeBefore(const std::vector<Id>& ids, const QObject* shownBy) {
    if (shownBy) show(shownBy, ids);
    // The gates are taken now, while the model may be read; the returned function carries just the
    // batch.
    auto batch = std::make_shared<const Batch>(take(ids));
    return [batch](std::stop_token stop) {
        // Each gate that refuses tells this part, which sets its item aside; the read fails naming the file.
        std::exception_ptr refused;
        // Throwing after the whole batch is judged, not at the first refusal, lets the items
        // behind a refused one be judged too.
        judge(*batch, stop, &refused);
        if (refused) std::rethrow_exception(refused);
    };
}

void MediaGate::recheck(std::vector<Id> ids, Rechecked done, bool tell) {
    auto batch = std::make_shared<const Batch>(take(ids));
    // Made before the task exists, because the stop function registered below needs something to
    // cancel; the task's handle is put into it once started.
    auto handle = std::make_shared<TaskHandle>();
    RunningTask registered;
    registered.kind = WorkKind::recheck;
    for (const auto& held : batch->items)
        for (const auto& gate : held.gates) registered.reads.push_back(gate->path());
    registered.stop = [handle] { handle->cancel(); };
    auto ticket = std::make_shared<RunningWork::Ticket>(RunningWork::of(model_).add(std::move(registered)));
    *handle = startTask(
        WorkPool::interactiveWork, this, [batch](std::stop_token stop) { return judge(*batch, stop); },
        [this, batch, ticket, done = std::move(done), tell](TaskResult<std::vector<Id>> result) {
            ticket->reset();
            // The caller hears back here too, with false and no text, and no item is set aside by
            // this check.
            if (!result.ok() || batch->origin.projectGeneration != model_.projectGeneration()) {
                if (done) done(false, {});
                return;
            }
            const std::string said = land(*batch, result.value(), tell);
            // With three ids, one unknown and two that pass, the batch is incomplete: done gets
            // false with an empty text.
            const bool kept = batch->complete && result.value().empty();
            if (done) done(kept, said);
        });
}

// Rethrows the error to sort it by type; a null pointer or another kind of error gives no text.
// notMade ends the sentence and gets its full stop here, so it is passed without one.
std::optional<std::string> MediaGate::refusal(const std::exception_ptr& error, std::string_view notMade) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const base::AnotherFileError& refused) {
        return isolatedName(refused.path().filename().string()) +
               " holds another recording now than the one this project was edited on: the project keeps what it "
               "made of it as it was, and " +
               std::string(notMade) + ".";
    } catch (...) {
    }
    return std::nullopt;
}

// A later call for the same object replaces its ids and adds no second connection. In the handler
// the pointer serves as a key and is not followed, since the object is being destroyed.
void MediaGate::show(const QObject* shownBy, std::vector<Id> ids) {
    if (!shown_.contains(shownBy)) {
        connect(shownBy, &QObject::destroyed, this, [this, shownBy] {
            shown_.erase(shownBy);
            rewatch();
        });
    }
    shown_[shownBy] = std::move(ids);
    rewatch();
}

// Brings the watcher in line with shown_ by passing on the differences: with a and b wanted and b
// and c watched, c is removed, a is added and b stays watched without a break.
void MediaGate::rewatch() {
    QStringList wanted;
    for (const auto& [owner, ids] : shown_)
        for (const auto& id : ids)
            for (const auto& gate : gatesOf(id)) wanted.push_back(QString::fromStdString(gate->path().string()));
    wanted.removeDuplicates();
    QStringList gone;
    for (const auto& file : watcher_->files())
        if (!wanted.contains(file)) gone.push_back(file);
    if (!gone.isEmpty()) watcher_->removePaths(gone);
    QStringList added;
    for (const auto& file : wanted)
        if (!watcher_->files().contains(file)) added.push_back(file);
    // A file that is not there now is watched once it is shown again.
    if (!added.isEmpty()) watcher_->addPaths(added);
}

std::vector<MediaGate::Path> MediaGate::watchedForTesting() const {
    std::vector<Path> files;
    for (const auto& file : watcher_->files()) files.emplace_back(file.toStdString());
    return files;
}

void MediaGate::fileChanged(const QString& file) {
    const Path path = file.toStdString();
    // Put back under watch where another file replaced the one watched (a rename over it drops the watch).
    rewatch();
    // One judgement per path runs at a time. Changes that arrive meanwhile are remembered as one:
    // three of them lead to a single further judgement.
    if (judging_.contains(path)) {
        judgeAgain_.insert(path);
        return;
    }
    Gates gates;
    for (const auto& [owner, ids] : shown_)
        for (const auto& id : ids)
            for (const auto& gate : gatesOf(id))
                if (gate->path() == path && std::find(gates.begin(), gates.end(), gate) == gates.end()) {
                    // The listener must be in place before admit runs, as the job itself drops the
                    // refusal it catches.
                    listen({gate});
                    gates.push_back(gate);
                }
    if (gates.empty()) return;
    judging_.insert(path);
    startTask(
        WorkPool::interactiveWork, this,
        [gates](std::stop_token stop) {
            // A refusal reaches `refused` through the gate's listener.
            for (const auto& gate : gates) {
                // Caught inside the loop, so that a refused gate does not keep the next ones from
                // being judged.
                try {
                    gate->admit(stop);
                } catch (const base::AnotherFileError&) {
                }
            }
        },
        [this, path](TaskResult<void>) {
            // The path has to leave judging_ first, or the call below would just mark it again and
            // start nothing.
            judging_.erase(path);
            if (judgeAgain_.erase(path)) fileChanged(QString::fromStdString(path.string()));
        });
}

}  // namespace quarrow::app
