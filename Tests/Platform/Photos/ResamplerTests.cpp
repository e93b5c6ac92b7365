/*
 * Checks that fitted turns a picture size and an optional limit into a target size, and that
 * resampled fills a target size without shifting a flat colour or lifting a colour above its
 * alpha. The source pictures are built in memory by filled from a function of x and y, so the
 * expected output follows from arithmetic and not from stored images.
 */
#include "Platform/Photos/Resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace quarrow::photos::detail {
namespace {

std::shared_ptr<base::Bitmap> filled(int width, int height, std::uint32_t (*pixel)(int x, int y)) {
    auto bitmap = base::Bitmap::make(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t value = pixel(x, y);
            // The value is copied in memory order, so on a little-endian machine 0xAARRGGBB lands
            // as blue, green, red, alpha. Rows are placed by the bitmap's stride, not by width *
            // 4.
            std::copy_n(reinterpret_cast<const std::uint8_t*>(&value), 4,
                        bitmap->mutableData() + y * bitmap->stride() + x * 4);
        }
    }
    return bitmap;
}

TEST(Resampler, FitsTheLongestSideAndNeverEnlarges) {
    struct Case {
        base::PixelSize size;
        std::optional<int> maxPixel;
        base::PixelSize expected;
    };
    // The short side is rounded to the nearest pixel: 426 × 16 / 640 = 10.65 gives 11. A limit of
    // 0 still yields 1 × 1.
    const Case cases[] = {
        {{4032, 3024}, 768, {768, 576}},
        {{3024, 4032}, 768, {576, 768}},
        {{4000, 3000}, 4000, {4000, 3000}},
        {{4000, 3000}, 5000, {4000, 3000}},
        {{4000, 3000}, std::nullopt, {4000, 3000}},
        {{1601, 3}, 100, {100, 1}},  // the short side never drops to 0
        {{640, 426}, 16, {16, 11}},
        {{100, 68}, 0, {1, 1}},
    };
    for (const auto& [size, maxPixel, expected] : cases) {
        EXPECT_EQ(fitted(size, maxPixel), expected) << size.width << "×" << size.height;
    }
}

TEST(Resampler, KeepsFlatColourExactAtEveryScale) {
    // Premultiplied half-transparent orange.
    const auto source = filled(1000, 750, [](int, int) -> std::uint32_t { return 0x80405f10u; });
    for (const base::PixelSize size :
         {base::PixelSize{768, 576}, base::PixelSize{100, 75}, base::PixelSize{999, 1}, base::PixelSize{1, 1}}) {
        const auto result = resampled(*source, size.width, size.height);
        ASSERT_EQ(result->width(), size.width);
        ASSERT_EQ(result->height(), size.height);
        for (int y = 0; y < result->height(); ++y) {
            for (int x = 0; x < result->width(); ++x) {
                // The source is flat, so its first pixel stands for the whole of it. Filter
                // weights that did not add up to one would shift the colour here.
                ASSERT_TRUE(std::equal(result->row(y) + x * 4, result->row(y) + x * 4 + 4, source->row(0)))
                    << size.width << "×" << size.height << " at " << x << "," << y;
            }
        }
    }
}

TEST(Resampler, AveragesFineDetailAndKeepsColourWithinAlpha) {
    // One-pixel stripes of opaque white and transparent black: a fair average is half-transparent grey.
    const auto stripes = filled(640, 480, [](int x, int) -> std::uint32_t { return x % 2 ? 0xffffffffu : 0u; });
    // 640 / 320 puts exactly two stripes under an output pixel, while 640 / 257 is about 2.49, so
    // the stripes fall at a different offset from one output pixel to the next.
    for (const base::PixelSize size :
         {base::PixelSize{320, 240}, base::PixelSize{100, 75}, base::PixelSize{257, 193}}) {
        const auto result = resampled(*stripes, size.width, size.height);
        for (int y = 0; y < result->height(); ++y) {
            for (int x = 2; x < result->width() - 2; ++x) {
                const std::uint8_t* pixel = result->row(y) + x * 4;
                ASSERT_NEAR(pixel[3], 128, 3) << size.width << " at " << x;
                for (int c = 0; c < 3; ++c) ASSERT_LE(pixel[c], pixel[3]);
            }
        }
    }
    // A hard edge between opaque and transparent rings under a Lanczos filter; colour must still stay
    // within alpha.
    const auto edge = filled(300, 10, [](int x, int) -> std::uint32_t { return x < 150 ? 0xff2080ffu : 0u; });
    // Blue equals alpha in the opaque half, so it has no headroom: ringing that raised blue more
    // than alpha near output column 65 would fail.
    const auto result = resampled(*edge, 130, 4);
    for (int x = 0; x < result->width(); ++x) {
        const std::uint8_t* pixel = result->row(1) + x * 4;
        for (int c = 0; c < 3; ++c) ASSERT_LE(pixel[c], pixel[3]) << x;
    }
}

}  // namespace
}  // namespace quarrow::photos::detail
