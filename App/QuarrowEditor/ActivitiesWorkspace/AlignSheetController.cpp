/*
 * Drives the alignment of one clip to a chosen activity and keeps the working values in state_
 * until done() commits them. load() starts it off: a linked clip takes over its stored placement
 * and only needs signals, an unlinked one is placed automatically on the first activity. Both ways
 * lead to run(), which copies the inputs, hands the work to launch_ and applies the result in its
 * callback. generation_ singles out the newest run, and changed() is emitted after the state
 * changes.
 */
#include "ActivitiesWorkspace/AlignSheetController.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/ActivityLinks.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "QuarrowKit/Project/Ride.h"

#include <QPointer>

#include <algorithm>

namespace quarrow::app {

AlignLaunch longWorkLaunch() {
    return [](const QObject* guard, std::function<AlignOutcome(std::stop_token)> work,
              std::function<void(TaskResult<AlignOutcome>)> done) {
        return startTask(WorkPool::longWork, guard, std::move(work), std::move(done));
    };
}

AlignSheetController::AlignSheetController(AppModel& model, std::shared_ptr<RideItem> ride, AlignerCalls calls,
                                           AlignLaunch launch, QObject* parent)
    : QObject(parent), model_(model), ride_(std::move(ride)), calls_(std::move(calls)), launch_(std::move(launch)) {}

// The run's result has no one left to show it, so the work is told to stop.
AlignSheetController::~AlignSheetController() { handle_.cancel(); }

std::shared_ptr<ActivityItem> AlignSheetController::activity() const { return model_.activity(state_.activityID); }

std::vector<std::shared_ptr<RideItem>> AlignSheetController::others() const {
    auto clips = ActivityLinks::of(model_).sameCameraClips(*ride_);
    // Keeps only clips linked to the activity now chosen in the sheet, so the answer changes with
    // state_.activityID.
    std::erase_if(clips, [&](const std::shared_ptr<RideItem>& clip) {
        return !clip->link() || clip->link()->activityID != state_.activityID;
    });
    return clips;
}

std::vector<ChartClip> AlignSheetController::overviewClips() const {
    std::vector<ChartClip> clips;
    if (const auto chosen = activity()) {
        for (const auto& clip : ActivityLinks::of(model_).clips(*chosen)) {
            // The clip's own stored link is skipped because its block comes from the sheet's
            // state, which may have moved since.
            if (clip == ride_ || !clip->link()) continue;
            clips.push_back({clip->link()->alignment.offset, clip->cameraRide()->duration(), false});
        }
    }
    // Added even when no activity is chosen, so the list is never empty.
    clips.push_back({state_.offset, clipDuration(), true});
    return clips;
}

double AlignSheetController::clipDuration() const { return ride_->cameraRide()->duration(); }

ClockFacts AlignSheetController::clockFacts(const ActivityItem& activity) const {
    ClockFacts facts;
    facts.hasGPSClock = ride_->hasGPSClock();
    facts.cameraDate = ride_->cameraRide()->creationDate();
    // The start date stands in only when the camera video has no creation date.
    if (!facts.cameraDate) facts.cameraDate = ride_->startDate();
    facts.clockCorrection = ride_->clockCorrection();
    facts.activityName = activity.activity()->name;
    facts.activityStart = activity.activity()->start;
    facts.sameCameraWithoutGPS = ActivityLinks::of(model_).sameCameraClipsWithoutGPS(*ride_).size();
    return facts;
}

// Overwrites the sheet's state from the clip, and emits before starting work so that the stored
// values show while the signals are still being computed.
void AlignSheetController::load() {
    state_.useActivityGPS = ride_->activityGPS();
    if (const auto& link = ride_->link()) {
        state_.activityID = link->activityID;
        state_.offset = link->alignment.offset;
        state_.anchor = link->alignment.offset;
        state_.method = link->alignment.method;
        state_.clockOffset = link->alignment.clockOffset;
        state_.margin = link->alignment.margin;
        Q_EMIT changed();
        loadSignals();
        return;
    }
    const auto& activities = model_.activities();
    // With no activities the id stays empty, and place() returns at once without setting the
    // working flag.
    state_.activityID = activities.empty() ? std::nullopt : std::optional(activities.front()->id());
    Q_EMIT changed();
    place(PlaceMode::automatic);
}

void AlignSheetController::loadSignals() {
    if (!activity()) return;
    // Passes no mode, so the result brings curves but leaves offset, anchor, method and margin as
    // they are. The working flag isn't raised for it.
    run(std::nullopt);
}

void AlignSheetController::place(PlaceMode mode) {
    if (!activity()) return;
    state_.working = true;
    // A note from the last placing would otherwise outlive it, since applyPlacing sets notes but
    // doesn't clear them.
    state_.note.reset();
    Q_EMIT changed();
    run(mode);
}

void AlignSheetController::chooseActivity(const base::Uuid& id) {
    // Choosing the same activity again must not start a new placing, which would replace an offset
    // set by hand.
    if (state_.activityID == id) return;
    state_.activityID = id;
    Q_EMIT changed();
    place(PlaceMode::automatic);
}

void AlignSheetController::edit(const std::function<void(AlignState&)>& change) {
    change(state_);
    Q_EMIT changed();
}

// Compares the object, not just the id: a clip removed from the project, or replaced by another
// object under the same id, no longer counts.
bool AlignSheetController::holdsRide() const { return model_.item(ride_->id()) == ride_; }

// Callers check activity() first, as it is dereferenced here without a test.
void AlignSheetController::run(std::optional<PlaceMode> mode) {
    // Copies taken now: an edit of the clip or the activity meanwhile changes the next run, not this one.
    AlignInputs inputs{ride_->cameraRide(), ride_->clockCorrection(), activity()->activity()};
    // Only one run counts at a time; the older one is asked to stop, and its callback, should it
    // still come, is recognised by its generation.
    handle_.cancel();
    const auto generation = ++generation_;
    // The registered work's cancel callback may be called after the sheet has gone, so it holds a
    // guarded pointer that turns null with the controller.
    QPointer<AlignSheetController> self(this);
    placing_ = RunningWork::of(model_).add(WorkKind::alignPlacing, [self] {
        if (self) self->handle_.cancel();
    });
    // Taken before inputs is moved into the work, so the callback measures the clock offset
    // against the activity this run read.
    auto activityCopy = inputs.activity;
    handle_ = launch_(
        this,
        [calls = calls_, inputs = std::move(inputs), mode](std::stop_token stop) {
            return computeOutcome(calls, inputs, mode, std::move(stop));
        },
        [this, generation, mode, activityCopy, origin = WorkOrigin::of(model_)](TaskResult<AlignOutcome> result) {
            // This test has to come first: an outdated callback would otherwise drop the newer
            // run's work entry and clear its working flag.
            if (generation != generation_) return;  // a newer run is on its way
            placing_.reset();
            // Restarts only within the same project, with the clip still in it and an activity to
            // read. The working flag stays as it was, so a placing goes on showing as one.
            if (origin.projectGeneration == model_.projectGeneration() && holdsRide() &&
                origin.restoreGeneration != model_.restoreGeneration() && activity()) {
                // An undo or redo put back another clip or activity than this run read: place what is there now.
                run(mode);
                return;
            }
            state_.working = false;
            // Another project, or a clip no longer in this one, has nothing to show it in.
            if (result.ok() && origin.holds(model_) && holdsRide()) {
                auto& outcome = result.value();
                // The placing goes first because it overwrites the clock offset; applySignals then
                // fills it only if it is still empty.
                if (outcome.placed && mode) applyPlacing(state_, *outcome.placed, *mode);
                applySignals(state_, std::move(outcome.signals), *activityCopy);
            }
            Q_EMIT changed();
        });
}

void AlignSheetController::done(const std::function<void()>& close) {
    // Everything the commit needs is worked out before close(), since the state belongs to the
    // sheet. Without arguments, or with the clip no longer held, it closes and commits nothing.
    const auto arguments = doneArguments(state_, ride_->hasGPSClock());
    if (!arguments || !holdsRide()) return close();
    auto alsoShift = arguments->shiftOthers ? others() : std::vector<std::shared_ptr<RideItem>>{};
    // The sheet goes first; the commit and the GPS choice after it hold nothing of it.
    AppModel* model = &model_;
    auto ride = ride_;
    const bool useGPS = arguments->useActivityGPS;
    // After an undo or redo took the commit back, the choice would be an edit of its own.
    auto chooseGPS = [model, ride, useGPS, origin = WorkOrigin::of(model_)] {
        // Handed to commitAlignment as a callback instead of being run here, so it checks the
        // project's state at the time it is called.
        if (origin.holds(*model)) ActivityLinks::of(*model).useActivityGPS(ride, useGPS);
    };
    close();
    ActivityLinks::of(*model).commitAlignment(ride, arguments->activityID, arguments->alignment,
                                              arguments->correctCamera, arguments->correctActivity,
                                              std::move(alsoShift), std::move(chooseGPS));
}

void AlignSheetController::unlink(const std::function<void()>& close) {
    // A clip that has left the project is not touched; the sheet just closes.
    if (!holdsRide()) return close();
    // Acts on the clip directly rather than on state_, so unlike the sheet's other edits it
    // doesn't wait for done().
    ride_->apply(std::nullopt, nullptr, model_.overlay().units);
    ride_->setActivityGPS(false);
    close();
}

}  // namespace quarrow::app
