#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"

#include <memory>
#include <optional>

namespace quarrow::photos::detail {

/// `size` with its longest side brought down to `maxPixel` when it is longer, the other side in proportion
/// (rounded, at least 1); unchanged without `maxPixel`. `maxPixel` below 1 counts as 1.
base::PixelSize fitted(base::PixelSize size, std::optional<int> maxPixel);

/// `source` scaled to `width` × `height`, in premultiplied space so that transparent edges stay clean. A
/// whole-number reduction by averaging comes first where the scale is 2 or more, then a Lanczos (a = 3)
/// filter, the two together keeping detail without the aliasing of a plain average. Throws
/// `std::invalid_argument` for a size that `base::Bitmap` refuses.
std::shared_ptr<base::Bitmap> resampled(const base::Bitmap& source, int width, int height);

/// `source` itself when it already has the size, else `resampled`.
std::shared_ptr<base::Bitmap> resizedTo(std::shared_ptr<base::Bitmap> source, base::PixelSize size);

}  // namespace quarrow::photos::detail
