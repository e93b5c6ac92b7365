#pragma once

// Reading drawn pictures in tests: single pixels, the box their ink covers, the coverage of a column.
// Header-only, so that every test program that draws can use it.

#include "Platform/Foundation/Bitmap.h"

#include <ostream>

namespace quarrow::gfx::testing {

/// One pixel as stored: premultiplied, blue first.
struct Pixel {
    int blue = 0;
    int green = 0;
    int red = 0;
    int alpha = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Pixel& pixel) {
        return out << "(b " << pixel.blue << ", g " << pixel.green << ", r " << pixel.red << ", a " << pixel.alpha
                   << ")";
    }
};

/// The pixel in `column` of `row`, rows counted from the top of the picture.
inline Pixel pixelAt(base::ConstPixelView pixels, int column, int row) {
    const std::uint8_t* pixel = pixels.row(row) + column * 4;
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

/// The smallest rectangle of rows and columns (counted from the top left) holding every pixel whose
/// alpha exceeds `threshold`; all -1 when there is none.
struct InkBox {
    int left = -1;
    int top = -1;
    int right = -1;   // inclusive
    int bottom = -1;  // inclusive
};
inline InkBox inkBox(base::ConstPixelView pixels, int threshold = 0) {
    InkBox box;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            if (pixelAt(pixels, x, y).alpha <= threshold) continue;
            if (box.left < 0 || x < box.left) box.left = x;
            if (box.top < 0) box.top = y;
            if (x > box.right) box.right = x;
            box.bottom = y;
        }
    }
    return box;
}

/// Alpha summed over the pixels of one column, in units of a fully covered pixel.
inline double columnCoverage(base::ConstPixelView pixels, int column) {
    double sum = 0;
    for (int y = 0; y < pixels.height; ++y) sum += pixelAt(pixels, column, y).alpha;
    return sum / 255;
}

}  // namespace quarrow::gfx::testing
