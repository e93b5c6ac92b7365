#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Photos/ImageFile.h"
#include "Platform/Photos/ImageInput.h"

#include <memory>
#include <optional>

namespace quarrow::photos::detail::HeifDecoder {

/// The primary picture's size as shown (its rotation and mirroring applied) and its EXIF and XMP metadata,
/// with orientation 1 since the transforms are in the size already. Throws `ImageError`.
ImageProperties properties(const ImageInput& input);

/// The primary picture as shown, decoded whole by libheif (which applies its transforms) and resampled to
/// `fitted(size, maxPixel)`, premultiplied. Throws `ImageError`.
std::shared_ptr<base::Bitmap> decode(const ImageInput& input, std::optional<int> maxPixel);

}  // namespace quarrow::photos::detail::HeifDecoder
