#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Render/ImageAdjustments.h"

#include <optional>
#include <span>

namespace quarrow {
struct SensorData;
}

/// Picture settings proposed from a clip's or a photo's own pictures.
namespace quarrow::AutoAdjust {

/// Measures brightness, contrast, clipping, haze, colour cast and saturation over `images` (each reduced to
/// 96 pixels across, drawn over black) and turns them into settings: exposure aiming the median luma at
/// 0.46 in steps of 0.05 stop, highlights, shadows, contrast, dehaze, temperature and tint from the
/// neutral mid-tones, and vibrance; everything else 0. Images without area are passed over; fewer than
/// 100 pixels in all give the identity.
ImageAdjustments adjustments(std::span<const base::ConstPixelView> images);

/// How far the camera was mounted off level, in degrees (the straighten angle that undoes it): the median
/// roll of the gravity rows within `range` (ride seconds; nothing: the whole recording), at most about 8000
/// rows however long the recording, negated for a camera mounted upside down. Nothing without a gravity
/// stream or with fewer than 10 usable rows.
std::optional<double> mountTilt(const SensorData& sensors, std::optional<ClosedRange> range = std::nullopt);

}  // namespace quarrow::AutoAdjust
