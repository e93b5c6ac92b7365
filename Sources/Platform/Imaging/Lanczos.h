#pragma once

// Inside the imaging folder only.

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Imaging/Geometry.h"

namespace quarrow::imaging::detail {

struct Scratch;

/// Lanczos-3 resampling of `rect` of `source` (whose pixels beyond its edges repeat) onto the whole of
/// `destination`, separable, the kernel widened by 1/scale when reducing.
void lanczos(const base::ConstPixelView& source, const Rect& rect, const base::PixelView& destination,
             Scratch& scratch);

}  // namespace quarrow::imaging::detail
