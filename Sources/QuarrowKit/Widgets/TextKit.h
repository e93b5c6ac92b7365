#pragma once

#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/TextLine.h"

#include <memory>
#include <string_view>

namespace quarrow {

/// The fonts and text lines of widgets and titles: Inter (DejaVu Sans standing in when it is missing) with
/// tabular figures, so that changing numbers keep their place, and the placements that widgets use to put
/// a line by its cap height. Safe to call from any thread: the compositor's threads draw with it while the
/// GUI thread lays out titles.
namespace TextKit {

/// The widget font of `size` pixels, bold or regular. Sizes are taken in quarter pixels, truncated toward
/// zero: every size within one quarter gets the font of that quarter, made once and then handed out again
/// from a process-wide cache under a lock, so that later requests cost a map lookup.
std::shared_ptr<const gfx::Font> font(double size, bool bold);

/// `text` set in `font`, with `kern` pixels between characters (none when 0).
gfx::TextLine line(std::string_view text, std::shared_ptr<const gfx::Font> font, double kern = 0);

/// The baseline that centres the line's capitals on `y`.
inline double capsCentredOn(const gfx::TextLine& line, double y) { return y - line.font()->capHeight() / 2; }
/// The baseline that hangs the line's capitals from `y`.
inline double capsHangingFrom(const gfx::TextLine& line, double y) { return y - line.font()->capHeight(); }
/// The start that centres the line on `x`.
inline double centredOn(const gfx::TextLine& line, double x) { return x - line.width() / 2; }

}  // namespace TextKit
}  // namespace quarrow
