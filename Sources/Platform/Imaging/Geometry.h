#pragma once

#include "Platform/Foundation/Geometry.h"

namespace quarrow::imaging {

// Points and rectangles are the foundation's: pixels, origin at the top-left corner of the picture, y
// downwards. Pixel (i, j) covers i … i + 1 and j … j + 1, so its centre is (i + 0.5, j + 0.5).
using base::Point;
using base::Rect;

/// A rectangle of whole pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

/// An affine map of picture coordinates: (x, y) ↦ (a·x + b·y + tx, c·x + d·y + ty).
struct Affine {
    double a = 1, b = 0, tx = 0;
    double c = 0, d = 1, ty = 0;

    static Affine translation(double dx, double dy) { return {1, 0, dx, 0, 1, dy}; }
    /// Scales by `factor` about `center`: each point p goes to center + factor·(p − center).
    static Affine scale(Point center, double factor);
    /// Turns by `degrees` about `center`, clockwise as the picture is seen for a positive angle (y points
    /// down), and scales by `factor` about the same point.
    static Affine rotation(Point center, double degrees, double factor = 1);
    /// Maps `from` onto `to` (each side scaled on its own).
    static Affine mapping(const Rect& from, const Rect& to);

    Point apply(Point p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    /// This map followed by `next`.
    Affine then(const Affine& next) const;
    /// The inverse map; throws std::invalid_argument when the map is not invertible.
    Affine inverted() const;
    friend bool operator==(const Affine&, const Affine&) = default;
};

}  // namespace quarrow::imaging
