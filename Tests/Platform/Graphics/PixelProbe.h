#pragma once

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
Pixel pixelAt(base::ConstPixelView pixels, int column, int row);

/// The smallest rectangle of rows and columns (counted from the top left) holding every pixel whose
/// alpha exceeds `threshold`; all -1 when there is none.
struct InkBox {
    int left = -1;
    int top = -1;
    int right = -1;   // inclusive
    int bottom = -1;  // inclusive
};
InkBox inkBox(base::ConstPixelView pixels, int threshold = 0);

/// Alpha summed over the pixels of one column, in units of a fully covered pixel.
double columnCoverage(base::ConstPixelView pixels, int column);

}  // namespace quarrow::gfx::testing
