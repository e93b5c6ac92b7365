#include "Platform/Photos/Orientation.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarrow::photos::detail {
namespace {

// A 3 × 2 picture whose pixels carry their own number in the blue byte: 0 1 2 / 3 4 5.
std::shared_ptr<base::Bitmap> numbered() {
    auto bitmap = base::Bitmap::make(3, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            bitmap->mutableData()[y * bitmap->stride() + x * 4] = static_cast<std::uint8_t>(y * 3 + x);
    }
    return bitmap;
}

std::vector<int> numbers(const base::Bitmap& bitmap) {
    std::vector<int> result;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) result.push_back(bitmap.row(y)[x * 4]);
    }
    return result;
}

TEST(Orientation, TurnsAndMirrorsAsEachEXIFOrientationSays) {
    struct Case {
        int orientation;
        int width;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {1, 3, {0, 1, 2, 3, 4, 5}}, {2, 3, {2, 1, 0, 5, 4, 3}},  // mirrored left to right
        {3, 3, {5, 4, 3, 2, 1, 0}},                              // half a turn
        {4, 3, {3, 4, 5, 0, 1, 2}},                              // mirrored top to bottom
        {5, 2, {0, 3, 1, 4, 2, 5}},                              // mirrored along the main diagonal
        {6, 2, {3, 0, 4, 1, 5, 2}},                              // a quarter turn clockwise
        {7, 2, {5, 2, 4, 1, 3, 0}},                              // mirrored along the other diagonal
        {8, 2, {2, 5, 1, 4, 0, 3}},                              // a quarter turn counter-clockwise
        {0, 3, {0, 1, 2, 3, 4, 5}},                              // not an orientation: as stored
        {9, 3, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& [orientation, width, shown] : cases) {
        const auto result = oriented(numbered(), orientation);
        EXPECT_EQ(result->width(), width) << orientation;
        EXPECT_EQ(numbers(*result), shown) << orientation;
    }
}

}  // namespace
}  // namespace quarrow::photos::detail
