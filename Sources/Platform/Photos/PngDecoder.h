#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Photos/ImageInput.h"
#include "Platform/Photos/Resampler.h"

#include <memory>
#include <optional>

namespace quarrow::photos::detail::PngDecoder {

/// The stored size, from the header chunk. Throws `ImageError` for a file whose header cannot be read.
base::PixelSize size(const ImageInput& input);

/// The stored picture (orientation not applied) at `fitted(size, maxPixel)`, premultiplied, 16-bit samples
/// cut to 8: decoded whole, then resampled. A non-interlaced file cut off inside its pixels gives the rows
/// before the cut, the rest transparent, and sets `cut` when given. Throws `ImageError`.
std::shared_ptr<base::Bitmap> decode(const ImageInput& input, std::optional<int> maxPixel, bool* cut = nullptr);

}  // namespace quarrow::photos::detail::PngDecoder
