#pragma once

#include "QuarrowKit/Align/TimeMap.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Render/HorizonTrack.h"
#include "QuarrowKit/Render/PunchIn.h"
#include "QuarrowKit/Render/SpeedRush.h"
#include "QuarrowKit/Rides/Composition/SlowMotionFrames.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"

#include <memory>
#include <optional>
#include <vector>

namespace quarrow {

class Ride;

/// The time-based inputs of one picture lane: the map from composition time to the lane's ride time, what
/// the ride tells about its motion, and the clip's effects placed on the composition's time line. Made by
/// the composition builders, read by the compositor for every frame; an immutable value once built.
struct LaneClock {
    struct Punch {
        double start = 0;  // composition seconds
        PunchIn punch;
    };
    struct Rush {
        double from = 0;  // composition seconds
        double to = 0;
        SpeedRush rush;
    };
    /// A punch-in at one instant with its zoom there.
    struct PunchFrame {
        PunchIn punch;
        double scale = 1;
    };

    TimeMap map;                                    // composition → ride time
    std::shared_ptr<const TelemetrySeries> series;  // for the speed that drives speed blur
    std::shared_ptr<const HorizonTrack> horizon;
    std::optional<ClosedRange> tiltRange;  // the horizon angles to expect within the clip
    std::vector<Punch> punches;
    std::vector<Rush> rushes;
    std::vector<double> flashes;  // composition times at which flashed freezes begin
    std::optional<SlowMotionFrames> slowMotion;

    /// The clock of `map`, with the series and horizon of `ride` when given, and the tilt range within the
    /// source range `clip` when both a horizon and a clip are given. The effect lists start empty.
    LaneClock(TimeMap map, const Ride* ride, std::optional<ClosedRange> clip);

    /// The first punch-in active at composition time `at` that zooms there (above 1.0001), with its zoom.
    std::optional<PunchFrame> punch(double at) const;
    /// The flash strength 0 … 1 at `at`: a 40 ms rise to each flash time and a 0.35 s decay after it, the
    /// strongest flash counting.
    double flash(double at) const;
    /// The speed rush at `at` with its weight: of the rushes under way, the one whose weight times strength
    /// is greatest (the first of equals); nothing when none weighs more than 0.001.
    std::optional<RushFrame> rush(double at) const;
};

}  // namespace quarrow
