#include "QuarrowKit/Activity/DerivedChannels.h"

#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Core/Geo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace quarrow::detail {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMaxSpeed = 80;                   // m/s; a faster step between fixes is a GPS jump
constexpr double kSpeedIntegrationGap = 10;        // s; speed is not integrated across a longer gap
constexpr double kSpeedHalfWindow = 2.5;           // s each side of a sample
constexpr std::ptrdiff_t kAltitudeHalfWindow = 5;  // samples each side of a sample
constexpr double kGradeHalfWindow = 20;            // m of distance each side of a sample
constexpr double kGradeMinSpan = 8;                // m; below this the gradient is not measured
constexpr double kGradeLimit = 40;                 // percent

void storeIfFinite(Activity& activity, ActivityMetric metric, std::vector<double>&& values) {
    if (std::any_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); })) {
        activity.channels.emplace(metric, std::move(values));
    }
}

std::vector<double> distanceFromPositions(const Activity& a) {
    std::vector<double> distance(a.count(), kNaN);
    std::ptrdiff_t reference = -1;
    double total = 0;
    for (std::size_t k = 0; k < a.count(); ++k) {
        if (!std::isfinite(a.lat[k]) || !std::isfinite(a.lon[k])) continue;
        if (reference < 0) {
            distance[k] = 0;
            reference = static_cast<std::ptrdiff_t>(k);
            continue;
        }
        const auto r = static_cast<std::size_t>(reference);
        const double d = Geo::distance(a.lat[r], a.lon[r], a.lat[k], a.lon[k]);
        const double dt = a.times[k] - a.times[r];
        const bool jump = dt <= 1 ? d > kMaxSpeed : d > kMaxSpeed * dt;
        if (jump) continue;
        total += d;
        distance[k] = total;
        reference = static_cast<std::ptrdiff_t>(k);
    }
    return distance;
}

std::vector<double> distanceFromSpeed(const Activity& a, const std::vector<double>& speed) {
    std::vector<double> distance(a.count(), kNaN);
    double total = 0;
    distance[0] = 0;
    for (std::size_t k = 0; k + 1 < a.count(); ++k) {
        const double dt = a.times[k + 1] - a.times[k];
        if (std::isfinite(speed[k]) && std::isfinite(speed[k + 1]) && dt < kSpeedIntegrationGap) {
            total += (speed[k] + speed[k + 1]) / 2 * dt;
        }
        distance[k + 1] = total;
    }
    return distance;
}

// Mean speed over the samples within 2.5 s either side; times are strictly increasing, so both window
// ends only move forward.
std::vector<double> speedFromDistance(const Activity& a, const std::vector<double>& distance) {
    const std::size_t n = a.count();
    std::vector<double> speed(n, kNaN);
    std::size_t c = 0;
    std::size_t b = 0;
    for (std::size_t j = 0; j < n; ++j) {
        while (a.times[j] - a.times[c] > kSpeedHalfWindow) ++c;
        if (b < j) b = j;
        while (b + 1 < n && a.times[b + 1] - a.times[j] <= kSpeedHalfWindow) ++b;
        if (std::isfinite(distance[c]) && std::isfinite(distance[b]) && a.times[b] > a.times[c]) {
            speed[j] = std::max(0.0, (distance[b] - distance[c]) / (a.times[b] - a.times[c]));
        }
    }
    return speed;
}

std::vector<double> smoothedAltitude(const std::vector<double>& altitude) {
    const auto n = static_cast<std::ptrdiff_t>(altitude.size());
    std::vector<double> smoothed(altitude.size(), kNaN);
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        if (!std::isfinite(altitude[static_cast<std::size_t>(j)])) continue;
        double sum = 0;
        int count = 0;
        for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(j - kAltitudeHalfWindow, 0);
             k <= std::min(j + kAltitudeHalfWindow, n - 1); ++k) {
            const double v = altitude[static_cast<std::size_t>(k)];
            if (std::isfinite(v)) {
                sum += v;
                ++count;
            }
        }
        smoothed[static_cast<std::size_t>(j)] = sum / count;
    }
    return smoothed;
}

// The gradient window of each sample j of finite distance D reaches back while the previous distance is
// finite and at most 20 m below D, that is to one past the nearest earlier index that breaks the rule.
// Stepping back sample by sample is quadratic while a rider stands still, so a stack of candidates
// (keys rising towards the top, a non-finite distance counting as lowest) holds that index instead: a
// sample between it and j keeps the rule, so it lies higher and never pushes it off. A binary search
// finds it. `windowEnds` is the same search forwards.
std::vector<std::size_t> windowStarts(const std::vector<double>& distance) {
    const std::size_t n = distance.size();
    std::vector<std::size_t> starts(n, 0);
    std::vector<std::size_t> stack;
    const auto key = [&](std::size_t k) {
        return std::isfinite(distance[k]) ? distance[k] : -std::numeric_limits<double>::infinity();
    };
    for (std::size_t j = 0; j < n; ++j) {
        const double d = distance[j];
        if (std::isfinite(d)) {
            // Entries that break the rule form the bottom of the stack.
            const auto breaks = [&](std::size_t k) {
                return !std::isfinite(distance[k]) || !(d - distance[k] <= kGradeHalfWindow);
            };
            const auto firstKept = std::partition_point(stack.begin(), stack.end(), breaks);
            starts[j] = firstKept == stack.begin() ? 0 : *(firstKept - 1) + 1;
        }
        while (!stack.empty() && key(stack.back()) >= key(j)) stack.pop_back();
        stack.push_back(j);
    }
    return starts;
}

std::vector<std::size_t> windowEnds(const std::vector<double>& distance) {
    const std::size_t n = distance.size();
    std::vector<std::size_t> ends(n, n - 1);
    std::vector<std::size_t> stack;
    const auto key = [&](std::size_t k) {
        return std::isfinite(distance[k]) ? distance[k] : std::numeric_limits<double>::infinity();
    };
    for (std::size_t j = n; j-- > 0;) {
        const double d = distance[j];
        if (std::isfinite(d)) {
            const auto breaks = [&](std::size_t k) {
                return !std::isfinite(distance[k]) || !(distance[k] - d <= kGradeHalfWindow);
            };
            const auto firstKept = std::partition_point(stack.begin(), stack.end(), breaks);
            ends[j] = firstKept == stack.begin() ? n - 1 : *(firstKept - 1) - 1;
        }
        while (!stack.empty() && key(stack.back()) <= key(j)) stack.pop_back();
        stack.push_back(j);
    }
    return ends;
}

std::vector<double> gradeFrom(const std::vector<double>& altitude, const std::vector<double>& distance) {
    const std::size_t n = distance.size();
    const auto smoothed = smoothedAltitude(altitude);
    const auto starts = windowStarts(distance);
    const auto ends = windowEnds(distance);
    std::vector<double> grade(n, kNaN);
    for (std::size_t j = 0; j < n; ++j) {
        if (!std::isfinite(distance[j]) || !std::isfinite(smoothed[j])) continue;
        const std::size_t a = starts[j];
        const std::size_t i = ends[j];
        const double span = distance[i] - distance[a];
        if (span > kGradeMinSpan && std::isfinite(smoothed[a]) && std::isfinite(smoothed[i])) {
            grade[j] = std::clamp((smoothed[i] - smoothed[a]) / span * 100, -kGradeLimit, kGradeLimit);
        }
    }
    return grade;
}

const std::vector<double>* channel(const Activity& a, ActivityMetric metric) {
    const auto found = a.channels.find(metric);
    return found == a.channels.end() ? nullptr : &found->second;
}

}  // namespace

void fillDerivedChannels(Activity& activity) {
    if (activity.count() < 2) return;
    if (!channel(activity, ActivityMetric::distance)) {
        if (activity.hasPosition()) {
            storeIfFinite(activity, ActivityMetric::distance, distanceFromPositions(activity));
        } else if (const auto* speed = channel(activity, ActivityMetric::speed)) {
            storeIfFinite(activity, ActivityMetric::distance, distanceFromSpeed(activity, *speed));
        }
    }
    const auto* distance = channel(activity, ActivityMetric::distance);
    if (!channel(activity, ActivityMetric::speed) && distance) {
        storeIfFinite(activity, ActivityMetric::speed, speedFromDistance(activity, *distance));
    }
    const auto* altitude = channel(activity, ActivityMetric::altitude);
    if (!channel(activity, ActivityMetric::grade) && altitude && distance) {
        storeIfFinite(activity, ActivityMetric::grade, gradeFrom(*altitude, *distance));
    }
}

}  // namespace quarrow::detail
