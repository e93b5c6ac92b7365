#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Render/AdjustRef.h"
#include "QuarrowKit/Render/FramingRef.h"

#include <memory>
#include <optional>

namespace quarrow {

/// Where one picture lane of a built composition lies, with its live boxes, so that the application
/// draws and drags the crop overlay over the right picture. Made by the composition builders.
struct LaneGeometry {
    base::Rect rect;        // in the output frame, output pixels, origin top left
    base::Size sourceSize;  // the ride's displayed size or the photo's pixel size
    std::shared_ptr<FramingRef> framing;
    std::shared_ptr<AdjustRef> adjust;
    std::optional<ClosedRange> timeRange;  // composition seconds on screen; nothing when shown throughout
};

}  // namespace quarrow
