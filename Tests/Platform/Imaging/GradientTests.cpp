/*
 * Checks the gradient masks and the vignette against values worked out by hand or from a formula.
 * The mask tests read single pixels of a FloatPlane before, inside and beyond the ramp. The
 * vignette tests go from a few chosen pixels to a full comparison with a plain double-precision
 * model of the ramp.
 */
#include "Platform/Imaging/Gradient.h"

#include "ImagingSupport.h"
#include "Platform/Imaging/Context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quarrow::imaging {
namespace {

TEST(Gradient, RadialGoesFromInnerToOuterBetweenTheRadii) {
    FloatPlane mask(101, 101);
    Context context;
    // Distances are taken to pixel centres, so a middle of 50.5 lies exactly on pixel 50. Pixel 70
    // is then 20 away, and (20 - 10) / (30 - 10) = 0.5.
    radialGradient(mask, {50.5, 50.5}, 10, 30, 0, 1, context);
    EXPECT_FLOAT_EQ(mask.row(50)[50], 0);
    EXPECT_FLOAT_EQ(mask.row(50)[55], 0);      // within the inner radius
    EXPECT_NEAR(mask.row(50)[70], 0.5, 1e-6);  // halfway between the radii
    EXPECT_FLOAT_EQ(mask.row(50)[90], 1);
    EXPECT_FLOAT_EQ(mask.row(0)[0], 1);
}

TEST(Gradient, LinearGoesFromStartToEndAlongTheLine) {
    FloatPlane mask(10, 100);
    Context context;
    linearGradient(mask, {5, 80.5}, {5, 60.5}, 0, 1, context);  // upwards
    EXPECT_FLOAT_EQ(mask.row(95)[3], 0);
    EXPECT_NEAR(mask.row(70)[3], 0.5, 1e-6);
    EXPECT_FLOAT_EQ(mask.row(10)[9], 1);

    FloatPlane other(10, 100);
    // With both radii 0 the ramp has no width and each pixel centre lies beyond it, so the whole
    // plane gets the outer value 0.5.
    radialGradient(other, {0, 0}, 0, 0, 0, 0.5F, context);
    multiply(mask, other, context);
    EXPECT_FLOAT_EQ(mask.row(10)[9], 0.5F);
}

TEST(Gradient, VignetteDarkensTheCornersAndKeepsTheMiddle) {
    const ImageBuffer flat = testing::flatPicture(160, 90, {200, 200, 200, 255});
    ImageBuffer out(160, 90);
    Context context;
    const double radius = std::hypot(160, 90) * 0.42;
    vignette(flat.view(), out.view(), {80, 45}, radius, 1, 0.6, context);
    EXPECT_EQ(testing::pixelAt(out.view(), 80, 45)[0], 200);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{159, 0}, std::pair{0, 89}, std::pair{159, 89}}) {
        // The ramp runs from radius 30.8 to 123.4 and a corner is 91.1 from the middle, so t is
        // 0.65, the gain about 0.28 and 200 falls to about 56.
        EXPECT_LT(testing::pixelAt(out.view(), x, y)[0], 80) << x << "," << y;
    }
    // Darker step by step towards a corner, alpha kept.
    int previous = 256;
    for (int i = 0; i <= 40; ++i) {
        const testing::Pixel p = testing::pixelAt(out.view(), 80 + 2 * i, 45 + i);
        EXPECT_LE(p[1], previous);
        EXPECT_EQ(p[3], 255);
        previous = p[1];
    }
}

// Every pixel as the documented ramp gives it, wherever the middle lies and however steep the ramp, in place
// and apart: the untouched middle is left alone exactly, and no pixel of the ramp next to it is missed.
TEST(Gradient, VignetteFollowsItsRampAtEveryPixel) {
    struct Case {
        double cx, cy, radius, falloff;
    };
    const ImageBuffer noise = testing::noisePicture(150, 100, 7);
    // The cases cover a narrow ramp (38 to 42), a middle off the pixel grid, a middle outside the
    // picture, a falloff above 1, where r0 is negative and even the middle darkens, and a falloff
    // of 0, which is a hard edge.
    for (const Case& c : {Case{75, 50, 40, 0.05}, Case{20.3, 61.7, 45, 0.6}, Case{-10, 50, 70, 0.1},
                          Case{75, 50, 30, 1.5}, Case{75, 50, 40, 0}}) {
        const double r0 = c.radius * (1 - c.falloff), r1 = c.radius * (1 + c.falloff);
        const Vignette vignette({c.cx, c.cy}, c.radius, 0.9, c.falloff);
        Context context;
        ImageBuffer apart(150, 100);
        vignette.apply(noise.view(), apart.view(), context);
        // The same seed gives the same bytes as noise, which stays untouched as the input to
        // compare with.
        ImageBuffer inPlace = testing::noisePicture(150, 100, 7);
        vignette.apply(inPlace.view(), inPlace.view(), context);
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 150; ++x) {
                const double d = std::hypot(x + 0.5 - c.cx, y + 0.5 - c.cy);
                // When r0 equals r1 the division would be by zero, so the hard edge is decided by
                // comparing d with the radius.
                const double t = r1 > r0 ? std::clamp((d - r0) / (r1 - r0), 0.0, 1.0) : (d < r1 ? 0.0 : 1.0);
                // The smooth step t * t * (3 - 2 * t) is flat at both ends. Halfway, at t = 0.5,
                // it is 0.5 and the gain is 0.55.
                const double gain = 1 - 0.9 * t * t * (3 - 2 * t);
                const testing::Pixel in = testing::pixelAt(noise.view(), x, y);
                for (const ImageBuffer* out : {&apart, &inPlace}) {
                    const testing::Pixel p = testing::pixelAt(out->view(), x, y);
                    for (int k = 0; k < 3; ++k) {
                        // ASSERT stops at the first wrong pixel instead of reporting thousands.
                        ASSERT_NEAR(p[k], std::floor(in[k] * gain + 0.5), 1) << x << "," << y << " r=" << c.radius;
                    }
                    ASSERT_EQ(p[3], in[3]);
                }
            }
        }
    }
}

}  // namespace
}  // namespace quarrow::imaging
