#pragma once

#include "ApplicationModel/EngineJob.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class RideItem;

/// What the engine section's note says about a set of rides: the first that applies of a reading running
/// for one of them, rides without a reading (with the rides the Analyze button asks for), gears numbered
/// only by the order they were found, or nothing. A value derived on the GUI thread from the model.
struct EngineReadingNoteContent {
    enum class Kind { none, progress, missing, gearsUnnamed };

    Kind kind = Kind::none;
    std::string text;
    double progress = 0;                             // of the job shown, 0 … 1
    std::vector<std::shared_ptr<RideItem>> missing;  // the rides the Analyze button asks for

    /// The note for `rides` with the engine queue's `jobs`; jobs of other rides are ignored, and a ride
    /// already queued is not missing.
    static EngineReadingNoteContent make(const std::vector<std::shared_ptr<RideItem>>& rides,
                                         const std::vector<EngineJob>& jobs);
};

/// A job's progress as a whole percent, halves upward; progress outside 0 … 1 is held to it.
int progressPercent(double progress);

}  // namespace quarrow::app
