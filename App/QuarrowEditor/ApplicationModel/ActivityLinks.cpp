// The automatic linking of rides to the project's activities, and the user's corrections of where an
// activity sits on a ride's clock.

#include "ApplicationModel/ActivityLinks.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"

#include <algorithm>

namespace quarrow::app {

double linkRating(const ActivityAlignment& placement) {
    return (placement.method == ActivityAlignment::Method::cameraClock ? 0.0 : 1.0) + 0.5 * placement.score.value_or(0);
}

// One walk keeps the best so far. The test is strictly greater, which is what leaves a tie with
// the earlier activity, so the caller's order matters. `!kept` lets the first placement in
// whatever it rates: a camera clock without a score rates 0, no more than the starting
// `keptRating`.
std::optional<DataLink> bestLink(
    const std::vector<std::pair<base::Uuid, std::optional<ActivityAlignment>>>& placements) {
    std::optional<DataLink> kept;
    double keptRating = 0;
    for (const auto& [activityID, placement] : placements) {
        if (!placement) continue;
        const double rating = linkRating(*placement);
        if (!kept || rating > keptRating) {
            kept = DataLink{activityID, *placement};
            keptRating = rating;
        }
    }
    return kept;
}

// What a pass carries back from its worker: the ride's id, not the item, so that the ride is
// looked up again on landing and may have gone meanwhile.
struct ActivityLinks::LinkResult {
    Id ride;
    DataLink link;
};

// The library's aligner is wrapped in a `Placer`, and each pass copies it when it starts, so
// replacing it leaves the passes under way as they were.
ActivityLinks::ActivityLinks(AppModel& model)
    : model_(model),
      placer_([](const ActivityAligner::CameraSignal& signal, const Activity& activity, std::stop_token stop) {
          return ActivityAligner::align(signal, activity, stop);
      }) {}

ActivityLinks::~ActivityLinks() = default;

void ActivityLinks::projectReplaced() {
    // Nothing a pass finds belongs to the next project: the session has stopped the passes through the
    // register, and each still ends through its `done`.
}

void ActivityLinks::projectMoved(const ProjectMove&) {
    // The rides stay the same items wherever their files went, so a pass lands in them. A reopen after the move
    // replaces the project (Copy Media waits for the passes first).
}

ActivityLinks& ActivityLinks::of(const AppModel& model) { return model.part<ActivityLinks>(); }

// Found by scanning the rides, since the link is read from the ride and the activity holds no list
// of its own to keep in step.
ActivityLinks::Items<RideItem> ActivityLinks::clips(const ActivityItem& activity) const {
    Items<RideItem> result;
    for (const auto& ride : model_.rides()) {
        if (ride->link() && ride->link()->activityID == activity.id()) result.push_back(ride);
    }
    return result;
}

void ActivityLinks::autoLink(Items<RideItem> rides, OptionalId only, Done done) {
    struct Candidate {
        Id id;
        std::shared_ptr<const Activity> activity;
    };
    struct Input {
        Id id;
        std::shared_ptr<const Ride> camera;
        double clockCorrection = 0;
    };
    // Asked before anything else, so that a request whose rides are all kept ends at the early
    // return. A ride that has a link of its own stays in the pass even when its id is in the kept
    // set.
    if (keptLinks_) {
        const auto keeping = keptLinks_();
        std::erase_if(rides, [&](const auto& ride) { return !ride->link() && keeping.contains(ride->id()); });
    }
    // The candidates hold the recordings as they are now, already moved by their time shift; the
    // shared pointers keep them alive for the worker.
    std::vector<Candidate> candidates;
    for (const auto& activity : model_.activities()) {
        if (!only || activity->id() == *only) candidates.push_back({activity->id(), activity->activity()});
    }
    // With nothing to place, `done` runs inside this call, before `autoLink` returns, and the
    // `aligning` count is never raised. Callers must be ready for both the immediate and the later
    // `done`.
    if (rides.empty() || candidates.empty()) {
        if (done) done();
        return;
    }
    model_.setAligning(model_.aligning() + 1);
    // The worker gets copied values and const recordings, never a `RideItem`, which belongs to the
    // GUI thread.
    std::vector<Input> inputs;
    for (const auto& ride : rides) inputs.push_back({ride->id(), ride->cameraRide(), ride->clockCorrection()});

    // The handle is shared and still empty here because the register's cancel callback needs it
    // before the task exists; the assignment below fills it in.
    auto handle = std::make_shared<TaskHandle>();
    auto ticket = std::make_shared<RunningWork::Ticket>(
        RunningWork::of(model_).add(WorkKind::linkPass, [handle] { handle->cancel(); }));
    *handle = startTask(
        WorkPool::longWork, &model_,
        [inputs = std::move(inputs), candidates = std::move(candidates), place = placer_](std::stop_token stop) {
            std::vector<LinkResult> results;
            for (const auto& input : inputs) {
                // One signal per ride, whatever the number of candidates.
                const auto signal = ActivityAligner::signal(*input.camera, input.clockCorrection);
                std::vector<std::pair<base::Uuid, std::optional<ActivityAlignment>>> placements;
                for (const auto& candidate : candidates) {
                    placements.emplace_back(candidate.id, place(signal, *candidate.activity, stop));
                }
                // A ride without any placement adds no result, so nothing is applied to it on
                // landing and its former link stays. Callers that want the former link gone clear
                // it first.
                if (auto link = bestLink(placements)) results.push_back({input.id, std::move(*link)});
            }
            return results;
        },
        [this, origin = WorkOrigin::of(model_), ticket,
         done = std::move(done)](TaskResult<std::vector<LinkResult>> result) {
            ticket->reset();
            // Links found from a state that an undo or redo replaced would undo it again, and would close the
            // work's undo step as a new edit that empties the redo stack.
            if (origin.holds(model_) && result.ok()) {
                for (const auto& [rideID, link] : result.value()) {
                    // Ride and activity are both looked up afresh, as either may have been removed
                    // during the pass. The lane is built from the activity's recording of this
                    // moment, not the one the pass was given.
                    const auto ride = model_.item(rideID);
                    const auto linked = model_.activity(link.activityID);
                    if (ride && linked) ride->apply(link, linked->activity(), model_.overlay().units);
                }
            }
            // Outside the test above, so that a failed or overtaken pass lowers the count too; the
            // floor of 0 keeps it from going negative.
            model_.setAligning(std::max(0, model_.aligning() - 1));
            if (done) done();
        });
}

// The link itself is unchanged; applying it again is what hands the ride the new recording and
// units. A ride whose activity is not in the model is left as it is.
void ActivityLinks::refreshActivityLanes() {
    for (const auto& ride : model_.rides()) {
        if (!ride->link()) continue;
        if (const auto linked = model_.activity(ride->link()->activityID)) {
            ride->apply(ride->link(), linked->activity(), model_.overlay().units);
        }
    }
}

namespace {

// Goes by the device name in the camera's own recording alone, so two devices that report the same
// name count as one camera.
bool sameCamera(const RideItem& a, const RideItem& b) {
    return a.cameraRide()->telemetry().deviceName == b.cameraRide()->telemetry().deviceName;
}

}  // namespace

// Empty when `ride` itself has no link. Rides placed by any method other than the camera clock or
// by hand are left out.
ActivityLinks::Items<RideItem> ActivityLinks::sameCameraClips(const RideItem& ride) const {
    Items<RideItem> result;
    if (!ride.link()) return result;
    for (const auto& other : model_.rides()) {
        if (other.get() == &ride || !other->link() || other->link()->activityID != ride.link()->activityID) continue;
        const auto method = other->link()->alignment.method;
        if (method != ActivityAlignment::Method::cameraClock && method != ActivityAlignment::Method::manual) continue;
        if (sameCamera(*other, ride)) result.push_back(other);
    }
    return result;
}

ActivityLinks::Items<RideItem> ActivityLinks::sameCameraClipsWithoutGPS(const RideItem& ride) const {
    Items<RideItem> result;
    for (const auto& other : model_.rides()) {
        if (other.get() != &ride && !other->hasGPSClock() && sameCamera(*other, ride)) result.push_back(other);
    }
    return result;
}

void ActivityLinks::commitAlignment(const std::shared_ptr<RideItem>& ride, Id activityID, ActivityAlignment alignment,
                                    bool correctCamera, bool correctActivity, Items<RideItem> alsoShift, Done done) {
    const auto target = model_.activity(activityID);
    // A sheet left open on a ride that an undo or a reopen took away has nothing to link.
    if (!target || !ride || model_.item(ride->id()) != ride) {
        if (done) done();
        return;
    }
    // Closed explicitly at the end; should the model go first, the last copy closes it.
    auto bracket = std::make_shared<std::shared_ptr<void>>(UndoTracker::of(model_).openWorkStep());
    const auto origin = WorkOrigin::of(model_);
    const auto units = model_.overlay().units;
    const double placed = alignment.offset;
    // The clock's own idea of the offset, kept current through both corrections below and stored
    // at the end. Without one, neither clock is corrected.
    std::optional<double> clock = alignment.clockOffset;

    // The difference goes into the activity's date. With the ride placed at 130 and its clock
    // saying 100, d is -30: the time shift drops by 30 s, and each other linked ride's
    // `clockOffset` grows by 30. Their `offset` stays, because the recording moved as a whole.
    if (correctActivity && clock) {
        const double d = *clock - placed;
        target->setTimeShift(target->timeShift() + d);
        for (const auto& other : model_.rides()) {
            if (other == ride || !other->link() || other->link()->activityID != activityID) continue;
            DataLink link = *other->link();
            if (link.alignment.clockOffset) *link.alignment.clockOffset -= d;
            other->apply(link, target->activity(), units);
        }
        clock = placed;
    }

    // Rides that are null, unlinked or linked to another activity are dropped here, so the shift
    // below can read each link without a check.
    Items<RideItem> moving;
    for (const auto& clip : alsoShift) {
        if (clip && clip->link() && clip->link()->activityID == activityID) moving.push_back(clip);
    }
    // Must be read before the new link is applied over the old one. A ride that was not linked to
    // this activity gives `placed`, which makes the later shift 0.
    const double former =
        ride->link() && ride->link()->activityID == activityID ? ride->link()->alignment.offset : placed;

    Items<RideItem> cameraClips;
    // With 130 placed and 100 by the clock, e is +30 and is added to this ride's correction and to
    // each ride of the same camera without a GPS clock. If the activity was corrected first,
    // `clock` already equals `placed`, so e is 0, yet the camera's rides are still gathered for
    // re-linking.
    if (correctCamera && !ride->hasGPSClock() && clock) {
        const double e = placed - *clock;
        ride->setClockCorrection(ride->clockCorrection() + e);
        cameraClips = sameCameraClipsWithoutGPS(*ride);
        for (const auto& clip : cameraClips) clip->setClockCorrection(clip->clockCorrection() + e);
        clock = placed;
    }

    ActivityAlignment stored = alignment;
    stored.clockOffset = clock;
    ride->apply(DataLink{activityID, stored}, target->activity(), units);

    // The last stage, run once: `mutable` lets it move `done` onward. It holds `bracket`, so the
    // undo step stays open across the passes until `close` runs.
    auto afterCamera = [this, bracket, origin, activityID, correctActivity, done = std::move(done)]() mutable {
        const auto close = [bracket, done = std::move(done)] {
            bracket->reset();
            if (done) done();
        };
        // After an undo or redo the corrected activity is gone again: linking to it would be a new edit.
        if (!correctActivity || !origin.holds(model_)) return close();
        // Gathered only now, after the camera pass has landed, so rides which that pass left
        // without a link get a try at the corrected activity.
        Items<RideItem> unlinked;
        for (const auto& clip : model_.rides()) {
            if (!clip->link()) unlinked.push_back(clip);
        }
        autoLink(std::move(unlinked), activityID, close);
    };

    // The camera's rides are placed anew, against all activities, and the manual shift further
    // down is not reached. Links set by hand stay; the others are cleared first, because a pass
    // leaves the old link on a ride it cannot place.
    if (correctCamera) {
        Items<RideItem> relink;
        for (const auto& clip : cameraClips) {
            if (clip->link() && clip->link()->alignment.method == ActivityAlignment::Method::manual) continue;
            clip->apply(std::nullopt, nullptr, units);
            relink.push_back(clip);
        }
        autoLink(std::move(relink), std::nullopt, std::move(afterCamera));
        return;
    }
    // Moves each ride by as much as the edited one moved: from 100 to 130, a ride at 400 goes to
    // 430. It now counts as placed by hand, and the score goes because it rated the former
    // position.
    for (const auto& clip : moving) {
        DataLink link = *clip->link();
        link.alignment.offset += placed - former;
        link.alignment.method = ActivityAlignment::Method::manual;
        link.alignment.score.reset();
        clip->apply(link, target->activity(), units);
    }
    afterCamera();
}

void ActivityLinks::setTimeShift(const std::shared_ptr<ActivityItem>& target, double seconds, Done done) {
    if (!target || model_.activity(target->id()) != target) {
        if (done) done();
        return;
    }
    auto bracket = std::make_shared<std::shared_ptr<void>>(UndoTracker::of(model_).openWorkStep());
    const auto units = model_.overlay().units;
    // Before any link is applied, so that all that follows reads the re-dated recording.
    target->setTimeShift(seconds);
    // Takes the rides without a link and those this activity holds by other means than by hand.
    // Rides linked to another activity are left alone.
    Items<RideItem> again;
    for (const auto& clip : model_.rides()) {
        const auto& link = clip->link();
        if (!link ||
            (link->activityID == target->id() && link->alignment.method != ActivityAlignment::Method::manual)) {
            again.push_back(clip);
        }
    }
    // Cleared before the pass, or a ride that no longer fits would keep a link made for the old
    // date.
    for (const auto& clip : again) {
        if (clip->link()) clip->apply(std::nullopt, nullptr, units);
    }
    // Only the links set by hand still name this activity here. They keep their offset and are
    // applied again to take up the moved recording.
    for (const auto& clip : model_.rides()) {
        if (clip->link() && clip->link()->activityID == target->id()) {
            clip->apply(clip->link(), target->activity(), units);
        }
    }
    autoLink(std::move(again), target->id(), [bracket, done = std::move(done)] {
        bracket->reset();
        if (done) done();
    });
}

void ActivityLinks::useActivityGPS(const std::shared_ptr<RideItem>& ride, bool value) {
    if (!ride || ride->activityGPS() == value) return;
    ride->setActivityGPS(value);
    std::string source = "the camera's GPS";
    // The wording follows what the ride reports after the change, not `value`; the file's name is
    // given only when the linked activity is found.
    if (ride->usesActivityGPS()) {
        const auto linked = ride->link() ? model_.activity(ride->link()->activityID) : nullptr;
        source = linked ? linked->url().filename().string() + "'s GPS" : "the activity's GPS";
    }
    model_.showToast(ride->ride()->name() + " now uses " + source);
}

void ActivityLinks::remove(const std::shared_ptr<ActivityItem>& target) {
    if (!target) return;
    // `target` may be the model's own entry, which the edit below lets go.
    const base::Uuid id = target->id();
    std::string text = removedText(target->activity()->name, 0);
    std::size_t unlinked = 0;
    // The rides let go before the activity leaves the list, so observers of the list change find
    // no ride still linked to it.
    for (const auto& clip : model_.rides()) {
        if (!clip->link() || clip->link()->activityID != id) continue;
        clip->apply(std::nullopt, nullptr, model_.overlay().units);
        if (clip->activityGPS()) clip->setActivityGPS(false);
        ++unlinked;
    }
    auto list = model_.activities();
    std::erase_if(list, [&](const auto& a) { return a->id() == id; });
    model_.setActivities(std::move(list));
    if (unlinked > 0)
        text += std::string(unlinked == 1 ? " and its link to " : " and its links to ") +
                countText(static_cast<long long>(unlinked), "ride");
    UndoTracker::of(model_).offerUndo(std::move(text));
}

}  // namespace quarrow::app
