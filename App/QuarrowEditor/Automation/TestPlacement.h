#pragma once

#include "Platform/Foundation/Date.h"
#include "QuarrowKit/Activity/ActivityAlignment.h"

#include <optional>
#include <stop_token>
#include <string_view>

namespace quarrow {
struct Activity;
namespace ActivityAligner {
struct CameraSignal;
}
}  // namespace quarrow

namespace quarrow::app {

/// The clock's offset of a clip on an activity (activity time = clip time + offset): the clip's clock start
/// minus the activity's start; none without a clock start.
std::optional<double> clockOffset(const std::optional<base::Date>& clockStart, base::Date activityStart);

/// A placement by hand `value` seconds from where the clock puts the clip (from the clip's start without a
/// clock): method manual, the clock's offset kept, no score or margin. None when the value is no finite
/// number ("auto", "Auto", "nan", "inf", "12 s"): such a number would reach the project file.
std::optional<ActivityAlignment> handPlacement(std::string_view value, std::optional<double> clockOffset);

/// What the automation's placing option places: for "auto" exactly, the clock's placement refined by the
/// data, else a search of the whole activity; otherwise, or when neither places the clip, `handPlacement`.
/// Any thread; throws `base::CancellationError` when stopped.
std::optional<ActivityAlignment> testPlacement(std::string_view value, const ActivityAligner::CameraSignal& signal,
                                               const Activity& activity, std::stop_token stop = {});

}  // namespace quarrow::app
