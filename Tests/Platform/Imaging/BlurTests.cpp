/*
 * Holds the Gaussian, motion and zoom blurs to results known in advance: an unchanged flat
 * picture, the normal curve across a step, the even spread of a thin line. Small and large amounts
 * take the same calls through both the full-size and the reduced-copy route. The last two tests
 * compare one combined call with the separate calls it stands for, first for a mask and then for a
 * vignette step, also writing over the input.
 */
#include "Platform/Imaging/Blur.h"

#include "ImagingSupport.h"
#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/Gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow::imaging {
namespace {

using testing::Pixel;

TEST(Blur, AFlatPictureStaysFlat) {
    const std::vector<std::pair<std::string, std::function<void(const ImageBuffer&, ImageBuffer&, Context&)>>> blurs{
        {"Gaussian 1.5", [](auto& in, auto& out, auto& c) { gaussianBlur(in.view(), out.view(), 1.5, c); }},
        {"Gaussian 25", [](auto& in, auto& out, auto& c) { gaussianBlur(in.view(), out.view(), 25, c); }},
        {"motion sideways", [](auto& in, auto& out, auto& c) { motionBlur(in.view(), out.view(), 20, 0, c); }},
        {"motion at 30°", [](auto& in, auto& out, auto& c) { motionBlur(in.view(), out.view(), 7, 30, c); }},
        {"zoom",
         [](auto& in, auto& out, auto& c) {
             zoomBlur(in.view(), out.view(), {30, 20}, 40, c);
         }},
    };
    // Four different channel values, so swapped channels would show. The exact comparison also
    // catches weights that don't add up to one and borders that let in black.
    const ImageBuffer flat = testing::flatPicture(120, 70, {30, 140, 220, 255});
    Context context;
    for (const auto& [name, blur] : blurs) {
        SCOPED_TRACE(name);
        ImageBuffer out(120, 70);
        blur(flat, out, context);
        EXPECT_EQ(testing::maxDifference(flat.view(), out.view()), 0);
    }
}

TEST(Blur, GaussianFollowsTheNormalCurveAcrossAnEdge) {
    // Small deviations are blurred directly, large ones on a reduced copy: both must match erf.
    const ImageBuffer edge = testing::makePicture(240, 8, [](int x, int) {
        // The step lies between pixels 119 and 120. Even a deviation of 30 has four deviations of
        // room on either side, so the treatment of the borders barely matters.
        const int v = x < 120 ? 0 : 200;
        return Pixel{v, v, v, 255};
    });
    Context context;
    for (const double sigma : {2.0, 12.0, 30.0}) {
        SCOPED_TRACE(sigma);
        ImageBuffer out(240, 8);
        gaussianBlur(edge.view(), out.view(), sigma, context);
        for (int x = 0; x < 240; x += 3) {
            // A step from 0 to 200 blurred by a normal curve is 200·Φ(d/σ), written here with erf;
            // d runs from the step to the pixel's centre, hence the 0.5. For σ = 2 and x = 120, d
            // is 0.5 and the value about 119.7.
            const double expected = 100 * (1 + std::erf((x + 0.5 - 120) / (sigma * std::sqrt(2.0))));
            ASSERT_NEAR(testing::pixelAt(out.view(), x, 4)[1], expected, 3) << x;
        }
    }
}

TEST(Blur, MotionBlurSpreadsALineAlongItsDirectionOnly) {
    const ImageBuffer line = testing::makePicture(101, 41, [](int x, int) {
        return x == 50 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255};
    });
    Context context;
    ImageBuffer out(101, 41);
    motionBlur(line.view(), out.view(), 10, 0, context);
    // Length 20: about 255/21 on every pixel within 10 of the line, nothing beyond.
    for (int x = 42; x <= 58; ++x) EXPECT_NEAR(testing::pixelAt(out.view(), x, 20)[0], 255.0 / 21, 4) << x;
    EXPECT_EQ(testing::pixelAt(out.view(), 35, 20)[0], 0);
    EXPECT_EQ(testing::pixelAt(out.view(), 65, 20)[0], 0);

    // Upright, the same vertical line stays as it was.
    motionBlur(line.view(), out.view(), 10, 90, context);
    EXPECT_LE(testing::maxDifference(out.view(), line.view()), 1);
}

TEST(Blur, ZoomBlurKeepsTheCentreAndSmearsTheCorners) {
    const ImageBuffer noise = testing::noisePicture(160, 160, 5);
    Context context;
    ImageBuffer out(160, 160);
    zoomBlur(noise.view(), out.view(), {80, 80}, 25, context);
    const auto meanChange = [&](int x0, int y0) {
        double sum = 0;
        for (int y = y0; y < y0 + 6; ++y) {
            for (int x = x0; x < x0 + 6; ++x)
                sum += std::abs(testing::pixelAt(out.view(), x, y)[1] - testing::pixelAt(noise.view(), x, y)[1]);
        }
        return sum / 36;
    };
    // The longest streak, at the corners, is 25% of hypot(80, 80), about 28 pixels, which averages
    // the noise heavily. Within three pixels of the centre it is about one pixel or less.
    EXPECT_LT(meanChange(77, 77), 25);
    EXPECT_GT(meanChange(0, 0), 55);
    EXPECT_GT(meanChange(154, 154), 55);
}

TEST(Blur, AZoomBlurThroughAMaskIsTheBlurBlendedByIt) {
    // A short blur made at full size and a long one made on a reduced copy, the mask's ramp lying where
    // the long blur's streaks still give way to the sharp picture.
    const ImageBuffer noise = testing::noisePicture(160, 120, 9);
    Context context;
    FloatPlane mask(160, 120);
    radialGradient(mask, {70, 60}, 4, 40, 0, 1, context);
    // The longest streak is this percentage of the way to the farthest corner, hypot(90, 60) ≈ 108
    // pixels: about 1.6 pixels for 1.5 and 43 for 40.
    for (const double amount : {1.5, 40.0}) {
        SCOPED_TRACE(amount);
        ImageBuffer blurred(160, 120), expected(160, 120), out(160, 120);
        zoomBlur(noise.view(), blurred.view(), {70, 60}, amount, context);
        blendWithMask(blurred.view(), noise.view(), mask, expected.view(), context);
        zoomBlur(noise.view(), out.view(), {70, 60}, amount, context, &mask);
        // The two weights are multiplied before rounding instead of rounded one after the other.
        EXPECT_LE(testing::maxDifference(out.view(), expected.view()), 1);
        // The mask's weight is 0 this close to its centre, so the sharp pixel must come through
        // exactly.
        EXPECT_EQ(testing::pixelAt(out.view(), 70, 60), testing::pixelAt(noise.view(), 70, 60));
        // The same seed makes the same noise again, so the blur can overwrite its input while
        // `noise` stays whole.
        ImageBuffer inPlace = testing::noisePicture(160, 120, 9);
        zoomBlur(inPlace.view(), inPlace.view(), {70, 60}, amount, context, &mask);
        EXPECT_EQ(testing::maxDifference(out.view(), inPlace.view()), 0);
    }
    FloatPlane small(80, 60);
    ImageBuffer out(160, 120);
    EXPECT_THROW(zoomBlur(noise.view(), out.view(), {70, 60}, 40, context, &small), std::invalid_argument);
}

TEST(Blur, AStepRunInAZoomBlursLastPassGivesWhatItGivesAfterIt) {
    // No blur (a copy), one made at full size and one made on a reduced copy; each with and without a mask.
    const ImageBuffer noise = testing::noisePicture(160, 120, 4);
    Context context;
    FloatPlane mask(160, 120);
    radialGradient(mask, {70, 60}, 4, 40, 0, 1, context);
    const Vignette darken({75, 55}, 60, 0.7, 0.5);
    const FloatPlane* const masks[] = {nullptr, &mask};
    for (const double amount : {0.0, 1.5, 40.0}) {
        for (const FloatPlane* through : masks) {
            SCOPED_TRACE(::testing::Message() << amount << (through ? " masked" : ""));
            ImageBuffer expected(160, 120), out(160, 120);
            zoomBlur(noise.view(), expected.view(), {70, 60}, amount, context, through);
            darken.apply(expected.view(), expected.view(), context);
            zoomBlur(noise.view(), out.view(), {70, 60}, amount, context, through, &darken);
            // No tolerance: the combined pass must give the bytes of two separate ones. For amount
            // 0 there is nothing to blur, yet the step must still run.
            EXPECT_EQ(testing::maxDifference(out.view(), expected.view()), 0);
            ImageBuffer inPlace = testing::noisePicture(160, 120, 4);
            zoomBlur(inPlace.view(), inPlace.view(), {70, 60}, amount, context, through, &darken);
            EXPECT_EQ(testing::maxDifference(inPlace.view(), expected.view()), 0);
        }
    }
}

}  // namespace
}  // namespace quarrow::imaging
