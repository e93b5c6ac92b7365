#pragma once

#include <algorithm>
#include <cmath>

/// The easing curves that transitions, punch-ins, rushes and speed ramps share.
namespace quarrow::Easing {

/// x limited to 0 … 1, NaN as 0.
inline double clamp01(double x) { return std::isnan(x) ? 0 : std::clamp(x, 0.0, 1.0); }

/// x²·(3 − 2x): starts and ends with no speed.
inline double smoothstep(double x) { return x * x * (3 - 2 * x); }

/// x³·(x·(6x − 15) + 10): starts and ends with no speed and no acceleration.
inline double quintic(double x) { return x * x * x * (x * (6 * x - 15) + 10); }

}  // namespace quarrow::Easing
