#pragma once

#include "QuarrowKit/Core/ClosedRange.h"

namespace quarrow::app {

/// The playhead arithmetic of the ride editor, in seconds of the ride.
namespace playback {

/// The frame rate that steps count in: the ride's when above 1, else 30.
double stepRate(double frameRate);
/// `frames` frames from the frame nearest `playhead` (halves away from zero), within 0 … duration.
double stepped(double playhead, int frames, double frameRate, double duration);
/// `seconds` from `playhead`, within 0 … duration.
double nudged(double playhead, double seconds, double duration);
/// Whether starting to play from `playhead` first goes back to the start: within 0.1 s of the end.
bool playRewinds(double playhead, double duration);

/// Set In: the playhead, at least 1 s before Out; Set Out: the playhead, at least 1 s after In. Both stay
/// within 0 … duration, so a ride's first or last second never gives an In below 0 or an Out past the end.
double inFromPlayhead(double playhead, ClosedRange clip, double duration);
double outFromPlayhead(double playhead, ClosedRange clip, double duration);

}  // namespace playback
}  // namespace quarrow::app
