/*
 * Detects media files that were replaced since their items were loaded, and has the affected rides
 * and photos set aside. Work passes through three steps: `take` copies the items, files and
 * expected stamps out of the model, `judge` compares and if need be reloads the files without
 * touching the model, and `land` applies the verdicts to the model. `recheck` and `judgeBefore`
 * both chain these, the first as a task with a callback, the second as a function run at the head
 * of a preview's build. Between calls, `vouched_` carries the stamps of files that changed yet
 * held the same recording, so `take` must run after `land` to profit from them.
 */
#include "ApplicationModel/MediaRecheck.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "Platform/Foundation/Cancellation.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"

#include <QPointer>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quarrow::app {

MediaRecheck::MediaRecheck(AppModel& model) : model_(model) {}

MediaRecheck::~MediaRecheck() = default;

MediaRecheck& MediaRecheck::of(const AppModel& model) { return model.part<MediaRecheck>(); }

void MediaRecheck::projectReplaced() {
    // The next project's items are other objects: what was found of these holds for none of them.
    vouched_.clear();
}

void MediaRecheck::projectMoved(const ProjectMove&) {
    // A move reopens the project wherever its files moved, loading its items anew.
}

// Looks each id up as a ride, then a photo, then an activity, and shares ownership of what it
// finds, so that `judge` can use the batch off the GUI thread without the model.
MediaRecheck::Batch MediaRecheck::take(const std::vector<Id>& ids) const {
    Batch batch;
    batch.origin = WorkOrigin::of(model_);
    for (const auto& id : ids) {
        Held held;
        held.id = id;
        if (const auto ride = model_.item(id)) {
            held.ride = ride->cameraRide();
            for (const auto& chapter : held.ride->chapters()) {
                held.files.push_back(chapter.url);
                // `files` and `stamps` stay parallel: a chapter without an asset still gets an
                // entry, an empty one, which makes `judge` read the ride.
                held.stamps.push_back(chapter.asset ? chapter.asset->stamp() : std::nullopt);
            }
        } else if (const auto photo = model_.photo(id)) {
            held.photo = photo->photo();
            held.files = {held.photo->url()};
            held.stamps = {photo->fileStamp()};
        } else if (const auto activity = model_.activity(id)) {
            held.activity = activity->original();
            held.files = {activity->url()};
            held.stamps = {held.activity->fileStamp};
        } else {
            // An id the project no longer holds is skipped, but it makes `recheck` report `kept`
            // as false even when no other recording is found.
            batch.complete = false;
            continue;
        }
        // Stamps vouched for earlier replace the loaded ones only when there is one for each file:
        // two noted stamps are not applied to a ride of three chapters.
        if (const auto found = vouched_.find(id); found != vouched_.end() && found->second.size() == held.files.size())
            held.stamps = found->second;
        batch.items.push_back(std::move(held));
    }
    return batch;
}

// Static and free of model access, which is what lets it run on a worker. An unchanged item costs
// only its stamps; items that are unchanged or unreadable appear in neither list of the verdicts.
MediaRecheck::Verdicts MediaRecheck::judge(const Batch& batch, std::stop_token stop) {
    Verdicts verdicts;
    for (const auto& held : batch.items) {
        base::throwIfStopped(stop);
        // Taken before the facts are read: a file that changes meanwhile is judged again next time.
        std::vector<std::optional<base::FileStamp>> now;
        for (const auto& file : held.files) now.push_back(base::fileStamp(file));
        bool changed = held.files.empty() || now.size() != held.stamps.size();
        // One differing file is enough to have the whole item read: with three chapters and a new
        // stamp on the second, the loop ends after `i` = 1. A stamp missing from the batch counts
        // as changed too.
        for (std::size_t i = 0; !changed && i < now.size(); ++i) changed = !held.stamps[i] || now[i] != held.stamps[i];
        if (!changed) continue;
        bool another = false;
        try {
            if (held.ride) {
                another = isAnother(*held.ride, *Ride::load(held.files, std::nullopt, 0, std::nullopt, stop));
            } else if (held.photo) {
                another = isAnother(*held.photo, *Photo::load(held.files.front()));
            } else if (held.activity) {
                another = isAnother(*held.activity, ActivityFile::load(held.files.front(), stop));
            }
        } catch (const base::CancellationError&) {
            // Has to be caught ahead of the handler for everything else, which would take a stop
            // for an unreadable file and go on to the next item.
            throw;
        } catch (...) {
            // Gone, or unreadable now: nothing tells another, and the next look reads it again.
            continue;
        }
        if (another)
            verdicts.others.push_back(held.id);
        else
            verdicts.same.emplace(held.id, std::move(now));
    }
    return verdicts;
}

std::string MediaRecheck::land(const Batch& batch, const Verdicts& verdicts, bool tell) {
    // Verdicts reached for an earlier project or undo state are dropped whole, neither noted nor
    // acted on.
    if (!batch.origin.holds(model_)) return {};
    for (const auto& [id, stamps] : verdicts.same) vouched_.insert_or_assign(id, stamps);
    std::vector<Id> aside;
    for (const auto& id : verdicts.others) {
        // An item taken back under its id later loads its own file afresh.
        vouched_.erase(id);
        // Activities drop out here, as do items removed meanwhile.
        if (model_.item(id) || model_.photo(id)) aside.push_back(id);
    }
    if (aside.empty() || !keepAside_) return {};
    return keepAside_(aside, tell);
}

std::function<void(std::stop_token)> MediaRecheck::judgeBefore(const std::vector<Id>& ids) {
    auto batch = std::make_shared<const Batch>(take(ids));
    return [batch, guard = QPointer<AppModel>(&model_)](std::stop_token stop) {
        const auto verdicts = judge(*batch, stop);
        // Posted ahead of the throw below, so the item is set aside although the build fails. The
        // guard is tested when the posted call runs, since the model may be gone by then.
        detail::post([guard, batch, verdicts] {
            if (guard) MediaRecheck::of(*guard).land(*batch, verdicts);
        });
        if (!verdicts.others.empty())
            throw std::runtime_error("Another recording than the one this project was edited on is in its place.");
    };
}

void MediaRecheck::recheck(std::vector<Id> ids, Rechecked done, bool tell) {
    auto batch = std::make_shared<const Batch>(take(ids));
    // Made before the task exists, because the registered `stop` needs something to cancel;
    // `startTask` fills it in afterwards.
    auto handle = std::make_shared<TaskHandle>();
    RunningTask registered;
    registered.kind = WorkKind::recheck;
    for (const auto& held : batch->items)
        registered.reads.insert(registered.reads.end(), held.files.begin(), held.files.end());
    registered.stop = [handle] { handle->cancel(); };
    auto ticket = std::make_shared<RunningWork::Ticket>(RunningWork::of(model_).add(std::move(registered)));
    *handle = startTask(
        WorkPool::interactiveWork, &model_, [batch](std::stop_token stop) { return judge(*batch, stop); },
        [this, batch, ticket, ids = std::move(ids), done = std::move(done), tell](TaskResult<Verdicts> result) mutable {
            // Given up first, so that neither `done` nor a repeated `recheck` runs with this round
            // still registered.
            ticket->reset();
            if (!result.ok() || batch->origin.projectGeneration != model_.projectGeneration()) {
                if (done) done(false, {});
                return;
            }
            // An undo or redo put another state in place: its items are judged as they are now.
            if (!batch->origin.holds(model_)) return recheck(std::move(ids), std::move(done), tell);
            const std::string said = land(*batch, result.value(), tell);
            // With three ids of which one was removed, `complete` is false, so `kept` is false
            // while `said` may be empty.
            const bool kept = batch->complete && result.value().others.empty();
            if (done) done(kept, said);
        });
}

}  // namespace quarrow::app
