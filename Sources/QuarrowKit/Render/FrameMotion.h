#pragma once

#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Render/SpeedRush.h"

#include <optional>

namespace quarrow {

/// How the camera moved at one output frame, as the adjustment chain needs it: the compositor's lane
/// pipeline fills it per frame from the ride's horizon track, GPS speed and the clip's speed rushes.
struct FrameMotion {
    std::optional<double> tilt = {};            // degrees, from the horizon track; nothing without one
    std::optional<ClosedRange> tiltRange = {};  // the lowest and highest tilt within the clip, when known
    std::optional<double> speed = {};           // GPS speed, metres per second; nothing without GPS
    std::optional<RushFrame> rush = {};         // the speed rush at this frame with its weight

    /// No tilt, no range, no speed, no rush.
    static FrameMotion none() { return {}; }

    friend bool operator==(const FrameMotion&, const FrameMotion&) = default;
};

}  // namespace quarrow
