#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Imaging/Geometry.h"

namespace quarrow::imaging {

class Context;

enum class Resampling {
    /// Bilinear: for scales from about 0.75 up, where a sample never skips a source pixel.
    bilinear,
    /// Lanczos-3 (sinc(x)·sinc(x/3) over |x| < 3), widened by 1/scale when reducing so that every source
    /// pixel counts: for strong reductions.
    lanczos,
    /// The mean of the source pixels under each output pixel (OpenCV's area resampling): for thumbnails
    /// and measurements. The source rectangle is taken to whole pixels.
    area,
};

/// Scales the part `sourceRect` of `source` (fractional pixel coordinates) onto the whole of
/// `destination`: crop, scale and place in one pass. Beyond the pixels that `sourceRect` touches, the edge
/// pixels repeat, so a crop's border never pulls in black or the picture around it. Throws
/// std::invalid_argument for an empty rectangle or one outside the source.
void resample(const base::ConstPixelView& source, const Rect& sourceRect, const base::PixelView& destination,
              Resampling filter, Context& context);

/// What lies beyond a picture's edge when a warp samples there.
enum class Edges { replicate, transparent };

/// destination(p) = source(q) where `transform` maps q to p (source coordinates to destination
/// coordinates), sampled bilinearly: turns, zooms and moves. For reductions below about 0.75 use
/// `resample` with Lanczos instead. `source` and `destination` must not overlap.
void warp(const base::ConstPixelView& source, const base::PixelView& destination, const Affine& transform, Edges edges,
          Context& context);

}  // namespace quarrow::imaging
