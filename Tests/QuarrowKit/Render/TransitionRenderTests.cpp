/*
 * Draws transitions between two fixed pictures and reads the pixels back, for every kind at both
 * ends and for chosen kinds in between. The fixture holds the two inputs and one render context,
 * and its helper gives each result a buffer of its own, so results can be compared with the inputs
 * or with one another. Exact answers must differ by 0, while mixed or resampled pixels get a small
 * tolerance. The last tests draw over an input, pass unequal sizes and call the plain mix
 * directly.
 */
#include "QuarrowKit/Render/TransitionRender.h"

#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/ImagingSupport.h"
#include "QuarrowKit/Render/RenderContext.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarrow {
namespace {

using imaging::testing::maxDifference;
using imaging::testing::Pixel;
using imaging::testing::pixelAt;

constexpr int kWidth = 160;
constexpr int kHeight = 90;

class TransitionRender : public ::testing::Test {
protected:
    imaging::ImageBuffer draw(TransitionKind kind, double progress) {
        imaging::ImageBuffer out(kWidth, kHeight);
        render(kind, outgoing.view(), incoming.view(), progress, out.view(), context);
        return out;
    }

    RenderContext context;
    // Opaque and different everywhere, as a canvas and an incoming lane over black are.
    const imaging::ImageBuffer outgoing = imaging::testing::texturePicture(kWidth, kHeight);
    const imaging::ImageBuffer incoming = imaging::testing::noisePicture(kWidth, kHeight, 3);
};

TEST_F(TransitionRender, EveryKindStartsOnTheOutgoingPictureAndEndsOnTheIncoming) {
    for (const auto& entry : enumCases(TransitionKind{})) {
        SCOPED_TRACE(entry.text);
        // Progress outside 0 … 1 counts as the nearer end, so -1 must give the same pixels as 0,
        // and 2 the same as 1.
        for (const double progress : {0.0, -1.0}) {
            EXPECT_EQ(maxDifference(draw(entry.value, progress).view(), outgoing.view()), 0);
        }
        for (const double progress : {1.0, 2.0}) {
            EXPECT_EQ(maxDifference(draw(entry.value, progress).view(), incoming.view()), 0);
        }
    }
}

TEST_F(TransitionRender, TheMiddleOfEachKind) {
    // A dissolve is half of each; a dip is black and a flash white; a cut has changed over.
    const auto half = draw(TransitionKind::dissolve, 0.5);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{80, 45}, std::pair{159, 89}}) {
        const Pixel mixed = pixelAt(half.view(), x, y), a = pixelAt(outgoing.view(), x, y),
                    b = pixelAt(incoming.view(), x, y);
        // Half of two whole levels may fall between levels: 100 and 103 give 101.5, so 101 and 102
        // both pass. Alpha is left out.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(mixed[c], (a[c] + b[c]) / 2.0, 1);
    }
    EXPECT_EQ(maxDifference(draw(TransitionKind::dipToBlack, 0.5).view(),
                            imaging::testing::flatPicture(kWidth, kHeight, {0, 0, 0, 255}).view()),
              0);
    EXPECT_EQ(maxDifference(draw(TransitionKind::flash, 0.5).view(),
                            imaging::testing::flatPicture(kWidth, kHeight, {255, 255, 255, 255}).view()),
              0);
    EXPECT_EQ(maxDifference(draw(TransitionKind::cut, 0.49).view(), outgoing.view()), 0);
    EXPECT_EQ(maxDifference(draw(TransitionKind::cut, 0.5).view(), incoming.view()), 0);

    // Halfway through a dip the picture is darker than at a quarter; a flash's quarter is brighter.
    const auto meanGrey = [](const imaging::ImageBuffer& picture) {
        double sum = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) sum += pixelAt(picture.view(), x, y)[1];
        }
        return sum / (kWidth * kHeight);
    };
    EXPECT_LT(meanGrey(draw(TransitionKind::dipToBlack, 0.25)), meanGrey(outgoing) * 0.6);
    // A mean above 170 could not grow by half, since 255 is the top, so this bound needs a texture
    // that is not already bright.
    EXPECT_GT(meanGrey(draw(TransitionKind::flash, 0.25)), meanGrey(outgoing) * 1.5);
}

TEST_F(TransitionRender, AWhipSlidesBothPicturesLeft) {
    // Early on the blur is too small to draw, so the pictures are simply moved by a fraction of a pixel.
    constexpr double kEarly = 0.1;
    // The expected values below are plain interpolation, which a blur would change, so the test
    // stops here if the curve blurs this early.
    ASSERT_LE(TransitionCurve::whipBlurRadius(kEarly, kWidth), 0.5);
    const double shift = TransitionCurve::whipShift(kEarly) * kWidth;
    const auto early = draw(TransitionKind::whip, kEarly);
    const auto between = [](const imaging::ImageBuffer& picture, double position, int y) {
        // Linear interpolation along the row: position 20.25 takes three quarters of column 20 and
        // one quarter of column 21. Both columns must lie inside the picture.
        const int left = static_cast<int>(std::floor(position));
        const double f = position - left;
        return (1 - f) * pixelAt(picture.view(), left, y)[1] + f * pixelAt(picture.view(), left + 1, y)[1];
    };
    EXPECT_NEAR(pixelAt(early.view(), 20, 40)[1], between(outgoing, 20 + shift, 40), 1);
    // The incoming picture's left edge stands at kWidth - shift, so the last column shows its
    // column shift - 1; a shift of 4.5 would read 3.5. A shift below 1 would read a column before
    // the picture.
    EXPECT_NEAR(pixelAt(early.view(), kWidth - 1, 40)[1], between(incoming, kWidth - 1 - (kWidth - shift), 40), 1);
    // At the middle the two pictures meet in the middle, blurred across, over black.
    const auto middle = draw(TransitionKind::whip, 0.5);
    EXPECT_GT(maxDifference(middle.view(), outgoing.view()), 0);
    for (int x = 0; x < kWidth; x += 7) EXPECT_EQ(pixelAt(middle.view(), x, 10)[3], 255);
}

TEST_F(TransitionRender, AZoomEnlargesTheOutgoingPictureAboutTheMiddle) {
    // Before 0.35 only the outgoing picture shows, enlarged: its centre stays where it was.
    const auto early = draw(TransitionKind::zoom, 0.1);
    const auto [scale, unused] = TransitionCurve::zoomScales(0.1);
    ASSERT_GT(scale, 1.0);
    // The middle of 160 by 90 is a corner between pixels, so pixel (80, 45) still moves a little
    // when enlarged; hence the tolerance.
    EXPECT_NEAR(pixelAt(early.view(), 80, 45)[1], pixelAt(outgoing.view(), 80, 45)[1], 3);
    // After 0.65 only the incoming one shows.
    const auto late = draw(TransitionKind::zoom, 0.97);
    EXPECT_LT(imaging::testing::meanDifference(late.view(), incoming.view()),
              imaging::testing::meanDifference(late.view(), outgoing.view()));
}

TEST_F(TransitionRender, TheOutputMayBeEitherInput) {
    for (const auto& entry : enumCases(TransitionKind{})) {
        SCOPED_TRACE(entry.text);
        // 0.42 lies before the cut's changeover and inside the zoom's mixing span of 0.35 … 0.65.
        // The reference is drawn into a separate buffer.
        const auto expected = draw(entry.value, 0.42);
        imaging::ImageBuffer canvas(kWidth, kHeight);
        imaging::copy(outgoing.view(), canvas.view(), context.pictures());
        render(entry.value, canvas.view(), incoming.view(), 0.42, canvas.view(), context);
        EXPECT_EQ(maxDifference(canvas.view(), expected.view()), 0);
        // The first drawing has overwritten the canvas, so it is filled again before it serves as
        // the incoming picture.
        imaging::copy(incoming.view(), canvas.view(), context.pictures());
        render(entry.value, outgoing.view(), canvas.view(), 0.42, canvas.view(), context);
        EXPECT_EQ(maxDifference(canvas.view(), expected.view()), 0);
    }
}

TEST_F(TransitionRender, PicturesOfDifferentSizesAreRefused) {
    imaging::ImageBuffer small(10, 10);
    EXPECT_THROW(render(TransitionKind::dissolve, outgoing.view(), small.view(), 0.5, small.view(), context),
                 std::invalid_argument);
}

TEST(TransitionMix, EndsAreTheInputsThemselves) {
    RenderContext context;
    const auto a = imaging::testing::noisePicture(32, 16, 1);
    const auto b = imaging::testing::noisePicture(32, 16, 2);
    imaging::ImageBuffer out(32, 16);
    // NaN compares false with every number, so a range check alone may let it through; it has to
    // count as 0 and give the first picture.
    for (const double t : {0.0, -0.5, std::nan("")}) {
        mix(a.view(), b.view(), t, out.view(), context);
        EXPECT_EQ(maxDifference(out.view(), a.view()), 0);
    }
    mix(a.view(), b.view(), 1.5, out.view(), context);
    EXPECT_EQ(maxDifference(out.view(), b.view()), 0);
}

}  // namespace
}  // namespace quarrow
