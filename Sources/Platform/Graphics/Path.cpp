/*
 * Records drawing steps in call order without computing any geometry. The builders go through
 * `add`, which appends one element and updates the finite flag. `lines` gets there by way of
 * `moveTo` and `lineTo`.
 */
#include "Platform/Graphics/Path.h"

#include <algorithm>
#include <cmath>

namespace quarrow::gfx {

// An element holds at most six values; the slots a kind does not use stay zero.
Path& Path::add(Kind kind, std::initializer_list<double> values) {
    Element element{kind, {}};
    std::copy(values.begin(), values.end(), element.values);
    // Once false, the flag stays false whatever follows; `close` passes no values and so leaves it
    // unchanged.
    finite_ = finite_ && std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
    elements_.push_back(element);
    return *this;
}

Path& Path::moveTo(base::Point point) { return add(Kind::moveTo, {point.x, point.y}); }

Path& Path::lineTo(base::Point point) { return add(Kind::lineTo, {point.x, point.y}); }

Path& Path::arc(base::Point center, double radius, double startAngle, double endAngle, ArcDirection direction) {
    return add(Kind::arc,
               {center.x, center.y, radius, startAngle, endAngle, direction == ArcDirection::clockwise ? 1.0 : 0.0});
}

Path& Path::close() { return add(Kind::close, {}); }

Path& Path::lines(std::span<const base::Point> points) {
    elements_.reserve(elements_.size() + points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The first point starts its own subpath, so the polyline is not joined to earlier steps.
        if (i == 0) {
            moveTo(points[i]);
        } else {
            lineTo(points[i]);
        }
    }
    return *this;
}

Path& Path::rect(base::Rect rect) { return add(Kind::rect, {rect.x, rect.y, rect.width, rect.height}); }

Path& Path::roundedRect(base::Rect rect, double radius) {
    return add(Kind::roundedRect, {rect.x, rect.y, rect.width, rect.height, radius});
}

Path& Path::ellipse(base::Rect rect) { return add(Kind::ellipse, {rect.x, rect.y, rect.width, rect.height}); }

}  // namespace quarrow::gfx
