/*
 * Builds a smoothed tilt curve from the gravity rows, then answers the tilt at one time or its
 * spread over a span. Times and degrees are parallel lists, and the binary searches rely on the
 * times ascending.
 */
#include "QuarrowKit/Render/HorizonTrack.h"

#include "QuarrowKit/Align/Interp.h"
#include "QuarrowKit/Render/GravityRoll.h"
#include "QuarrowKit/Telemetry/DataLanes.h"
#include "QuarrowKit/Telemetry/SensorData.h"

#include <algorithm>
#include <cmath>

namespace quarrow {

std::optional<HorizonTrack> HorizonTrack::make(const SensorData& sensors) {
    const auto roll = GravityRoll::of(sensors);
    if (!roll || roll->count() < 2) return std::nullopt;

    HorizonTrack track;
    std::vector<double> angles;
    std::vector<float> seconds;
    for (std::size_t row = 0; row < roll->count(); ++row) {
        const double time = roll->time(row);
        const auto reading = roll->at(row);
        // A row earlier than the last one kept is dropped: times 1, 2, 1.5, 3 leave 1, 2, 3. Equal
        // times stay.
        if (!reading || (!track.times.empty() && time < track.times.back())) continue;
        track.times.push_back(time);
        angles.push_back(reading->degrees);
        seconds.push_back(static_cast<float>(reading->y));
    }
    // Checked again because the loop may have dropped rows.
    if (track.times.size() <= 1) return std::nullopt;

    // A camera mounted upside down sees gravity along the other half of its second axis.
    if (const auto median = DataLanes::percentile(std::move(seconds), 0.5); median && *median < 0) {
        // The median decides for the whole track, so a few jolted rows cannot flip it.
        for (double& angle : angles) angle = -angle;
    }
    track.degrees = angles;
    for (std::size_t i = 1; i + 1 < angles.size(); ++i) {
        // Reads the raw angles, so that one smoothed value does not feed the next: 0, 4, 0 gives 2
        // in the middle. The first and last angles stay as they are.
        track.degrees[i] = (angles[i - 1] + 2 * angles[i] + angles[i + 1]) / 4;
    }
    return track;
}

std::optional<ClosedRange> HorizonTrack::range(ClosedRange in) const {
    if (times.empty()) return std::nullopt;
    const auto first = std::lower_bound(times.begin(), times.end(), in.lower);
    // The upper bound lies past samples at exactly the span's end, so both ends are included.
    const auto afterLast = std::upper_bound(times.begin(), times.end(), in.upper);
    auto begin = static_cast<std::size_t>(first - times.begin());
    auto end = static_cast<std::size_t>(afterLast - times.begin());
    if (begin >= end) {
        // No sample inside: the one nearest the span's start, the earliest of equally near ones.
        double nearest = first == times.end() ? times.back() : *first;
        if (first != times.begin() && in.lower - *(first - 1) <= nearest - in.lower) nearest = *(first - 1);
        // Several samples may share that time; this finds the first of them.
        begin = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), nearest) - times.begin());
        end = begin + 1;
    }
    std::vector<double> sorted(degrees.begin() + static_cast<std::ptrdiff_t>(begin),
                               degrees.begin() + static_cast<std::ptrdiff_t>(end));
    std::sort(sorted.begin(), sorted.end());
    const auto last = static_cast<double>(sorted.size() - 1);
    // Leaves out the outermost tilts so that a brief jolt does not widen the range: of 101 samples
    // it takes the sorted ones at indices 2 and 98. A single sample gives both ends.
    return ClosedRange{sorted[static_cast<std::size_t>(0.02 * last)], sorted[static_cast<std::size_t>(0.98 * last)]};
}

std::optional<double> HorizonTrack::tilt(double at) const {
    if (times.empty()) return std::nullopt;
    return Interp::at(times, degrees, at);
}

}  // namespace quarrow
