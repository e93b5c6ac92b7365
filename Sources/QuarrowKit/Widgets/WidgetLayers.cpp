#include "QuarrowKit/Widgets/WidgetLayers.h"

#include <cstring>
#include <new>

namespace quarrow::detail {

void composite(gfx::Canvas& canvas, const base::Bitmap& layer) {
    canvas.drawImage(layer.view(), {0, 0, static_cast<double>(layer.width()), static_cast<double>(layer.height())});
}

std::optional<WidgetFrame> WidgetFrame::from(const base::Bitmap& background) {
    std::shared_ptr<base::Bitmap> picture;
    try {
        picture = base::Bitmap::make(background.width(), background.height());
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // Same width, so the same row length: one copy of every row at once.
    std::memcpy(picture->mutableData(), background.data(), background.byteCount());
    auto canvas = gfx::Canvas::over(picture->view(), gfx::Origin::bottomLeft);
    if (!canvas) return std::nullopt;
    return WidgetFrame(std::move(picture), std::move(*canvas));
}

std::shared_ptr<const base::Bitmap> WidgetFrame::image() && {
    canvas_.reset();  // drawing is finished when the canvas goes
    return std::move(picture_);
}

}  // namespace quarrow::detail
