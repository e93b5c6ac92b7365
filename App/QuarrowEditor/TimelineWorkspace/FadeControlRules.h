#pragma once

#include "QuarrowKit/Core/ClosedRange.h"

namespace quarrow::app::fades {

/// The fade from black at the montage's start or to black at its end, as its switch and slider edit it:
/// 0 s is no fade. Pixel-free; GUI thread only.

/// The slider's lengths, in steps of a tenth.
inline constexpr ClosedRange kLengthRange{0.2, 4.0};
inline constexpr int kTicksPerSecond = 10;

inline bool isOn(double seconds) { return seconds > 0; }
/// The length after the switch: the standard length when switched on, 0 when off.
inline double switched(bool on, double standard) { return on ? standard : 0; }
/// The slider's position (tenths of a second) of a length, and the length of a position; both within the
/// slider's range.
int sliderTicks(double seconds);
double secondsOfTicks(int ticks);

}  // namespace quarrow::app::fades
