#pragma once

#include "Platform/Media/VideoFrame.h"
#include "QuarrowKit/Core/ClosedRange.h"

#include <memory>
#include <stop_token>
#include <vector>

namespace quarrow {
class Ride;
}

namespace quarrow::AutoAdjust {

/// Up to `count` (at least 1) small upright pictures of a ride, at most 320 pixels on a side, taken at the
/// middles of equal slices of `range` (ride seconds, limited to the ride), in time order, for `adjustments`.
/// Any picture within a second of its instant will do. An instant whose picture cannot be made is left out,
/// so the list may be short or empty; never throws but for `base::CancellationError` when stopped.
std::vector<std::shared_ptr<const media::VideoFrame>> frames(const Ride& ride, ClosedRange range, int count,
                                                             std::stop_token stop = {});

}  // namespace quarrow::AutoAdjust
