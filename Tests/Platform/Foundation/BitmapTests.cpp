/*
 * Checks that a new bitmap is zeroed with rows aligned to 64 bytes, that its views share its
 * pixels, and that unusable sizes throw.
 */
#include "Platform/Foundation/Bitmap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace quarrow::base {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(Bitmap, StartsTransparentWithAlignedRows) {
    const auto bitmap = Bitmap::make(3, 2);
    // Three pixels take 12 bytes, so with both checks together the stride must be at least 64.
    EXPECT_EQ(bitmap->stride() % 64, 0);
    EXPECT_GE(bitmap->stride(), 12);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 12; ++x) EXPECT_EQ(bitmap->row(y)[x], 0);
    }
    const PixelView view = bitmap->view();
    view.row(1)[4] = 7;
    const ConstPixelView readOnly = view;
    EXPECT_EQ(readOnly.row(1)[4], 7);
    EXPECT_EQ(bitmap->byteCount(), static_cast<std::size_t>(bitmap->stride()) * 2);
}

TEST(Bitmap, RefusesSizesNoPictureNeeds) {
    // The last pair tests the area: 32768 times 32768 is 2^30 pixels, 4 GiB at four bytes each.
    const std::pair<int, int> sizes[] = {{0, 10}, {10, 0}, {-1, 5}, {32769, 1}, {32768, 32768}};
    for (const auto& size : sizes) {
        const int width = size.first;
        const int height = size.second;
        EXPECT_THAT([&] { Bitmap::make(width, height); },
                    ThrowsMessage<std::invalid_argument>(HasSubstr("bitmap size out of range")))
            << width << "x" << height;
    }
}

}  // namespace
}  // namespace quarrow::base
