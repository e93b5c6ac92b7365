/*
 * Reads the project's undoable state into a snapshot and puts one back through the model's
 * setters. Edits arrive by EditWatch::undoableChanged; the history then calls back for snapshots
 * and, on undo or redo, for a restore. A restore depends on its order: the item lists come first,
 * then the timelines, then what each ride holds, the comparison, the look and the posts, and last
 * the repair of selections whose target has gone. Withheld items are filtered out of recorded
 * steps and of the snapshot being restored by the same function. Work brackets carry an epoch, so
 * that those of a project left behind cannot close one of the next.
 */
#include "ApplicationModel/UndoTracker.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/DocumentFields.h"
#include "ApplicationModel/EditWatch.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "Support/Scheduler.h"
#include "Support/SchedulerSettleTimer.h"

#include <QPointer>

#include <algorithm>

namespace quarrow::app {

namespace {

// Ids in list order. Compared with stateIDs this also notices a mere reordering, so a list is set
// again when the same items stand in another order.
template <class Items>
std::vector<base::Uuid> idsOf(const Items& items) {
    std::vector<base::Uuid> ids;
    for (const auto& item : items) ids.push_back(item->id());
    return ids;
}

template <class States>
std::vector<base::Uuid> stateIDs(const States& states) {
    std::vector<base::Uuid> ids;
    for (const auto& state : states) ids.push_back(state.item->id());
    return ids;
}

}  // namespace

namespace {

// Long enough to reach the toast's button, unlike a toast that only tells.
constexpr double kUndoToastSeconds = 5;

}  // namespace

UndoTracker::UndoTracker(AppModel& model) : model_(model) {
    // Only what Undo would take back instead ends the offer: a save, or a ride's effective ride made again as its
    // lanes load, changes nothing an undo step records.
    connect(&EditWatch::of(model_), &EditWatch::undoableChanged, this, [this] {
        if (model_.toastUndo()) model_.setToastUndo(false);
    });
}

UndoTracker::~UndoTracker() = default;

void UndoTracker::projectReplaced() {
    // The work of the project left behind holds no step of the next one: its brackets end here, and letting
    // go of them later does nothing. The session resets the history once the new project stands.
    ++bracketEpoch_;
    // One endWork for each bracket still open. Tokens of the old epoch return early when they go,
    // so no bracket is ended twice.
    for (; openWorkSteps_ > 0; --openWorkSteps_) history().endWork();
    withheldRides_.clear();
    withheldPhotos_.clear();
}

void UndoTracker::projectMoved(const ProjectMove&) {}

UndoTracker& UndoTracker::of(const AppModel& model) { return model.part<UndoTracker>(); }

void UndoTracker::offerUndo(std::string text) {
    model_.setToast(text);
    model_.setToastUndo(true);
    // Only a toast that still starts with this text is taken down, so a newer one is not cut
    // short: for "Clip removed" the timer clears "Clip removed" and "Clip removed · Saved", but
    // leaves "Saved" alone.
    model_.scheduler().after(kUndoToastSeconds, this, [this, text = std::move(text)] {
        // Its text, or its text with a message that told meanwhile after it.
        const auto& toast = model_.toast();
        if (toast && (*toast == text || toast->starts_with(text + " \u00b7 "))) model_.setToast(std::nullopt);
    });
}

void UndoTracker::undoFromToast() {
    if (!model_.toastUndo()) return;
    model_.setToast(std::nullopt);
    history().undo();
}

// The settle timer is made first because the history is handed a reference to it and must not
// outlive it. The callbacks capture this tracker, which owns the history.
UndoHistory<ProjectSnapshot>& UndoTracker::history() {
    if (!history_) {
        settleTimer_ = std::make_unique<SchedulerSettleTimer>(model_.scheduler());
        history_ = std::make_unique<UndoHistory<ProjectSnapshot>>(
            *settleTimer_, std::chrono::duration<double>(kUndoSettle), [this] { return undoSnapshot(); },
            [this](const ProjectSnapshot& snapshot) { restore(snapshot); },
            [](const ProjectSnapshot& a, const ProjectSnapshot& b) { return a == b; },
            [](const ProjectSnapshot& a, const ProjectSnapshot& b) { return ProjectSnapshot::name(a, b); },
            [this](ProjectSnapshot& old, const ProjectSnapshot& now) {
                ProjectSnapshot::carry(old, now);
                // Setting an item aside is no step of the rider's.
                old = withheld(std::move(old));
            });
        // Connected inside the branch that creates the history, so that one change is noted once
        // however often this method is called.
        connect(&EditWatch::of(model_), &EditWatch::undoableChanged, this, [this] { history_->noteChange(); });
    }
    return *history_;
}

std::shared_ptr<void> UndoTracker::openWorkStep() {
    // Everything the work changes becomes one undo step when its last holder lets go.
    ++openWorkSteps_;
    history().beginWork();
    QPointer<UndoTracker> tracker(this);
    // A shared pointer made from null with a deleter still runs that deleter when its last copy
    // goes. The token itself tests as false, so a holder must not check it with an if. The weak
    // tracker pointer covers a token that outlives the tracker.
    return std::shared_ptr<void>(nullptr, [tracker, epoch = bracketEpoch_](void*) {
        // A token taken at epoch 3 and let go after projectReplaced has moved on to 4 stops here,
        // since its bracket was already ended there. Without this check the count would drop below
        // the brackets really open.
        if (!tracker || tracker->bracketEpoch_ != epoch) return;
        --tracker->openWorkSteps_;
        tracker->history().endWork();
    });
}

ProjectSnapshot UndoTracker::undoSnapshot() const {
    ProjectSnapshot snapshot;
    for (const auto& ride : model_.rides()) snapshot.rides.emplace_back(ride);
    for (const auto& photo : model_.photos())
        snapshot.photos.push_back({photo, photo->duration(), photo->slowZoom(), photo->framings(), photo->adjust()});
    for (const auto& activity : model_.activities()) snapshot.activities.push_back({activity, activity->timeShift()});
    // The active timeline's present content lies in the model's own fields, so it is gathered by
    // currentTimeline; the parked ones are taken as stored.
    for (const auto& stored : model_.timelines()) {
        ProjectTimeline timeline =
            stored.id == model_.activeTimelineID() ? TimelineSet::of(model_).currentTimeline() : stored;
        // Cleared so that selecting another clip cannot make two snapshots differ.
        timeline.selectedClipID.reset();
        // An empty list and a missing entry mean the same, and restoreTimelines reads a missing
        // one as empty. Dropping the empty ones keeps the two forms from looking like an edit.
        std::erase_if(timeline.texts, [](const auto& entry) { return entry.second.empty(); });
        snapshot.timelines.push_back(std::move(timeline));
    }
    snapshot.activeTimelineID = model_.activeTimelineID();
    snapshot.compare = {model_.compareAID(),
                        model_.compareBID(),
                        model_.compareMode(),
                        model_.compareLayout(),
                        {model_.nameA(), model_.nameB()},
                        model_.compareSync(),
                        model_.syncMarksByPair(),
                        model_.framingsByPair()};
    snapshot.look = model_.look();
    snapshot.bike = model_.projectBike();
    // Taken by value, since the fields that are no edit are cleared in the copy. The restore fills
    // them from the post as it is then.
    for (PublishPost post : model_.posts()) {
        post.videoFile.reset();
        post.renderedAt.reset();
        post.renderedFrom.reset();
        post.startPlace.reset();
        post.endPlace.reset();
        post.timeZone.reset();
        snapshot.posts.try_emplace(post.id, std::move(post));
    }
    snapshot.leftOutIDs = model_.leftOutIDs();
    return snapshot;
}

void UndoTracker::withhold(const std::vector<std::shared_ptr<RideItem>>& rides,
                           const std::vector<std::shared_ptr<PhotoItem>>& photos) {
    withheldRides_.insert(withheldRides_.end(), rides.begin(), rides.end());
    withheldPhotos_.insert(withheldPhotos_.end(), photos.begin(), photos.end());
}

// Example: a step with rides r1 and r2, of which r2 is withheld, comes out with r1 alone, the id
// of r2 in leftOutIDs, and no clip or texts of r2 in any timeline. With nothing withheld the
// snapshot passes through unchanged.
ProjectSnapshot UndoTracker::withheld(ProjectSnapshot snapshot) const {
    std::set<Id> ids;
    const auto take = [&ids](auto& states, const auto& items) {
        std::erase_if(states, [&](const auto& state) {
            // The withheld items are held weakly, so this list keeps none alive. One that has been
            // destroyed locks to null and matches no state that still holds an item.
            const bool held =
                std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.lock() == state.item; });
            // The id is noted while the state is still there; the clips, the texts and leftOutIDs
            // are then corrected by id.
            if (held) ids.insert(state.item->id());
            return held;
        });
    };
    take(snapshot.rides, withheldRides_);
    take(snapshot.photos, withheldPhotos_);
    for (const auto& id : ids) {
        snapshot.leftOutIDs.insert(id);
        for (auto& timeline : snapshot.timelines) {
            std::erase_if(timeline.clips, [&](const TimelineClip& clip) { return clip.sourceID == id; });
            timeline.texts.erase(id);
        }
    }
    return snapshot;
}

void UndoTracker::restore(const ProjectSnapshot& given) {
    // Filtered here too, because an item may have been withheld after this snapshot was recorded.
    const ProjectSnapshot snapshot = withheld(given);
    // Moves the count that WorkOrigin compares, so that results computed from the state before
    // this undo no longer match when they arrive.
    model_.nextRestoreGeneration();
    // Work whose result would land on the state just replaced ends now; the rest checks its origin as it lands.
    auto& work = RunningWork::of(model_);
    RunningWork::stop(work.decide(ProjectChange::undo));
    // Read before the first setter below: restoreTimelines needs the state being left to tell
    // which timelines the step changed.
    const ProjectSnapshot now = undoSnapshot();
    // The activities go back before the rides' states, because restoring a ride looks up its
    // linked activity in the model's list.
    if (idsOf(model_.activities()) != stateIDs(snapshot.activities)) {
        Items<ActivityItem> items;
        for (const auto& state : snapshot.activities) items.push_back(state.item);
        model_.setActivities(std::move(items));
    }
    // Activities whose shift is put back here; the rides linked to them need linking again even if
    // their link is equal.
    std::set<Id> shifted;
    for (const auto& state : snapshot.activities) {
        if (state.item->timeShift() == state.timeShift) continue;
        state.item->setTimeShift(state.timeShift);
        shifted.insert(state.item->id());
    }
    if (idsOf(model_.photos()) != stateIDs(snapshot.photos)) {
        Items<PhotoItem> items;
        for (const auto& state : snapshot.photos) items.push_back(state.item);
        model_.setPhotos(std::move(items));
    }
    for (const auto& state : snapshot.photos) restore(state);
    if (idsOf(model_.rides()) != stateIDs(snapshot.rides)) {
        Items<RideItem> items;
        for (const auto& state : snapshot.rides) items.push_back(state.item);
        model_.setRides(std::move(items));
    }
    // Needs the ride and photo lists already in place, since it sets their texts. It must also
    // come before the rides' states, because linking a ride reads the units of the overlay that is
    // put back here.
    restoreTimelines(snapshot, now);
    for (const auto& state : snapshot.rides) restore(state, shifted);

    const auto& compare = snapshot.compare;
    // The pair as one change: an undone swap must never show A and B as the same ride.
    const bool named = compare.names.size() == 2;
    // Names are taken from the snapshot only when there are exactly two; otherwise the present
    // ones stay and nothing is indexed past the end.
    model_.setComparePair(compare.a, compare.b, named ? compare.names[0] : model_.nameA(),
                          named ? compare.names[1] : model_.nameB(), compare.marks, compare.framings);
    model_.setCompareMode(compare.mode);
    model_.setCompareLayout(compare.layout);
    model_.setCompareSync(compare.sync);
    model_.setLook(snapshot.look);
    model_.setProjectBike(snapshot.bike);
    // An import undone gives what it loaded again back to the part of the file kept as it was.
    model_.setLeftOutIDs(snapshot.leftOutIDs);

    // The render output and looked-up places are no edit: each post keeps its own.
    auto posts = model_.posts();
    bool postsChanged = false;
    // Only posts present on both sides are merged. One the snapshot does not know stays as it is,
    // and one that only the snapshot holds is not added.
    for (auto& post : posts) {
        const auto found = snapshot.posts.find(post.id);
        if (found == snapshot.posts.end()) continue;
        PublishPost merged = found->second;
        merged.videoFile = post.videoFile;
        merged.renderedAt = post.renderedAt;
        merged.renderedFrom = post.renderedFrom;
        merged.startPlace = post.startPlace;
        merged.endPlace = post.endPlace;
        merged.timeZone = post.timeZone;
        // Compared after the present output and places were copied in, so a post that differs only
        // in those counts as unchanged, and without a real change setPosts is not called.
        if (!(merged == post)) {
            post = std::move(merged);
            postsChanged = true;
        }
    }
    if (postsChanged) model_.setPosts(std::move(posts));
    keepSelectionValid();
}

void UndoTracker::restoreTimelines(const ProjectSnapshot& snapshot, const ProjectSnapshot& now) {
    // The choice of the next active timeline below falls back to the first entry, so there must be
    // at least one.
    if (snapshot.timelines.empty()) return;
    std::vector<Id> changedIDs;
    for (const auto& timeline : snapshot.timelines) {
        const bool unchanged = std::any_of(now.timelines.begin(), now.timelines.end(), [&](const ProjectTimeline& t) {
            return ProjectSnapshot::same(t, timeline);
        });
        if (!unchanged) changedIDs.push_back(timeline.id);
    }
    const auto inSnapshot = [&](const Id& id) {
        return std::any_of(snapshot.timelines.begin(), snapshot.timelines.end(),
                           [&](const ProjectTimeline& t) { return t.id == id; });
    };
    // Example: with A active and B parked, undoing an edit of B alone leaves only B in changedIDs,
    // and B comes forward. If both changed, A stays active.
    Id nextActiveID = model_.activeTimelineID();
    if (inSnapshot(model_.activeTimelineID())) {
        // A step that changed only a parked timeline brings it forward.
        if (changedIDs.size() == 1) nextActiveID = changedIDs.front();
    } else {
        // The active timeline is not part of the snapshot, as when the step that added it is
        // undone. The one active at the time of the snapshot takes over, or the first if that is
        // not in the list either.
        nextActiveID =
            inSnapshot(snapshot.activeTimelineID) ? snapshot.activeTimelineID : snapshot.timelines.front().id;
    }
    // Selections are never undone: each timeline keeps the clip selected now.
    std::map<Id, Id> selections;
    // Gathered before setTimelines replaces the entries they are read from. The active timeline's
    // selection is the model's own field; those of the others lie in their entries.
    for (const auto& timeline : model_.timelines()) {
        const OptionalId selected =
            timeline.id == model_.activeTimelineID() ? model_.selectedClipID() : timeline.selectedClipID;
        if (selected) selections[timeline.id] = *selected;
    }
    std::vector<ProjectTimeline> restored = snapshot.timelines;
    for (auto& timeline : restored) {
        const auto found = selections.find(timeline.id);
        timeline.selectedClipID = found != selections.end() ? OptionalId(found->second) : std::nullopt;
    }
    model_.setTimelines(restored);

    const auto target =
        std::find_if(restored.begin(), restored.end(), [&](const ProjectTimeline& t) { return t.id == nextActiveID; });
    if (target == restored.end()) return;
    // Worked out before the id is set, as the same comparison would be false afterwards and the
    // selection step at the end relies on it.
    const bool activeChanged = target->id != model_.activeTimelineID();
    if (activeChanged) model_.setActiveTimelineID(target->id);
    // Setting the list is not enough for the active timeline: its content is also held in separate
    // model fields, which the next snapshot reads.
    model_.setTimeline(target->clips);
    model_.setPresetID(target->presetID);
    model_.setOverlay(target->overlay);
    model_.setDefaultTransition(target->transition);
    model_.setStartFade(target->startFade);
    model_.setEndFade(target->endFade);
    model_.setMontageMetrics(target->metrics);
    // The same song file keeps its loaded song.
    const auto urlOf = [](const std::optional<MusicBed>& music) {
        return music ? std::optional<Path>(music->url) : std::nullopt;
    };
    if (urlOf(model_.music()) != urlOf(target->music)) model_.setMusic(target->music);
    model_.setMusicSettings(target->musicSettings);
    // Texts are kept per timeline under the id of their ride or photo. An item without an entry
    // gets an empty list, which also removes texts added since the snapshot.
    const auto textsOf = [&](const Id& id) {
        const auto found = target->texts.find(id);
        return found != target->texts.end() ? found->second : std::vector<TextOverlay>{};
    };
    for (const auto& ride : model_.rides()) ride->setTexts(textsOf(ride->id()));
    for (const auto& photo : model_.photos()) photo->setTexts(textsOf(photo->id()));
    // While the same timeline stays active, the model's selection is left alone here, and
    // keepSelectionValid mends it if its clip has gone.
    if (activeChanged) {
        model_.setSelectedClipID(target->selectedClipID);
        model_.setSelectedTextID(std::nullopt);
    }
}

void UndoTracker::restore(const ProjectSnapshot::RideState& state, const std::set<Id>& shifted) {
    RideItem& item = *state.item;
    item.setClipStart(state.clipStart);
    item.setClipEnd(state.clipEnd);
    item.setFramings(state.framings);
    item.setAdjust(state.adjust);
    item.setClockCorrection(state.clockCorrection);
    // An equal link is not enough to skip this: if the activity's shift was just put back from 5
    // to 0, the ride must be given the activity again, as it was linked with the one shifted by 5.
    const bool relink = item.link() != state.link || (state.link && shifted.contains(state.link->activityID));
    if (relink) {
        // Stays null without a link, or when the linked activity is not in the model's list; the
        // link is then applied without an activity.
        std::shared_ptr<const Activity> activity;
        if (state.link) {
            const auto found = std::find_if(model_.activities().begin(), model_.activities().end(),
                                            [&](const auto& a) { return a->id() == state.link->activityID; });
            if (found != model_.activities().end()) activity = (*found)->activity();
        }
        item.apply(state.link, std::move(activity), model_.overlay().units);
    }
    if (item.activityGPS() != state.activityGPS) item.setActivityGPS(state.activityGPS);
    // Readings are told apart by the time of their analysis, not by pointer or content. A missing
    // reading differs from every present one.
    const auto timeOf = [](const std::shared_ptr<const EngineAnalysis>& reading) {
        return reading ? std::optional<base::Date>(reading->analyzedAt) : std::nullopt;
    };
    if (timeOf(item.engine()) != timeOf(state.engine)) {
        // The item takes the reading first, because saveEngine and trashEngine are given the item
        // and not the reading.
        item.setEngine(state.engine);
        if (state.engine)
            saveEngine(model_, item);
        else
            trashEngine(model_, item);
    }
}

// A photo's texts are not part of this state: they belong to a timeline, and restoreTimelines sets
// them.
void UndoTracker::restore(const ProjectSnapshot::PhotoState& state) {
    PhotoItem& item = *state.item;
    item.setDuration(state.duration);
    item.setSlowZoom(state.slowZoom);
    item.setFramings(state.framings);
    item.setAdjust(state.adjust);
}

void UndoTracker::keepSelectionValid() {
    // Both stale selections are cleared before the fallback, so a photo that has gone leads to the
    // first ride being selected, while a photo that still exists is kept without a ride. With no
    // rides the selection stays empty.
    if (model_.selectedPhotoID() && !model_.photo(model_.selectedPhotoID())) model_.setSelectedPhotoID(std::nullopt);
    if (model_.selectedRideID() && !model_.item(model_.selectedRideID())) model_.setSelectedRideID(std::nullopt);
    if (!model_.selectedRideID() && !model_.selectedPhotoID())
        model_.setSelectedRideID(model_.rides().empty() ? OptionalId() : OptionalId(model_.rides().front()->id()));
    // A selected clip that has gone is replaced by the last one of the timeline, or by none if
    // that is empty. Where no clip was selected, none is chosen.
    if (model_.selectedClipID() &&
        std::none_of(model_.timeline().begin(), model_.timeline().end(),
                     [&](const TimelineClip& clip) { return clip.id == *model_.selectedClipID(); }))
        model_.setSelectedClipID(model_.timeline().empty() ? OptionalId() : OptionalId(model_.timeline().back().id));
    // The selected text may belong to any ride or photo, so both lists are searched. One that has
    // gone is cleared, not replaced.
    if (model_.selectedTextID()) {
        const auto holds = [&](const std::vector<TextOverlay>& texts) {
            return std::any_of(texts.begin(), texts.end(),
                               [&](const TextOverlay& text) { return text.id == *model_.selectedTextID(); });
        };
        const bool found = std::any_of(model_.rides().begin(), model_.rides().end(),
                                       [&](const auto& r) { return holds(r->texts()); }) ||
                           std::any_of(model_.photos().begin(), model_.photos().end(),
                                       [&](const auto& p) { return holds(p->texts()); });
        if (!found) model_.setSelectedTextID(std::nullopt);
    }
    if (model_.alignRideID() && !model_.item(model_.alignRideID())) model_.setAlignRideID(std::nullopt);
    if (model_.adjustTimeActivityID() &&
        std::none_of(model_.activities().begin(), model_.activities().end(),
                     [&](const auto& a) { return a->id() == *model_.adjustTimeActivityID(); }))
        model_.setAdjustTimeActivityID(std::nullopt);
}

}  // namespace quarrow::app
