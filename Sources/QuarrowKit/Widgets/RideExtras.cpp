/*
 * Answers what the linked activity and the engine reading hold at a ride time, and gives nothing
 * where they are absent. Timed activity lookups pass through `value`, which shifts them to the
 * activity's clock; engine lookups use ride time as it is.
 */
#include "QuarrowKit/Widgets/RideExtras.h"

#include <algorithm>
#include <cmath>

namespace quarrow {
namespace {

constexpr double kMaxGap = 10;  // seconds an activity's values are interpolated across

}  // namespace

bool RideExtras::has(ActivityMetric metric) const { return activity && activity->has(metric); }

std::optional<double> RideExtras::value(ActivityMetric metric, double at) const {
    if (!activity) return std::nullopt;
    return activity->value(metric, at + activityOffset, kMaxGap);
}

std::optional<double> RideExtras::power3s(double at) const {
    double sum = 0;
    int found = 0;
    for (const double t : {at - 1, at, at + 1}) {
        // A missing reading is left out of the mean, not counted as zero: 200 and 220 W beside a
        // gap give 210.
        if (const auto watts = value(ActivityMetric::power, t)) {
            sum += *watts;
            ++found;
        }
    }
    if (found == 0) return std::nullopt;
    return sum / found;
}

bool RideExtras::hasGear() const {
    return engine && std::any_of(engine->line.begin(), engine->line.end(), [](int line) { return line >= 0; });
}

std::optional<double> RideExtras::rpm(double at) const {
    if (!engine || !(engine->rate > 0) || !(at >= 0)) return std::nullopt;
    const double x = at * engine->rate;
    const double i = std::floor(x);
    const auto& samples = engine->rpm;
    // At 10 frames a second, `at` = 1.23 gives x = 12.3, so frames 12 and 13 holding 3000 and 3100
    // blend to 3030. The last frame, or a pair with a value of 0 or less, goes to `rpmAt`.
    if (i + 1 < static_cast<double>(samples.size())) {
        const auto k = static_cast<std::size_t>(i);
        if (samples[k] > 0 && samples[k + 1] > 0) {
            const double from = samples[k];
            return from + (x - i) * (samples[k + 1] - from);
        }
    }
    return engine->rpmAt(at);
}

bool RideExtras::rpmEstimated(double at) const {
    return engine && engine->sourceAt(at) == EngineAnalysis::Source::filled;
}

std::optional<int> RideExtras::gear(double at) const {
    if (!engine) return std::nullopt;
    return engine->gearAt(at);
}

}  // namespace quarrow
