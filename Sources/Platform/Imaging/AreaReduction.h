#pragma once

#include "Platform/Foundation/Bitmap.h"

namespace quarrow::imaging {

class FloatPlane;

/// For tests: `source` reduced to `small`'s size by averaging areas, as the blurs reduce pictures before
/// blurring them (by a power of two both ways), through our own loops (`fast`) or OpenCV's.
void reduceByAreaForTesting(const base::ConstPixelView& source, const base::PixelView& small, bool fast);
void reduceByAreaForTesting(const FloatPlane& source, FloatPlane& small, bool fast);

}  // namespace quarrow::imaging
