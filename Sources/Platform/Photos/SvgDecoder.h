#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Photos/ImageInput.h"
#include "Platform/Photos/Resampler.h"

#include <memory>
#include <optional>

namespace quarrow::photos::detail::SvgDecoder {

/// The document's own size in pixels at 96 per inch (its width and height, else its view box), rounded;
/// 0 × 0 when it names neither. Throws `ImageError` for a document librsvg cannot read.
base::PixelSize size(const ImageInput& input);

/// The document drawn by librsvg at its own size, or with its longest side at exactly `maxPixel` when that
/// is given (a drawing scales up without loss). Throws `ImageError`, also for a document without a size.
std::shared_ptr<base::Bitmap> decode(const ImageInput& input, std::optional<int> maxPixel);

}  // namespace quarrow::photos::detail::SvgDecoder
