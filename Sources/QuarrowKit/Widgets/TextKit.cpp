#include "QuarrowKit/Widgets/TextKit.h"

#include "Platform/Graphics/FontCache.h"

#include <cmath>
#include <utility>

namespace quarrow::TextKit {

std::shared_ptr<const gfx::Font> font(double size, bool bold) {
    static gfx::FontCache cache;
    // Made at the quarter's own size rather than at the first size asked for, so that a picture never
    // depends on which size some other drawing happened to ask for first.
    const double quarter = std::isfinite(size) ? std::trunc(size * 4) / 4 : size;
    return cache.font(
        {.size = quarter, .weight = bold ? gfx::FontWeight::bold : gfx::FontWeight::regular, .features = {"tnum"}});
}

gfx::TextLine line(std::string_view text, std::shared_ptr<const gfx::Font> font, double kern) {
    return gfx::TextLine(text, std::move(font), kern);
}

}  // namespace quarrow::TextKit
