#pragma once

#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "Support/BackgroundTask.h"

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace quarrow::app {

class AppModel;
class RideItem;

/// The comparison's two ride items, A first: both chosen, both in the project, and not the same item.
struct ComparePairItems {
    std::shared_ptr<RideItem> a;
    std::shared_ptr<RideItem> b;
};
std::optional<ComparePairItems> comparePairItems(const AppModel& model);

/// The section of ride A that sync marks compare: from at most 3 s before the first mark (never before
/// A's In), to A's Out, and never shorter than 1 s.
ClosedRange manualSection(double clipStart, double clipEnd, double firstMarkA);

/// The route follower's threshold: how close ride B must pass to the start of A's section, in metres.
inline constexpr double kCompareStartThreshold = 30;

using AlignmentDone = std::function<void(TaskResult<std::optional<RideAlignment>>)>;

/// Lines ride B up with ride A, the one way the workspace and the post renderer do it. Nothing to align
/// (a ride missing, the same ride twice, manual sync without marks) gives none; manual sync is worked out
/// from the marks at once, on this thread, and `done` is called before this returns. GPS sync first checks
/// both rides' series (a ride without GPS fails with "No GPS telemetry: " and the rider's name, B's when
/// A's is valid, else A's), then follows B along A's In–Out on `longWork`, with `guard` as the guard of
/// the result; the handle stops that follow. GUI thread only; `done` runs on it.
TaskHandle compareAlignment(const AppModel& model, const QObject* guard, AlignmentDone done);

/// A ride of the pair lacks valid GPS, so the pair is worth lining up by marks; false while a ride is
/// missing.
bool comparePairLacksGPS(const AppModel& model);

}  // namespace quarrow::app
