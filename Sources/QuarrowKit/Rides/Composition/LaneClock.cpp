/*
 * Answers, for one composition time, which punch-in, flash and speed rush act on a lane. The
 * constructor takes what it needs from the ride; the queries only read the lists filled in
 * afterwards.
 */
#include "QuarrowKit/Rides/Composition/LaneClock.h"

#include "QuarrowKit/Project/Ride.h"

#include <algorithm>

namespace quarrow {

LaneClock::LaneClock(TimeMap map, const Ride* ride, std::optional<ClosedRange> clip) : map(std::move(map)) {
    if (!ride) return;
    series = ride->series();
    horizon = ride->extras().horizon;
    if (horizon && clip) tiltRange = horizon->range(*clip);
}

std::optional<LaneClock::PunchFrame> LaneClock::punch(double at) const {
    for (const Punch& entry : punches) {
        const double scale = entry.punch.zoom(at - entry.start);
        if (scale > 1.0001) return PunchFrame{entry.punch, scale};
    }
    return std::nullopt;
}

double LaneClock::flash(double at) const {
    double strongest = 0;
    for (const double start : flashes) {
        const double d = at - start;
        double level = 0;
        if (d > -0.04 && d < 0) {
            // Linear rise: 0.02 s before the flash the level is 0.5.
            level = 1 + d / 0.04;
        } else if (d >= 0 && d < 0.35) {
            // Squared, so it falls fast at first: 0.175 s after the flash the level is 0.25.
            const double left = 1 - d / 0.35;
            level = left * left;
        }
        strongest = std::max(strongest, level);
    }
    return strongest;
}

std::optional<RushFrame> LaneClock::rush(double at) const {
    const Rush* winner = nullptr;
    double winnerWeight = 0;
    double best = 0;
    for (const Rush& entry : rushes) {
        const double weight = SpeedRush::weight(at, entry.from, entry.to);
        if (!(weight > 0.001)) continue;
        const double product = weight * entry.rush.strength();
        // Weight 0.5 with strength 0.8 beats weight 1 with strength 0.3, yet the result carries
        // the weight 0.5, not the product.
        if (product > best) {
            winner = &entry;
            winnerWeight = weight;
            best = product;
        }
    }
    if (!winner) return std::nullopt;
    return RushFrame(winnerWeight, winner->rush);
}

}  // namespace quarrow
