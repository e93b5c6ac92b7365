#pragma once

#include "Platform/Graphics/Font.h"

#include <memory>
#include <string_view>

namespace quarrow::gfx {

namespace detail {
struct ShapedText;
}

/// One line of text set in a font: shaped once (with the font's OpenType features, letter spacing and
/// any fallback font for letters the font lacks), then measured and drawn as often as wanted, on any
/// canvas and from any thread. Copies share the shaped glyphs, so keeping the lines of fixed labels (tick
/// numbers, captions) for as long as a widget keeps its size costs nothing per frame.
class TextLine {
public:
    /// Sets `text` (UTF-8; invalid bytes show as U+FFFD) in `font`, which must not be null. A line break
    /// inside the text is set as a space: a line is one line. `letterSpacing` (pixels; a value that is
    /// not finite counts as 0) is added between characters, not after the last one, so spaced captions
    /// still end where they are aligned.
    TextLine(std::string_view text, std::shared_ptr<const Font> font, double letterSpacing = 0);

    /// The typographic width: the sum of the advances and the spacing, in pixels.
    double width() const;
    /// The line box above the baseline: the largest ascent of the fonts used, in pixels.
    double ascent() const;
    /// The line box below the baseline: the largest descent of the fonts used, in pixels (positive).
    double descent() const;
    const std::shared_ptr<const Font>& font() const;

private:
    friend class Canvas;
    std::shared_ptr<const detail::ShapedText> shaped_;
};

}  // namespace quarrow::gfx
