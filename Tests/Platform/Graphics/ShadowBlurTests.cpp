#include "Platform/Graphics/ShadowBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarrow::gfx::detail {
namespace {

/// A plane whose right half (from column `edge` on) is fully opaque.
std::vector<std::uint8_t> halfPlane(int width, int height, int edge) {
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(width * height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = edge; x < width; ++x) plane[static_cast<std::size_t>(y * width + x)] = 255;
    }
    return plane;
}

TEST(ShadowBlur, EdgeBlursLikeAGaussian) {
    // Across a straight edge a Gaussian blur follows the normal distribution's cumulative curve.
    for (const double sigma : {2.0, 4.5, 10.0}) {
        SCOPED_TRACE(sigma);
        // Tall enough that the middle row is as far from the top and bottom as the blur reaches.
        constexpr int width = 120;
        constexpr int height = 81;
        constexpr int middle = 40 * width;
        constexpr int edge = 60;  // between columns 59 and 60
        auto plane = halfPlane(width, height, edge);
        blurAlpha(plane.data(), width, height, width, sigma);
        const int reach = static_cast<int>(std::ceil(3 * sigma));
        for (int column = edge - reach - 2; column < edge + reach + 2; ++column) {
            const double distance = column + 0.5 - edge;
            const double expected = 255 * 0.5 * (1 + std::erf(distance / sigma / std::sqrt(2)));
            EXPECT_NEAR(plane[static_cast<std::size_t>(middle + column)], expected, 6) << column;
        }
        EXPECT_EQ(plane[middle + edge - reach - 3], 0) << "beyond three sigma outside stays clear";
        EXPECT_EQ(plane[middle + edge + reach + 2], 255) << "beyond three sigma inside stays solid";
    }
}

TEST(ShadowBlur, SigmaBelowHalfAPixelLeavesThePlane) {
    auto plane = halfPlane(10, 10, 5);
    const auto before = plane;
    blurAlpha(plane.data(), 10, 10, 10, 0.3);
    EXPECT_EQ(plane, before);
}

TEST(ShadowBlur, RespectsTheStrideAndBlursBothWays) {
    // A single opaque block in a plane with padded rows: the blur spreads it in x and y alike and never
    // writes into the padding.
    constexpr int width = 21;
    constexpr int stride = 24;
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(stride * width), 0);
    for (int y = 8; y < 13; ++y) {
        for (int x = 8; x < 13; ++x) plane[static_cast<std::size_t>(y * stride + x)] = 255;
        for (int pad = width; pad < stride; ++pad) plane[static_cast<std::size_t>(y * stride + pad)] = 7;
    }
    blurAlpha(plane.data(), width, width, stride, 2);
    for (int offset = 1; offset < 8; ++offset) {
        EXPECT_EQ(plane[static_cast<std::size_t>(10 * stride + 10 + offset)],
                  plane[static_cast<std::size_t>((10 + offset) * stride + 10)])
            << offset;
    }
    EXPECT_GT(plane[static_cast<std::size_t>(10 * stride + 14)], 0);
    for (int y = 8; y < 13; ++y) EXPECT_EQ(plane[static_cast<std::size_t>(y * stride + width)], 7);
}

}  // namespace
}  // namespace quarrow::gfx::detail
