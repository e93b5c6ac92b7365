/*
 * Works out where a clip lies on an activity, from the data, the clock or a typed number of
 * seconds. Automatic placing falls through to the manual reading, which yields nothing for "auto".
 */
#include "Automation/TestPlacement.h"

#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"
#include "Support/LaunchArguments.h"

#include <cmath>

namespace quarrow::app {

std::optional<double> clockOffset(const std::optional<base::Date>& clockStart, base::Date activityStart) {
    if (!clockStart) return std::nullopt;
    return *clockStart - activityStart;
}

std::optional<ActivityAlignment> handPlacement(std::string_view value, std::optional<double> clockOffset) {
    const auto seconds = LaunchArguments::readDecimal(value);
    if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
    ActivityAlignment placement;
    // The value is a correction on top of the clock: with a clock offset of 120, "-2.5" gives
    // 117.5, and without one -2.5.
    placement.offset = clockOffset.value_or(0) + *seconds;
    placement.method = ActivityAlignment::Method::manual;
    placement.clockOffset = clockOffset;
    return placement;
}

std::optional<ActivityAlignment> testPlacement(std::string_view value, const ActivityAligner::CameraSignal& signal,
                                               const Activity& activity, std::stop_token stop) {
    if (value == "auto") {
        if (auto found = ActivityAligner::align(signal, activity, stop)) return found;
        // Searched only when the alignment gave no result.
        if (auto found = ActivityAligner::search(signal, activity, stop)) return found;
    }
    return handPlacement(value, clockOffset(signal.clockStart, activity.start));
}

}  // namespace quarrow::app
