#pragma once

#include "ActivitiesWorkspace/AlignState.h"
#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace quarrow {
class Ride;
}

namespace quarrow::app {

/// The library calls the Align Data sheet makes off the GUI thread, behind one seam so that a test can script
/// what they find. `library()` is the real aligner.
struct AlignerCalls {
    std::function<ActivityAligner::CameraSignal(const Ride&, double clockCorrection)> signal;
    std::function<std::optional<ActivityAligner::CameraSignal::Match>(const ActivityAligner::CameraSignal&,
                                                                      const Activity&)>
        match;
    std::function<std::vector<double>(const Activity&, ActivityAligner::MatchKind)> reference;
    std::function<std::optional<ActivityAlignment>(const ActivityAligner::CameraSignal&, const Activity&,
                                                   std::stop_token)>
        align;
    std::function<std::optional<ActivityAlignment>(const ActivityAligner::CameraSignal&, const Activity&,
                                                   std::stop_token)>
        search;

    static AlignerCalls library();
};

/// Copies taken on the GUI thread when a run starts; an edit made meanwhile changes the next run only.
struct AlignInputs {
    std::shared_ptr<const Ride> ride;
    double clockCorrection = 0;
    std::shared_ptr<const Activity> activity;
};

/// The clip's signal, the kind it is matched on and the activity's series for that kind.
struct AlignSignals {
    std::shared_ptr<const ActivityAligner::CameraSignal> signal;
    std::optional<ActivityAligner::MatchKind> kind;
    std::vector<double> reference;
};

/// What one placing found: a placement or none, and whether it came from the whole-activity search.
struct PlaceResult {
    std::optional<ActivityAlignment> alignment;
    bool searched = false;
};

/// A run's result: the signals always, the placing only when the run placed.
struct AlignOutcome {
    AlignSignals signals;
    std::optional<PlaceResult> placed;
};

/// How a placing is asked for: the clocks first with the search as the fallback, or the search alone.
enum class PlaceMode { automatic, search };

inline constexpr std::string_view kNoteCheck =
    "No clear match: it could be elsewhere. Check it, or drag it into place.";
inline constexpr std::string_view kNoteOutsideActivity =
    "The clip's time isn't inside this activity and nothing matched. Drag it into place on the overview.";
inline constexpr std::string_view kNoteNotFound =
    "Couldn't find the clip by matching. Drag it into place on the overview.";

/// The signals of the clip against the activity. Off the GUI thread.
AlignSignals computeSignals(const AlignerCalls& calls, const AlignInputs& inputs);
/// One placing with its signals; without `mode` only the signals. Off the GUI thread; throws
/// `base::CancellationError` when stopped.
AlignOutcome computeOutcome(const AlignerCalls& calls, const AlignInputs& inputs, std::optional<PlaceMode> mode,
                            std::stop_token stop);

/// Takes a placing's result into the sheet: the placement's values as they are (its score is recomputed from
/// the signals), or, when nothing was found, the offset kept by hand with the note for the mode.
void applyPlacing(AlignState& state, const PlaceResult& result, PlaceMode mode);
/// Takes the signals into the sheet; a clock offset is filled from the camera's clock only when none is known.
void applySignals(AlignState& state, AlignSignals signals, const Activity& activity);

}  // namespace quarrow::app
