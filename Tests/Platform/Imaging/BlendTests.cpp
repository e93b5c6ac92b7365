/*
 * Checks the operations that mix pictures: dissolving, laying an overlay on a canvas, choosing by
 * mask, filling and copying. Each test makes small pictures, runs the operation with a shared
 * context into a view of an output buffer, and compares stored pixels with values worked out by
 * hand. Colours are stored blue first and premultiplied by alpha, and the expected numbers depend
 * on both.
 */
#include "Platform/Imaging/Blend.h"

#include "ImagingSupport.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/ImageBuffer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quarrow::imaging {
namespace {

using testing::Pixel;

TEST(Blend, DissolveGivesEachEndExactlyAndTheMeanHalfway) {
    const ImageBuffer from = testing::noisePicture(33, 9, 1);
    const ImageBuffer to = testing::noisePicture(33, 9, 2);
    Context context;
    ImageBuffer out(33, 9);
    // Amounts outside 0 to 1 act as the nearer end: -1 gives the first picture unchanged and 2
    // gives the second.
    for (const double amount : {0.0, -1.0}) {
        dissolve(from.view(), to.view(), amount, out.view(), context);
        EXPECT_EQ(testing::maxDifference(out.view(), from.view()), 0);
    }
    for (const double amount : {1.0, 2.0}) {
        dissolve(from.view(), to.view(), amount, out.view(), context);
        EXPECT_EQ(testing::maxDifference(out.view(), to.view()), 0);
    }
    dissolve(from.view(), to.view(), 0.5, out.view(), context);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 33; ++x) {
            const Pixel a = testing::pixelAt(from.view(), x, y), b = testing::pixelAt(to.view(), x, y);
            const Pixel m = testing::pixelAt(out.view(), x, y);
            // Half a step is allowed because a mean can fall between two bytes: for 3 and 4 it is
            // 3.5, and either neighbour passes.
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(m[c], (a[c] + b[c]) / 2.0, 0.5);
        }
    }
    EXPECT_THROW(dissolve(from.view(), ImageBuffer(3, 3).view(), 0.5, out.view(), context), std::invalid_argument);
}

TEST(Blend, CompositeLaysTheOverlayAtItsPointWithItsOpacity) {
    Context context;
    const ImageBuffer overlay = testing::flatPicture(4, 4, {0, 0, 128, 128});  // half-transparent red
    struct Case {
        double opacity;
        Pixel inside;
    };
    // The canvas keeps the share that the overlay's alpha leaves. At opacity 1 that is 100 × (1 -
    // 128/255), about 50, and red adds 128 to make 178. At 0.5 the overlay counts as 64, leaving
    // 75, with red at 139.
    for (const Case& c : {Case{1, {50, 50, 178, 255}}, Case{0.5, {75, 75, 139, 255}}, Case{0, {100, 100, 100, 255}}}) {
        SCOPED_TRACE(c.opacity);
        ImageBuffer canvas = testing::flatPicture(10, 10, {100, 100, 100, 255});
        compositeOver(overlay.view(), {2.4, 3}, c.opacity, canvas.view(), context);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                // The x of 2.4 lands on whole column 2, so the 4 by 4 overlay covers columns 2 to
                // 5 and rows 3 to 6.
                const bool covered = x >= 2 && x < 6 && y >= 3 && y < 7;
                const Pixel p = testing::pixelAt(canvas.view(), x, y);
                const Pixel expected = covered ? c.inside : Pixel{100, 100, 100, 255};
                for (int k = 0; k < 4; ++k) ASSERT_NEAR(p[k], expected[k], 1) << x << "," << y;
            }
        }
    }
    // Overlays hanging over any edge draw their inside part only.
    ImageBuffer canvas = testing::flatPicture(10, 10, {100, 100, 100, 255});
    const ImageBuffer opaque = testing::flatPicture(4, 4, {0, 0, 255, 255});
    // The first two points leave a 2 by 2 corner of the overlay on the canvas; the last two miss
    // it entirely and must change nothing.
    for (const Point at : {Point{-2, -2}, Point{8, 8}, Point{-10, 0}, Point{0, 30}}) {
        compositeOver(opaque.view(), at, 1, canvas.view(), context);
    }
    EXPECT_EQ(testing::pixelAt(canvas.view(), 1, 1), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(testing::pixelAt(canvas.view(), 2, 2), (Pixel{100, 100, 100, 255}));
    EXPECT_EQ(testing::pixelAt(canvas.view(), 9, 9), (Pixel{0, 0, 255, 255}));
}

TEST(Blend, MaskChoosesBetweenForegroundAndBackground) {
    Context context;
    const ImageBuffer front = testing::flatPicture(3, 1, {200, 200, 200, 255});
    const ImageBuffer back = testing::flatPicture(3, 1, {0, 40, 80, 255});
    FloatPlane mask(3, 1);
    mask.row(0)[0] = 0;
    mask.row(0)[1] = 0.25F;
    mask.row(0)[2] = 7;  // held to 1
    ImageBuffer out(3, 1);
    blendWithMask(front.view(), back.view(), mask, out.view(), context);
    EXPECT_EQ(testing::pixelAt(out.view(), 0, 0), (Pixel{0, 40, 80, 255}));
    // A quarter of the front plus three quarters of the back: blue 50 + 0, green 50 + 30, red 50 +
    // 60.
    EXPECT_EQ(testing::pixelAt(out.view(), 1, 0), (Pixel{50, 80, 110, 255}));
    EXPECT_EQ(testing::pixelAt(out.view(), 2, 0), (Pixel{200, 200, 200, 255}));
}

TEST(Blend, FillAndCopy) {
    Context context;
    ImageBuffer picture(5, 3);
    fill(picture.view(), {1, 0.5, 0, 0.5}, context);
    // The fill colour is given unmultiplied, red first. At alpha 0.5, red 1 is stored as 128 and
    // green 0.5 as 64.
    EXPECT_EQ(testing::pixelAt(picture.view(), 4, 2), (Pixel{0, 64, 128, 128}));
    ImageBuffer other(5, 3);
    copy(picture.view(), other.view(), context);
    EXPECT_EQ(testing::maxDifference(picture.view(), other.view()), 0);
    // A part of a picture is a picture of its own.
    fill(subview(picture.view(), {1, 1, 2, 1}), Colour::black(), context);
    // The part spans columns 1 and 2 of row 1 and shares the picture's pixels, so filling it
    // changes column 2 here and leaves column 3 alone.
    EXPECT_EQ(testing::pixelAt(picture.view(), 2, 1), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(testing::pixelAt(picture.view(), 3, 1), (Pixel{0, 64, 128, 128}));
    // Two columns from column 4 would need column 5, but the picture is 5 wide.
    EXPECT_THROW(subview(picture.view(), {4, 0, 2, 1}), std::invalid_argument);
}

}  // namespace
}  // namespace quarrow::imaging
