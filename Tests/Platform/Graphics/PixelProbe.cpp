/*
 * Reads single pixels out of a bitmap view and builds two measurements on that read: the box
 * around the ink and the alpha held by one column.
 */
#include "PixelProbe.h"

namespace quarrow::gfx::testing {

Pixel pixelAt(base::ConstPixelView pixels, int column, int row) {
    const std::uint8_t* pixel = pixels.row(row) + column * 4;
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

InkBox inkBox(base::ConstPixelView pixels, int threshold) {
    InkBox box;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            if (pixelAt(pixels, x, y).alpha <= threshold) continue;
            if (box.left < 0 || x < box.left) box.left = x;
            // Rows are scanned from the top, so the first inked row fixes the top and the last one
            // met stays as the bottom.
            if (box.top < 0) box.top = y;
            if (x > box.right) box.right = x;
            box.bottom = y;
        }
    }
    return box;
}

double columnCoverage(base::ConstPixelView pixels, int column) {
    double sum = 0;
    for (int y = 0; y < pixels.height; ++y) sum += pixelAt(pixels, column, y).alpha;
    return sum / 255;
}

}  // namespace quarrow::gfx::testing
