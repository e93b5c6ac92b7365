#pragma once

// Reading widget pictures in their own coordinates: origin at the bottom-left corner, y upward.

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "Support/PixelProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quarrow::testing {

using gfx::testing::Pixel;

/// The pixel under the point (x, y) of a widget picture, y counted up from its bottom edge.
inline Pixel widgetPixel(const base::Bitmap& image, double x, double y) {
    const int column = std::clamp(static_cast<int>(std::floor(x)), 0, image.width() - 1);
    const int row = std::clamp(image.height() - 1 - static_cast<int>(std::floor(y)), 0, image.height() - 1);
    return gfx::testing::pixelAt(image.view(), column, row);
}

/// The point `radius` from `centre` at `angle` (radians from the x axis, counter-clockwise).
inline base::Point polar(base::Point centre, double radius, double angle) {
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

inline Pixel widgetPixel(const base::Bitmap& image, base::Point at) { return widgetPixel(image, at.x, at.y); }

inline int brightness(const Pixel& p) { return std::min({p.red, p.green, p.blue}); }
/// The overlay's orange accent, strongly.
inline bool isAccent(const Pixel& p) { return p.red > 180 && p.green > 70 && p.green < 150 && p.blue < 70; }
/// The redline's red.
inline bool isRed(const Pixel& p) { return p.red > 100 && p.green < 70 && p.blue < 70; }
/// A grey: no colour of its own.
inline bool isGrey(const Pixel& p) {
    return std::abs(p.red - p.green) < 16 && std::abs(p.green - p.blue) < 16 && std::abs(p.red - p.blue) < 16;
}

/// The box (in widget coordinates, y up) of the pixels within `area` whose every colour channel exceeds
/// `threshold`: where white text lies on a dark panel. An empty box when there are none.
inline base::Rect brightBox(const base::Bitmap& image, base::Rect area, int threshold = 200) {
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    for (int row = 0; row < image.height(); ++row) {
        const double y = image.height() - 1 - row + 0.5;
        if (y < area.minY() || y > area.maxY()) continue;
        for (int column = 0; column < image.width(); ++column) {
            const double x = column + 0.5;
            if (x < area.minX() || x > area.maxX()) continue;
            if (brightness(gfx::testing::pixelAt(image.view(), column, row)) <= threshold) continue;
            left = std::min(left, x - 0.5);
            right = std::max(right, x + 0.5);
            bottom = std::min(bottom, y - 0.5);
            top = std::max(top, y + 0.5);
        }
    }
    if (right < left) return {};
    return {left, bottom, right - left, top - bottom};
}

inline bool samePixels(const base::Bitmap& a, const base::Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int row = 0; row < a.height(); ++row) {
        if (!std::equal(a.row(row), a.row(row) + 4 * a.width(), b.row(row))) return false;
    }
    return true;
}

}  // namespace quarrow::testing
