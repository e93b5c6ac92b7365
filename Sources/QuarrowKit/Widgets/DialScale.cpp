/*
 * Does the arithmetic that places ticks, numbers, needles and coloured segments on a scale
 * starting at 0. The functions hold no state, and dialAngle() builds on scaleFraction() and so
 * inherits its limits. The two bar-dash functions divide the same top into kDashSegments equal
 * parts, so colours and lit segments line up.
 */
#include "QuarrowKit/Widgets/DialScale.h"

#include "Platform/Foundation/CheckedCast.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quarrow::detail {
namespace {

constexpr double kSlack = 0.000001;

bool onMultiple(double value, double step) { return std::fmod(value, step) < kSlack; }

}  // namespace

std::vector<ScaleTick> scaleTicks(double top, double minorStep, double majorStep, double labelStep) {
    std::vector<ScaleTick> ticks;
    // The negated tests reject NaN steps as well as 0 and below.
    if (!(minorStep > 0) || !(majorStep > 0) || !(labelStep > 0)) return ticks;
    double v = 0;
    while (v <= top + kSlack && ticks.size() < kMaxScaleTicks) {
        ticks.push_back({v, onMultiple(v, majorStep), onMultiple(v, labelStep)});
        v += minorStep;
    }
    return ticks;
}

std::vector<double> scaleNumbers(double top, double step) {
    std::vector<double> numbers;
    if (!(step > 0)) return numbers;
    // Multiplying avoids the rounding error a running sum would gather. A top of 8000 with step
    // 1000 gives 1000 to 7000.
    for (int k = 1; k <= kMaxScaleTicks && k * step < top - kSlack; ++k) numbers.push_back(k * step);
    return numbers;
}

double scaleFraction(double value, double top) {
    if (!(top > 0)) return 0;
    const double fraction = value / top;
    // Infinity over infinity is NaN, which std::clamp would let through.
    return std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
}

double dialAngle(double value, double top) {
    constexpr double pi = std::numbers::pi;
    // Half the top gives 5π/4 − 3π/4 = π/2, straight up.
    return 5 * pi / 4 - scaleFraction(value, top) * 3 * pi / 2;
}

double speedometerMinorStep(double maxValue) {
    if (maxValue <= 40) return 5;
    if (maxValue <= 100) return 10;
    if (maxValue <= 160) return 20;
    return 50;
}

double rpmLabelStep(double maxRPM) { return maxRPM > 12000 ? 2000 : 1000; }

// With a top of 10,000 and a redline of 9000 each segment spans 500 RPM: red starts at segment 18
// (9000) and amber at 15 (7500). Red is tested first because its segments pass the amber test too.
DashZone dashZone(int segment, double maxRPM, double redline) {
    const double start = segment * maxRPM / kDashSegments;
    if (start >= redline - kSlack) return DashZone::red;
    if (start >= redline - 0.15 * maxRPM - kSlack) return DashZone::amber;
    return DashZone::accent;
}

// The count is rounded: on a 10,000 scale 6200 RPM is 12.4 segments and lights 12, while 6300 is
// 12.6 and lights 13.
int litSegments(std::optional<double> rpm, double maxRPM) {
    if (!rpm) return 0;
    // A top not above 0 divides to an infinity (all lit) or not a number (none lit), never to a crash.
    return std::clamp(base::clampedRound<int>(*rpm / (maxRPM / kDashSegments)), 0, kDashSegments);
}

}  // namespace quarrow::detail
