#pragma once

#include <algorithm>
#include <cmath>

namespace quarrow::base {

/// Points, sizes and rectangles of a picture, in pixels with the origin at the top-left corner and y growing
/// downward, as the layout, the renderer, the text layer and the compositor hand them on. Fractional, unlike
/// `PixelSize`.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

/// The size of a picture held in memory (a decoded frame or photo, an encoder's input), in whole pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double midX() const { return x + width / 2; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double midY() const { return y + height / 2; }
    double maxY() const { return y + height; }
    Point origin() const { return {x, y}; }
    Point center() const { return {midX(), midY()}; }
    Size size() const { return {width, height}; }

    /// No area: a side that is 0, negative or not a number.
    bool isEmpty() const { return !(width > 0 && height > 0); }

    /// The part inside both; a rectangle without area where they do not overlap.
    Rect intersection(const Rect& other) const {
        const double left = std::max(minX(), other.minX());
        const double top = std::max(minY(), other.minY());
        const double right = std::min(maxX(), other.maxX());
        const double bottom = std::min(maxY(), other.maxY());
        return {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
    }

    /// Smaller by `dx` on the left and right and by `dy` at the top and bottom; a rectangle without area
    /// when nothing is left.
    Rect insetBy(double dx, double dy) const {
        return {x + dx, y + dy, std::max(0.0, width - 2 * dx), std::max(0.0, height - 2 * dy)};
    }

    Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }

    /// The smallest rectangle of whole pixels that holds this one: the origin rounded down, the far edges
    /// rounded up.
    Rect integral() const {
        const double left = std::floor(x);
        const double top = std::floor(y);
        return {left, top, std::ceil(maxX()) - left, std::ceil(maxY()) - top};
    }

    bool operator==(const Rect&) const = default;
};

}  // namespace quarrow::base
