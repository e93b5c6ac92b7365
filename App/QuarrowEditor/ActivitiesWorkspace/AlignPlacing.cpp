/*
 * Finds where a clip lies on an activity and takes the finding into the sheet's state. The compute
 * functions work only on the inputs and the AlignerCalls given to them: they derive the camera
 * signal, optionally place it, and add the kind and reference the curves need. The apply functions
 * then change the AlignState, with applyPlacing before applySignals when a run placed, since the
 * signals only fill a clock offset the placing left open.
 */
#include "ActivitiesWorkspace/AlignPlacing.h"

#include "Platform/Foundation/Cancellation.h"
#include "QuarrowKit/Project/Ride.h"

namespace quarrow::app {

AlignerCalls AlignerCalls::library() {
    AlignerCalls calls;
    calls.signal = [](const Ride& ride, double correction) { return ActivityAligner::signal(ride, correction); };
    calls.match = [](const ActivityAligner::CameraSignal& signal, const Activity& activity) {
        return signal.match(activity);
    };
    calls.reference = [](const Activity& activity, ActivityAligner::MatchKind kind) {
        return ActivityAligner::reference(activity, kind);
    };
    calls.align = [](const ActivityAligner::CameraSignal& signal, const Activity& activity, std::stop_token stop) {
        return ActivityAligner::align(signal, activity, std::move(stop));
    };
    calls.search = [](const ActivityAligner::CameraSignal& signal, const Activity& activity, std::stop_token stop) {
        return ActivityAligner::search(signal, activity, std::move(stop));
    };
    return calls;
}

namespace {

AlignSignals signalsOf(const AlignerCalls& calls, std::shared_ptr<const ActivityAligner::CameraSignal> signal,
                       const Activity& activity) {
    AlignSignals signals;
    signals.signal = std::move(signal);
    // Without a match both the kind and the reference stay empty, and the detail chart shows its
    // grid alone.
    if (const auto match = calls.match(*signals.signal, activity)) {
        signals.kind = match->kind;
        signals.reference = calls.reference(activity, match->kind);
    }
    return signals;
}

}  // namespace

AlignSignals computeSignals(const AlignerCalls& calls, const AlignInputs& inputs) {
    auto signal =
        std::make_shared<const ActivityAligner::CameraSignal>(calls.signal(*inputs.ride, inputs.clockCorrection));
    return signalsOf(calls, std::move(signal), *inputs.activity);
}

AlignOutcome computeOutcome(const AlignerCalls& calls, const AlignInputs& inputs, std::optional<PlaceMode> mode,
                            std::stop_token stop) {
    AlignOutcome outcome;
    // One signal serves the placing and the curves the sheet shows after it.
    auto signal =
        std::make_shared<const ActivityAligner::CameraSignal>(calls.signal(*inputs.ride, inputs.clockCorrection));
    // The signal call takes no stop token, so a stop during it is noticed only here.
    base::throwIfStopped(stop);
    if (mode) {
        PlaceResult placed;
        if (*mode == PlaceMode::automatic) placed.alignment = calls.align(*signal, *inputs.activity, stop);
        // Reached with nothing placed in two cases: search mode, which skips align, and automatic
        // mode when align found none. The searched flag then holds even if the search finds
        // nothing either.
        if (!placed.alignment) {
            placed.alignment = calls.search(*signal, *inputs.activity, stop);
            placed.searched = true;
        }
        outcome.placed = std::move(placed);
        // Ends a stopped run before the reference is computed and before a cut-short placing can
        // be handed on as a result.
        base::throwIfStopped(stop);
    }
    outcome.signals = signalsOf(calls, std::move(signal), *inputs.activity);
    return outcome;
}

void applyPlacing(AlignState& state, const PlaceResult& result, PlaceMode mode) {
    if (const auto& alignment = result.alignment) {
        state.offset = alignment->offset;
        // The anchor follows the offset in both outcomes, found or not.
        state.anchor = alignment->offset;
        state.method = alignment->method;
        state.clockOffset = alignment->clockOffset;
        state.margin = alignment->margin;
        // Only a searched placement gets the note; one from align that needs checking carries no
        // note from here.
        if (result.searched && alignment->needsCheck()) state.note = std::string(kNoteCheck);
        return;
    }
    // Only the anchor, method and note change; the offset, clock offset and margin keep their
    // earlier values.
    state.anchor = state.offset;
    state.method = ActivityAlignment::Method::manual;
    state.note = std::string(mode == PlaceMode::automatic ? kNoteOutsideActivity : kNoteNotFound);
}

void applySignals(AlignState& state, AlignSignals signals, const Activity& activity) {
    if (!state.clockOffset && signals.signal && signals.signal->clockStart) {
        // Camera clock minus activity start: a clip whose clock begins 90 s after the activity
        // gives 90.
        state.clockOffset = *signals.signal->clockStart - activity.start;
    }
    state.signal = std::move(signals.signal);
    state.kind = signals.kind;
    state.reference = std::move(signals.reference);
}

}  // namespace quarrow::app
