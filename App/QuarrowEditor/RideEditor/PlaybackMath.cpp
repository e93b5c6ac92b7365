/*
 * Computes playhead and clip positions as plain values: a candidate time is worked out first, then
 * held inside the ride by one shared clamp.
 */
#include "RideEditor/PlaybackMath.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app::playback {

namespace {

double within(double value, double duration) { return std::min(std::max(value, 0.0), std::max(duration, 0.0)); }

}  // namespace

double stepRate(double frameRate) { return frameRate > 1 && std::isfinite(frameRate) ? frameRate : 30; }

double stepped(double playhead, int frames, double frameRate, double duration) {
    const double fps = stepRate(frameRate);
    // Snaps to a whole frame before moving, so steps do not gather drift: at 30 fps, 1.01 s is
    // frame 30 and one step gives 31 / 30 s.
    return within((std::round(fps * playhead) + frames) / fps, duration);
}

double nudged(double playhead, double seconds, double duration) { return within(playhead + seconds, duration); }

bool playRewinds(double playhead, double duration) { return playhead >= duration - 0.1; }

double inFromPlayhead(double playhead, ClosedRange clip, double duration) {
    return within(std::min(playhead, clip.upper - 1), duration);
}

double outFromPlayhead(double playhead, ClosedRange clip, double duration) {
    return within(std::max(playhead, clip.lower + 1), duration);
}

}  // namespace quarrow::app::playback
