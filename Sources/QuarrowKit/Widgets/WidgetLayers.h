#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Graphics/Canvas.h"
#include "QuarrowKit/Widgets/Paint.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace quarrow::detail {

/// The parts of a widget that do not change from frame to frame are drawn once into layers of the
/// widget's size; a frame starts as a copy of the bottom layer and composites the others over what it
/// draws itself. Drawing a layer and then compositing it is the same as drawing its shapes in place,
/// since laying pictures over each other is associative.

/// A layer drawn by `draw(gfx::Canvas&)` on a fresh transparent canvas (`Paint::context`); null when no
/// canvas can be made.
template <class Draw>
std::shared_ptr<const base::Bitmap> drawLayer(double width, double height, const Draw& draw) {
    auto canvas = Paint::context(width, height);
    if (!canvas) return nullptr;
    draw(*canvas);
    return std::move(*canvas).image();
}

/// Lays `layer` over the whole of `canvas`, which has its size.
void composite(gfx::Canvas& canvas, const base::Bitmap& layer);

/// The bytes a layer takes, 0 for none.
inline std::size_t cost(const std::shared_ptr<const base::Bitmap>& layer) { return layer ? layer->byteCount() : 0; }

/// One frame of a widget: a canvas (origin at the bottom left) over a copy of its background layer.
class WidgetFrame {
public:
    /// Nothing when no picture of the background's size can be made.
    static std::optional<WidgetFrame> from(const base::Bitmap& background);

    gfx::Canvas& canvas() { return *canvas_; }
    /// Ends drawing and hands out the picture.
    std::shared_ptr<const base::Bitmap> image() &&;

private:
    WidgetFrame(std::shared_ptr<base::Bitmap> picture, gfx::Canvas canvas)
        : picture_(std::move(picture)), canvas_(std::move(canvas)) {}

    std::shared_ptr<base::Bitmap> picture_;
    std::optional<gfx::Canvas> canvas_;
};

/// A frame drawn by `draw(gfx::Canvas&)` over a copy of `background`; null when no picture can be made.
template <class Draw>
std::shared_ptr<const base::Bitmap> drawOver(const base::Bitmap& background, const Draw& draw) {
    auto frame = WidgetFrame::from(background);
    if (!frame) return nullptr;
    draw(frame->canvas());
    return std::move(*frame).image();
}

}  // namespace quarrow::detail
