#pragma once

namespace quarrow::gfx {

/// A position in a canvas's coordinates (pixels unless a transform says otherwise).
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

/// An axis-aligned rectangle: its corner with the smallest coordinates and its extent. Whether that
/// corner is the top-left or the bottom-left one on screen depends on the canvas's origin.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }

    /// The rectangle moved inward by `amount` on every side (outward when negative).
    Rect inset(double amount) const { return {x + amount, y + amount, width - 2 * amount, height - 2 * amount}; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace quarrow::gfx
