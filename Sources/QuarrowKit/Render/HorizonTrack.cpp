#include "QuarrowKit/Render/HorizonTrack.h"

#include "QuarrowKit/Align/Interp.h"
#include "QuarrowKit/Telemetry/DataLanes.h"
#include "QuarrowKit/Telemetry/SensorData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quarrow {
namespace {

using Vector = std::array<double, 3>;

Vector cross(const Vector& a, const Vector& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The vector turned by the unit quaternion (w, q).
Vector rotated(const Vector& g, double w, const Vector& q) {
    const Vector c = cross(q, g);
    const Vector tv = {2 * c[0], 2 * c[1], 2 * c[2]};
    const Vector d = cross(q, tv);
    return {g[0] + w * tv[0] + d[0], g[1] + w * tv[1] + d[1], g[2] + w * tv[2] + d[2]};
}

bool allFinite(const Vector& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

std::optional<HorizonTrack> HorizonTrack::make(const SensorData& sensors) {
    const SensorStream* gravity = sensors["GRAV"];
    if (!gravity || gravity->columns.size() <= 2 || gravity->count() < 2) return std::nullopt;
    const SensorStream* orientation = sensors["IORI"];
    if (orientation && (orientation->columns.size() <= 3 || orientation->count() != gravity->count())) {
        orientation = nullptr;
    }

    HorizonTrack track;
    std::vector<double> angles;
    std::vector<float> seconds;
    for (std::size_t row = 0; row < gravity->count(); ++row) {
        const double time = gravity->times[row];
        Vector g = {gravity->value(row, 0), gravity->value(row, 1), gravity->value(row, 2)};
        if (!allFinite(g) || (!track.times.empty() && time < track.times.back())) continue;
        if (orientation) {
            const double w = orientation->value(row, 0);
            const Vector q = {orientation->value(row, 1), orientation->value(row, 2), orientation->value(row, 3)};
            if (std::isfinite(w) && allFinite(q)) g = rotated(g, w, q);
            // Absurd orientation values can overflow the turn; such a row says nothing about the horizon.
            if (!allFinite(g)) continue;
        }
        track.times.push_back(time);
        angles.push_back(std::atan2(g[0], std::sqrt(g[1] * g[1] + g[2] * g[2])) * 180 / std::numbers::pi);
        seconds.push_back(static_cast<float>(g[1]));
    }
    if (track.times.size() <= 1) return std::nullopt;

    // A camera mounted upside down sees gravity along the other half of its second axis.
    if (const auto median = DataLanes::percentile(std::move(seconds), 0.5); median && *median < 0) {
        for (double& angle : angles) angle = -angle;
    }
    track.degrees = angles;
    for (std::size_t i = 1; i + 1 < angles.size(); ++i) {
        track.degrees[i] = (angles[i - 1] + 2 * angles[i] + angles[i + 1]) / 4;
    }
    return track;
}

std::optional<ClosedRange> HorizonTrack::range(ClosedRange in) const {
    if (times.empty()) return std::nullopt;
    const auto first = std::lower_bound(times.begin(), times.end(), in.lower);
    const auto afterLast = std::upper_bound(times.begin(), times.end(), in.upper);
    auto begin = static_cast<std::size_t>(first - times.begin());
    auto end = static_cast<std::size_t>(afterLast - times.begin());
    if (begin >= end) {
        // No sample inside: the one nearest the span's start, the earliest of equally near ones.
        double nearest = first == times.end() ? times.back() : *first;
        if (first != times.begin() && in.lower - *(first - 1) <= nearest - in.lower) nearest = *(first - 1);
        begin = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), nearest) - times.begin());
        end = begin + 1;
    }
    std::vector<double> sorted(degrees.begin() + static_cast<std::ptrdiff_t>(begin),
                               degrees.begin() + static_cast<std::ptrdiff_t>(end));
    std::sort(sorted.begin(), sorted.end());
    const auto last = static_cast<double>(sorted.size() - 1);
    return ClosedRange{sorted[static_cast<std::size_t>(0.02 * last)], sorted[static_cast<std::size_t>(0.98 * last)]};
}

std::optional<double> HorizonTrack::tilt(double at) const {
    if (times.empty()) return std::nullopt;
    return Interp::at(times, degrees, at);
}

}  // namespace quarrow
