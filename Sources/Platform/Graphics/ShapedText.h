#pragma once

// Internal to Platform/Graphics: the glyphs of a `TextLine`, as the canvas draws them.

#include "Platform/Foundation/Geometry.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/PangoSupport.h"

#include <cairo.h>

#include <memory>
#include <vector>

namespace quarrow::gfx::detail {

/// Consecutive glyphs in one font, positioned from the start of the line's baseline, y downward.
struct GlyphRun {
    ScaledFontPtr font;
    std::vector<cairo_glyph_t> glyphs;
};

struct ShapedText {
    std::shared_ptr<const Font> font;
    std::vector<GlyphRun> runs;
    double width = 0;
    double ascent = 0;
    double descent = 0;
    /// Where ink falls, from the start of the baseline, y downward.
    base::Rect ink;
};

}  // namespace quarrow::gfx::detail
