#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "QuarrowKit/Render/ImageAdjustments.h"

#include <span>

/// Picture settings proposed from a clip's or a photo's own pictures.
namespace quarrow::AutoAdjust {

/// Measures brightness, contrast, clipping, haze, colour cast and saturation over `images` (each reduced to
/// 96 pixels across, drawn over black) and turns them into settings: exposure aiming the median luma at
/// 0.46 in steps of 0.05 stop, highlights, shadows, contrast, dehaze, temperature and tint from the
/// neutral mid-tones, and vibrance; everything else 0. Images without area are passed over; fewer than
/// 100 pixels in all give the identity.
ImageAdjustments adjustments(std::span<const base::ConstPixelView> images);

}  // namespace quarrow::AutoAdjust
