/*
 * Builds the turned picture by walking the result row by row and looking up, for each place, the
 * source pixel that lands there, so every result pixel is written once.
 */
#include "Platform/Photos/Orientation.h"

#include <cstdint>
#include <cstring>

namespace quarrow::photos::detail {

std::shared_ptr<base::Bitmap> oriented(std::shared_ptr<base::Bitmap> source, int orientation) {
    if (orientation < 2 || orientation > 8) return source;
    const int w = source->width();
    const int h = source->height();
    // For these, result x runs over source rows and y over source columns, which keeps the swapped
    // lookups below in range.
    const bool quarter = orientation >= 5;
    auto result = base::Bitmap::make(quarter ? h : w, quarter ? w : h);
    // Takes source coordinates; the four bytes move as one value, so channel order is kept, and
    // memcpy needs no alignment.
    const auto pixel = [&](int x, int y) {
        std::uint32_t value;
        std::memcpy(&value, source->row(y) + std::ptrdiff_t{x} * 4, 4);
        return value;
    };
    for (int y = 0; y < result->height(); ++y) {
        std::uint8_t* row = result->mutableData() + y * result->stride();
        for (int x = 0; x < result->width(); ++x) {
            std::uint32_t value = 0;
            switch (orientation) {
            case 2:
                value = pixel(w - 1 - x, y);
                break;
            case 3:
                value = pixel(w - 1 - x, h - 1 - y);
                break;
            case 4:
                value = pixel(x, h - 1 - y);
                break;
            case 5:
                value = pixel(y, x);
                break;
            // Quarter turn clockwise: with w = 3 and h = 2, result (0, 0) takes source (0, 1), the
            // bottom-left pixel.
            case 6:
                value = pixel(y, h - 1 - x);
                break;
            case 7:
                value = pixel(w - 1 - y, h - 1 - x);
                break;
            // The range check above leaves just 8 here, counterclockwise: the same result (0, 0)
            // takes source (2, 0), the top-right pixel.
            default:
                value = pixel(w - 1 - y, x);
                break;  // 8
            }
            std::memcpy(row + std::ptrdiff_t{x} * 4, &value, 4);
        }
    }
    return result;
}

}  // namespace quarrow::photos::detail
