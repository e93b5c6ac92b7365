/*
 * Converts between a fade's length in seconds and its whole-number slider position, clamping in
 * both directions.
 */
#include "TimelineWorkspace/FadeControlRules.h"

#include "Platform/Foundation/CheckedCast.h"

#include <algorithm>

namespace quarrow::app::fades {

namespace {

int ticksOf(double seconds) { return base::clampedRound<int>(seconds * kTicksPerSecond); }

}  // namespace

int sliderTicks(double seconds) {
    // The limits come to ticks 2 and 40, so a length of 0 sits at 2.
    return std::clamp(ticksOf(seconds), ticksOf(kLengthRange.lower), ticksOf(kLengthRange.upper));
}

double secondsOfTicks(int ticks) {
    return static_cast<double>(std::clamp(ticks, ticksOf(kLengthRange.lower), ticksOf(kLengthRange.upper))) /
           kTicksPerSecond;
}

}  // namespace quarrow::app::fades
