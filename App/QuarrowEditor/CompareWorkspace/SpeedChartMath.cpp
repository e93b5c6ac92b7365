/*
 * Computes the speed chart's axes, ticks, curve runs and drag selection without painting. Ticks
 * and the speed axis share one rule for round steps, so the axis ends on a tick step. `PlotScale`
 * converts between time and x, and `SpeedChartDrag` uses it to turn pointer positions into times,
 * keeping the selection between `change` calls until `end` hands it out and clears it.
 */
#include "CompareWorkspace/SpeedChartMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quarrow::app {
namespace {

// The smallest step from `candidates` (scaled by powers of ten unless `clock`) that gives at most about
// `count` ticks over `span`.
double niceStep(double span, int count, bool clock) {
    const double rough = span / std::max(count, 1);
    if (clock) {
        static constexpr std::array<double, 13> kClockSteps = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
        for (const double step : kClockSteps) {
            if (step >= rough) return step;
        }
        // Beyond an hour the step is a whole number of hours: 5000 s becomes 7200 s.
        return 3600 * std::ceil(rough / 3600);
    }
    // The power of ten at or below the rough step: 17 gives 10, and the factor 2 then makes a step
    // of 20.
    const double power = std::pow(10, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough) return factor * power;
    }
    // Catches rounding in the logarithm that leaves even the factor 10 a hair too small.
    return 10 * power;
}

}  // namespace

ClosedRange speedChartTimeDomain(double duration) {
    if (!std::isfinite(duration) || duration <= 1) return {0, 1};
    return {0, duration};
}

std::vector<double> chartTicks(ClosedRange domain, int count, bool clock) {
    const double span = domain.upper - domain.lower;
    if (!std::isfinite(span) || span <= 0) return {};
    // Sub-second spans keep decimal steps even on a clock.
    const double step = niceStep(span, count, clock && span / std::max(count, 1) > 0.5);
    std::vector<double> ticks;
    // Each tick is a whole multiple of the step, so errors don't add up, and the small allowance
    // keeps ticks that lie on the domain's ends. With a step of 30, 0 to 95 gives 0, 30, 60 and
    // 90.
    for (double k = std::ceil(domain.lower / step - 1e-9);; ++k) {
        const double value = k * step;
        if (value > domain.upper + step * 1e-9) break;
        ticks.push_back(value);
    }
    return ticks;
}

ClosedRange speedChartSpeedDomain(const std::vector<SpeedSample>& samples, UnitSystem units) {
    double top = 0;
    for (const SpeedSample& sample : samples) {
        const double value = speed(units, sample.speed);
        if (std::isfinite(value)) top = std::max(top, value);
    }
    if (top <= 0) return {0, 10};
    const double step = niceStep(top, 3, false);
    // A top of 47 gives a step of 20 and an axis up to 60.
    return {0, step * std::ceil(top / step)};
}

std::string speedAxisTitle(UnitSystem units) { return units == UnitSystem::imperial ? "mph" : "km/h"; }

std::string speedTickLabel(double value) {
    if (!std::isfinite(value)) return "0";
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

std::vector<std::pair<std::size_t, std::size_t>> segmentRuns(const std::vector<SpeedSample>& samples) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::size_t first = 0;
    // The index runs one past the end to close the last run, and the size is tested first so that
    // no sample is read there. Segments 1, 1, 2 give [0, 2) and [2, 3).
    for (std::size_t i = 1; i <= samples.size(); ++i) {
        if (i == samples.size() || samples[i].segment != samples[first].segment) {
            runs.emplace_back(first, i);
            first = i;
        }
    }
    if (samples.empty()) runs.clear();
    return runs;
}

double PlotScale::x(double time) const {
    const double span = domain.upper - domain.lower;
    if (span <= 0) return left;
    return left + (time - domain.lower) / span * width;
}

std::optional<double> PlotScale::time(double x) const {
    // Written as a negation so that a NaN width is turned away too.
    if (!(width > 0) || !std::isfinite(x)) return std::nullopt;
    return domain.lower + (x - left) / width * (domain.upper - domain.lower);
}

void SpeedChartDrag::change(const std::optional<PlotScale>& scale, double startX, double currentX, double duration) {
    if (!scale) return;
    const std::optional<double> from = scale->time(startX);
    const std::optional<double> to = scale->time(currentX);
    if (!from || !to) return;
    if (std::abs(currentX - startX) <= kMostClickTravel) return;
    const ClosedRange ride{0, std::max(duration, 0.0)};
    const double a = ride.clamped(*from);
    const double b = ride.clamped(*to);
    // A drag may run leftwards, so the ends are put in order.
    selection_ = ClosedRange{std::min(a, b), std::max(a, b)};
}

SpeedChartDrag::Ending SpeedChartDrag::end(const std::optional<PlotScale>& scale, double endX, double duration,
                                           bool seeks) {
    Ending ending;
    // Pointer positions come through divisions: a drag meant as exactly 1 s may read a hair longer.
    if (selection_ && selection_->upper - selection_->lower > kShortestSelection + 1e-9) {
        ending.commit = selection_;
    } else if (scale && seeks) {
        if (const std::optional<double> at = scale->time(endX)) {
            ending.seek = ClosedRange{0, std::max(duration, 0.0)}.clamped(*at);
        }
    }
    // Cleared whether it was committed or not, so the next drag starts without a selection.
    selection_.reset();
    return ending;
}

}  // namespace quarrow::app
