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

bool hasValidGPS(const RideItem& item) {
    const auto& series = item.ride()->series();
    return series && series->isValid();
}

}  // namespace

std::optional<ComparePairItems> comparePairItems(const AppModel& model) {
    auto a = model.item(model.compareAID());
    auto b = model.item(model.compareBID());
    if (!a || !b || a == b) return std::nullopt;
    return ComparePairItems{std::move(a), std::move(b)};
}

ClosedRange manualSection(double clipStart, double clipEnd, double firstMarkA) {
    const double start = std::max(clipStart, firstMarkA - 3);
    return {start, std::max(clipEnd, start + 1)};
}

TaskHandle compareAlignment(const AppModel& model, const QObject* guard, AlignmentDone done) {
    using Result = TaskResult<std::optional<RideAlignment>>;
    const auto pair = comparePairItems(model);
    if (!pair) {
        done(Result::success(std::nullopt));
        return {};
    }
    if (model.compareSync() == RideAlignment::Method::manual) {
        const auto marks = model.compareMarks();
        if (marks.empty()) {
            done(Result::success(std::nullopt));
            return {};
        }
        Result result = Result::stopped();
        try {
            const ClosedRange section = manualSection(pair->a->clipStart(), pair->a->clipEnd(), marks.front().a);
            result = Result::success(RideAlignment::manual(marks, section, pair->b->ride()->duration()));
        } catch (...) {
            result = Result::failure(std::current_exception());
        }
        done(std::move(result));
        return {};
    }
    const bool aValid = hasValidGPS(*pair->a);
    if (!aValid || !hasValidGPS(*pair->b)) {
        const std::string& name = aValid ? model.nameB() : model.nameA();
        done(Result::failure(
            std::make_exception_ptr(QuarrowError::noTelemetry(name + " has no GPS — switch Sync to Manual marks"))));
        return {};
    }
    // The follower gets the two series and numbers only; A's range is read as the clip reads it, in order.
    return startTask(
        WorkPool::longWork, guard,
        [a = pair->a->ride()->series(), b = pair->b->ride()->series(),
         range = pair->a->clip()](std::stop_token stop) -> std::optional<RideAlignment> {
            return RouteAligner::align(*a, range, *b, std::nullopt, std::nullopt, kCompareStartThreshold, stop);
        },
        std::move(done));
}

bool comparePairLacksGPS(const AppModel& model) {
    const auto a = model.item(model.compareAID());
    const auto b = model.item(model.compareBID());
    if (!a || !b) return false;
    return !hasValidGPS(*a) || !hasValidGPS(*b);
}

}  // namespace quarrow::app
