#pragma once

#include "QuarrowKit/Widgets/OverlayColor.h"

namespace quarrow {

/// Training zones of power and heart rate, with the colours the renderer tints their widgets in.
namespace Zones {

struct Zone {
    int number = 1;  // counting from 1
    OverlayColor color;
    bool operator==(const Zone&) const = default;
};

/// The power zone (1 … 7) of `watts` against the functional threshold power `ftp`.
Zone power(double watts, double ftp);
/// The heart-rate zone (1 … 5) of `bpm` against the maximum heart rate `max`.
Zone heartRate(double bpm, double max);

}  // namespace Zones
}  // namespace quarrow
