#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Photos/ImageInput.h"
#include "Platform/Photos/Resampler.h"

#include <memory>
#include <optional>

namespace quarrow::photos::detail::JpegDecoder {

/// The stored size, from the frame header. Throws `ImageError` for a file whose headers cannot be read.
base::PixelSize size(const ImageInput& input);

/// The stored picture (orientation not applied) at `fitted(size, maxPixel)`: decoded with the DCT scaling of
/// libjpeg-turbo straight to the smallest eighth-step size that covers it, then resampled. A file cut off
/// inside its pixels gives the rows before the cut, the rest transparent, and sets `cut` when given (a file that
/// lacks only its end marker is whole). Throws `ImageError`.
std::shared_ptr<base::Bitmap> decode(const ImageInput& input, std::optional<int> maxPixel, bool* cut = nullptr);

}  // namespace quarrow::photos::detail::JpegDecoder
