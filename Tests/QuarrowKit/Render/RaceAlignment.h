#pragma once

#include "QuarrowKit/Align/RideAlignment.h"

namespace quarrow::testing {

/// Ride A's seconds 100 … 160 compared with ride B from its second 40, whose footage lasts to its second 90:
/// a race of 50 s. Without positions along the route.
inline RideAlignment raceAlignment() {
    RideAlignment alignment;
    alignment.aStart = 100;
    alignment.aEnd = 160;
    alignment.bStart = 40;
    alignment.bAvailableEnd = 90;
    return alignment;
}

}  // namespace quarrow::testing
