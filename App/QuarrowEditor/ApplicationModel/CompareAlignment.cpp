/*
 * Lines up the two compared rides, either from marks the user set or by following one GPS track
 * along the other. The model is read once into a set of inputs, and the alignment then works from
 * those alone. Outcomes that need no long work reach the callback before the call returns, with an
 * empty handle; the GPS follow runs on a worker pool and can be stopped through the handle it
 * returns.
 */
#include "ApplicationModel/CompareAlignment.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "QuarrowKit/Align/RouteAligner.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace quarrow::app {

namespace {

bool hasValidGPS(const Ride& ride) {
    const auto& series = ride.series();
    return series && series->isValid();
}

}  // namespace

std::optional<ComparePairItems> comparePairItems(const AppModel& model) {
    auto a = model.item(model.compareAID());
    auto b = model.item(model.compareBID());
    if (!a || !b || a == b) return std::nullopt;
    return ComparePairItems{std::move(a), std::move(b)};
}

// For a clip of 10 to 60 and a first mark at 12, the start is max(10, 9) = 10 and the end stays
// 60. With the mark at 70, past the clip, the start is 67 and the end becomes 68, beyond the
// clip's end, so the range keeps its order and its length of at least 1.
ClosedRange manualSection(double clipStart, double clipEnd, double firstMarkA) {
    const double start = std::max(clipStart, firstMarkA - 3);
    return {start, std::max(clipEnd, start + 1)};
}

std::optional<CompareAlignmentInputs> compareAlignmentInputs(const AppModel& model) {
    const auto pair = comparePairItems(model);
    if (!pair) return std::nullopt;
    return CompareAlignmentInputs{pair->a->ride(),      pair->b->ride(), pair->a->clipStart(),
                                  pair->a->clipEnd(),   pair->a->clip(), model.compareSync(),
                                  model.compareMarks(), model.nameA(),   model.nameB()};
}

TaskHandle compareAlignment(const std::optional<CompareAlignmentInputs>& inputs, const QObject* guard,
                            AlignmentDone done) {
    using Result = TaskResult<std::optional<RideAlignment>>;
    if (!inputs) {
        done(Result::success(std::nullopt));
        return {};
    }
    const CompareAlignmentInputs& in = *inputs;
    if (in.sync == RideAlignment::Method::manual) {
        if (in.marks.empty()) {
            done(Result::success(std::nullopt));
            return {};
        }
        // A placeholder that both branches below replace. The callback runs after the try block,
        // so an exception it throws is not caught here and cannot lead to a second call.
        Result result = Result::stopped();
        try {
            const ClosedRange section = manualSection(in.aClipStart, in.aClipEnd, in.marks.front().a);
            result = Result::success(RideAlignment::manual(in.marks, section, in.b->duration()));
        } catch (...) {
            result = Result::failure(std::current_exception());
        }
        done(std::move(result));
        return {};
    }
    const bool aValid = hasValidGPS(*in.a);
    if (!aValid || !hasValidGPS(*in.b)) {
        // When both rides lack GPS, A is the one named.
        const std::string& name = aValid ? in.nameB : in.nameA;
        done(Result::failure(
            std::make_exception_ptr(QuarrowError::noTelemetry(name + " has no GPS — switch Sync to Manual marks"))));
        return {};
    }
    // The follower gets the two series and numbers only.
    return startTask(
        WorkPool::longWork, guard,
        [a = in.a->series(), b = in.b->series(),
         range = in.aClip](std::stop_token stop) -> std::optional<RideAlignment> {
            // Both series were found non-null above, before the task started. The captures are
            // copies because the inputs may be a temporary that is gone while this still runs.
            return RouteAligner::align(*a, range, *b, std::nullopt, std::nullopt, kCompareStartThreshold, stop);
        },
        std::move(done));
}

TaskHandle compareAlignment(const AppModel& model, const QObject* guard, AlignmentDone done) {
    return compareAlignment(compareAlignmentInputs(model), guard, std::move(done));
}

// Unlike `comparePairItems`, this does not rule out the same item on both sides.
bool comparePairLacksGPS(const AppModel& model) {
    const auto a = model.item(model.compareAID());
    const auto b = model.item(model.compareBID());
    if (!a || !b) return false;
    return !hasValidGPS(*a->ride()) || !hasValidGPS(*b->ride());
}

}  // namespace quarrow::app
