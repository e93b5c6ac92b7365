#pragma once

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Color.h"

#include <optional>

namespace quarrow {

/// The drawing kit that every widget, the route map and the title painter share: the two panel colours and
/// the canvas they draw on. Every widget image is a fresh transparent canvas of exactly the widget's size
/// whose origin is its bottom-left corner, y growing upward; text and images stay upright on it.
namespace Paint {

/// The dark translucent fill of every widget.
inline constexpr gfx::Color panel{0.03, 0.04, 0.06, 0.7};
/// The 1-pixel outline of every widget.
inline constexpr gfx::Color hairline = gfx::Color::white(0.12);

/// A transparent canvas of `width` × `height` pixels (each rounded up to a whole number, at least 1),
/// origin at the bottom left. Nothing when a size is not finite or too large for a picture.
std::optional<gfx::Canvas> context(double width, double height);

/// The panel behind a rectangular widget: the whole canvas as a rounded rectangle of corner `radius` in
/// `panel`, outlined half a pixel inside its edge in `hairline`.
void panelBackground(gfx::Canvas& canvas, double radius);

/// The disc behind a round dial: the canvas's inscribed ellipse 1 pixel in from its edges in `panel`,
/// outlined at 1.5 pixels in `hairline`.
void discBackground(gfx::Canvas& canvas);

}  // namespace Paint
}  // namespace quarrow
