#include "QuarrowKit/Render/AutoAdjust.h"

#include "Platform/Imaging/ImagingSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarrow {
namespace {

using imaging::testing::Pixel;
using Key = ImageAdjustments::Key;

ImageAdjustments measured(const std::vector<imaging::ImageBuffer>& pictures) {
    std::vector<base::ConstPixelView> views;
    for (const auto& picture : pictures) views.push_back(picture.view());
    return AutoAdjust::adjustments(views);
}

ImageAdjustments measured(const imaging::ImageBuffer& picture) {
    return AutoAdjust::adjustments(std::vector<base::ConstPixelView>{picture.view()});
}

TEST(AutoAdjust, UniformGreys) {
    const struct {
        int grey;
        ImageAdjustments expected;
    } rows[] = {
        // Dark: brightened, and the haze of a raised black point cut (which takes contrast back).
        {64, ImageAdjustments::fromKeys(
                 {{Key::exposure, 0.95}, {Key::contrast, 20}, {Key::dehaze, 33}, {Key::vibrance, 30}})},
        // Brighter than 0.62: darkened; its haze is above the most cut (45).
        {200, ImageAdjustments::fromKeys(
                  {{Key::exposure, -0.85}, {Key::contrast, 17}, {Key::dehaze, 45}, {Key::vibrance, 30}})},
        // Between 0.46 and 0.62 without clipping: not darkened.
        {140, ImageAdjustments::fromKeys({{Key::contrast, 17}, {Key::dehaze, 45}, {Key::vibrance, 30}})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.grey);
        const auto flat = imaging::testing::flatPicture(320, 180, {row.grey, row.grey, row.grey, 255});
        EXPECT_EQ(measured(flat).summary(), row.expected.summary());
        EXPECT_EQ(measured(flat), row.expected);
    }
}

TEST(AutoAdjust, ColourCastsOfTheNeutralMidTones) {
    const struct {
        Pixel pixel;  // blue, green, red
        double temperature;
        double tint;
    } rows[] = {
        // r = g = 0.49, b = 0.59: 40·log2 1.2 ≈ 10.5, 90·log2(1 / 1.1) ≈ −12.4.
        {{150, 125, 125, 255}, 11, -12},
        // 40·log2(134/128) ≈ 2.6 is too little to correct; 40·log2(135/128) ≈ 3.1 is not.
        {{134, 128, 128, 255}, 0, -3},
        {{135, 128, 128, 255}, 3, -4},
        // A green cast is corrected towards magenta; both corrections are held at ±20.
        {{110, 140, 110, 255}, 0, 20},
        {{150, 110, 118, 255}, 14, -20},
        {{144, 120, 101, 255}, 20, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pixel[0]);
        const auto adjustments = measured(imaging::testing::flatPicture(96, 54, row.pixel));
        EXPECT_EQ(adjustments.temperature, row.temperature);
        EXPECT_EQ(adjustments.tint, row.tint);
    }
}

TEST(AutoAdjust, FiftyNeutralPixelsAreNeededForACast) {
    for (const int neutral : {49, 50}) {
        SCOPED_TRACE(neutral);
        // 96 × 2 pixels, measured as they are: bluish mid-tones, the rest black.
        const auto picture = imaging::testing::makePicture(96, 2, [&](int x, int y) {
            return y * 96 + x < neutral ? Pixel{150, 125, 125, 255} : Pixel{0, 0, 0, 255};
        });
        EXPECT_EQ(measured(picture).temperature, neutral == 50 ? 11 : 0);
    }
}

TEST(AutoAdjust, TooFewPixelsGiveTheIdentity) {
    // 1920 × 10 is measured as 96 × 1: 96 pixels.
    EXPECT_TRUE(measured(imaging::testing::flatPicture(1920, 10, {64, 64, 64, 255})).isIdentity());
    EXPECT_TRUE(measured(std::vector<imaging::ImageBuffer>{}).isIdentity());
    std::vector<imaging::ImageBuffer> pictures;
    pictures.emplace_back(0, 0);
    pictures.push_back(imaging::testing::flatPicture(1920, 10, {64, 64, 64, 255}));
    pictures.push_back(imaging::testing::flatPicture(10, 20, {64, 64, 64, 255}));
    // The second and third give 96 + 96 · 192 pixels: enough.
    EXPECT_FALSE(measured(pictures).isIdentity());
}

TEST(AutoAdjust, ClippedLightsAndDeepShadows) {
    // Half the picture near black, half clipped white: lights pulled down as far as they go, shadows
    // lifted, and the dark median brightened by a stop only, since clipping holds it back.
    const auto split = imaging::testing::makePicture(192, 108, [](int x, int) {
        return x < 96 ? Pixel{5, 5, 5, 255} : Pixel{255, 255, 255, 255};
    });
    const auto adjustments = measured(split);
    EXPECT_EQ(adjustments.exposure, 1);
    EXPECT_EQ(adjustments.highlights, -50);
    EXPECT_EQ(adjustments.shadows, 28);
    EXPECT_EQ(adjustments.contrast, -18);
    EXPECT_EQ(adjustments.dehaze, 0);
}

}  // namespace
}  // namespace quarrow
