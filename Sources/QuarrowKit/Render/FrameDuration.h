#pragma once

#include "Platform/Media/MediaTime.h"

#include <optional>

namespace quarrow {

/// The length of one output frame for a source playing at `sourceRate` frames per second, optionally capped
/// at `maxFPS`: the NTSC rates (23.976, 29.97, 59.94, 119.88, each within 0.02) give their exact 1001-based
/// durations, any other rate 1/round(rate) s. A rate that is not above 0 counts as 30; a cap lowers a faster
/// rate by a whole divisor (120 under 60 plays at 60, 100 under 30 at 25).
///
/// Every input gives a usable duration: a rate below half a frame a second (a damaged file's) gives 1 s
/// rather than a division by zero, and a cap that is not a positive number is no cap.
media::MediaTime frameDuration(double sourceRate, std::optional<double> maxFPS);

}  // namespace quarrow
