#pragma once

#include "Platform/Foundation/Bitmap.h"

#include <memory>

namespace quarrow::photos::detail {

/// The stored picture turned and mirrored as EXIF orientation `orientation` (1 to 8) says, giving the one a
/// viewer shows; 5 to 8 swap width and height. `source` itself for 1 or a value outside 1 to 8.
std::shared_ptr<base::Bitmap> oriented(std::shared_ptr<base::Bitmap> source, int orientation);

}  // namespace quarrow::photos::detail
