/*
 * Converts title rectangles from render pixels to overlay points and pointer travel the other way,
 * and tracks one press from press() through move() to release(). Each drag step starts again from
 * the rectangle and point kept at the press, so snapping does not add up from step to step.
 */
#include "Inspectors/TextLayoutMath.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app::textlayout {

// At k = 0.5 the 8 points are 16 render pixels.
double snapTolerance(double k) { return kSnapPoints / k; }

base::Rect boxFrame(const base::Rect& rect, double k) {
    const double width = k * rect.width + 2 * kBoxMargin;
    const double height = k * rect.height + 2 * kBoxMargin;
    return {k * rect.midX() - width / 2, k * rect.midY() - height / 2, width, height};
}

DragStep dragStep(const base::Rect& start, double dx, double dy, double k, const base::Rect& area) {
    base::Rect moved = start;
    moved.x += dx / k;
    moved.y += dy / k;
    auto snapped = TextPlacement::snap(moved, area, snapTolerance(k));
    // Taken from the snapped rectangle, so placement and rectangle agree.
    const TextPlacement placement = TextPlacement::at(snapped.rect, area);
    return {snapped.rect, std::move(snapped.guides), placement};
}

void BoxGesture::press(const base::Uuid& id, const base::Rect& rect, base::Point point) {
    pressed_ = Press{id, rect, point};
    dragging_ = false;
    dragRect_.reset();
    guides_.clear();
}

std::optional<BoxGesture::Move> BoxGesture::move(base::Point point, double k, const base::Rect& area) {
    if (!pressed_) return std::nullopt;
    const double dx = point.x - pressed_->point.x;
    const double dy = point.y - pressed_->point.y;
    // Tested only until the drag begins; afterwards the pointer may return near its start and
    // still move the title.
    if (!dragging_ && std::hypot(dx, dy) < kDragDistance) return std::nullopt;
    const bool began = !dragging_;
    dragging_ = true;
    Move result{began, dragStep(pressed_->rect, dx, dy, k, area)};
    dragRect_ = result.step.rect;
    guides_ = result.step.guides;
    return result;
}

std::optional<base::Uuid> BoxGesture::release() {
    std::optional<base::Uuid> click;
    if (pressed_ && !dragging_) click = pressed_->id;
    pressed_.reset();
    // dragging() dereferences pressed_ while this is true, so both are cleared together.
    dragging_ = false;
    dragRect_.reset();
    guides_.clear();
    return click;
}

std::optional<base::Uuid> BoxGesture::pressed() const { return pressed_ ? std::optional(pressed_->id) : std::nullopt; }

}  // namespace quarrow::app::textlayout
