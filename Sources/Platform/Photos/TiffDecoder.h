#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Photos/ImageInput.h"
#include "Platform/Photos/Resampler.h"

#include <memory>
#include <optional>

namespace quarrow::photos::detail::TiffDecoder {

/// The stored size of the first picture (directory) in the file. Throws `ImageError` for a file whose header
/// or first directory cannot be read, or that claims more pixels than a photo may have.
base::PixelSize size(const ImageInput& input);

/// The first picture as stored (orientation not applied) at `fitted(size, maxPixel)`, premultiplied: read
/// through libtiff's RGBA interface, which brings every layout it knows (greyscale, palette, CMYK, 16-bit
/// samples, alpha, strips or tiles, planes together or apart) to 8-bit RGBA, then resampled. Throws
/// `ImageError` for a layout libtiff cannot convert and for pixel data that is cut off or damaged.
std::shared_ptr<base::Bitmap> decode(const ImageInput& input, std::optional<int> maxPixel);

}  // namespace quarrow::photos::detail::TiffDecoder
