/*
 * Makes the blank canvas a widget picture starts from and paints the two backgrounds, each a
 * `panel` fill with a `hairline` stroke over it.
 */
#include "QuarrowKit/Widgets/Paint.h"

namespace quarrow::Paint {

std::optional<gfx::Canvas> context(double width, double height) {
    return gfx::Canvas::make(width, height, gfx::Origin::bottomLeft);
}

void panelBackground(gfx::Canvas& canvas, double radius) {
    const base::Rect whole{0, 0, static_cast<double>(canvas.width()), static_cast<double>(canvas.height())};
    canvas.fill(gfx::Path().roundedRect(whole, radius), panel);
    // The stroke straddles its path, so half a pixel of inset keeps its full width on the canvas.
    canvas.stroke(gfx::Path().roundedRect(whole.insetBy(0.5, 0.5), radius), hairline, {.width = 1});
}

void discBackground(gfx::Canvas& canvas) {
    const base::Rect whole{0, 0, static_cast<double>(canvas.width()), static_cast<double>(canvas.height())};
    canvas.fill(gfx::Path().ellipse(whole.insetBy(1, 1)), panel);
    canvas.stroke(gfx::Path().ellipse(whole.insetBy(1.5, 1.5)), hairline, {.width = 1});
}

}  // namespace quarrow::Paint
