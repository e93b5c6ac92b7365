#pragma once

namespace quarrow::base {

/// A point in a drawing or picture space, in pixels or points as the user of the value says.
struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

/// A size in a drawing or picture space; fractional, unlike the whole-pixel sizes of decoded frames.
struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

/// A rectangle with its origin at its top-left corner, y growing downwards, as pictures are laid out
/// between the builders, the overlay and the compositor.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace quarrow::base
