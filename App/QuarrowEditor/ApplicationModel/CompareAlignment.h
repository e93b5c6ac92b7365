#pragma once

#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "Support/BackgroundTask.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace quarrow {
class Ride;
}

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

/// What lining the pair up reads of the model, copied on the GUI thread, so that work started from it is
/// made of the pair of that moment whatever the model does meanwhile.
struct CompareAlignmentInputs {
    std::shared_ptr<const Ride> a;  // the effective rides
    std::shared_ptr<const Ride> b;
    double aClipStart = 0;  // A's In and Out as set
    double aClipEnd = 0;
    ClosedRange aClip;  // A's In–Out as the clip reads it, in order
    RideAlignment::Method sync = RideAlignment::Method::gps;
    std::vector<SyncMark> marks;  // the pair's, sorted by A
    std::string nameA;
    std::string nameB;
};
/// The inputs of the model's pair now; none while `comparePairItems` finds no pair.
std::optional<CompareAlignmentInputs> compareAlignmentInputs(const AppModel& model);

/// Lines ride B up with ride A, the one way the workspace and the post renderer do it. Nothing to align
/// (no pair, manual sync without marks) gives none; manual sync is worked out from the marks at once, on
/// this thread, and `done` is called before this returns. GPS sync first checks both rides' series (a ride
/// without GPS fails with "No GPS telemetry: " and the rider's name, B's when A's is valid, else A's), then
/// follows B along A's In–Out on `longWork`, with `guard` as the guard of the result; the handle stops that
/// follow. GUI thread only; `done` runs on it.
TaskHandle compareAlignment(const std::optional<CompareAlignmentInputs>& inputs, const QObject* guard,
                            AlignmentDone done);
/// The same for the model's pair now.
TaskHandle compareAlignment(const AppModel& model, const QObject* guard, AlignmentDone done);

/// A ride of the pair lacks valid GPS, so the pair is worth lining up by marks; false while a ride is
/// missing.
bool comparePairLacksGPS(const AppModel& model);

}  // namespace quarrow::app
