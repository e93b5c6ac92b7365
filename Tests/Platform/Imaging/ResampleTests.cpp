/*
 * Exercises resample and warp by running small generated pictures through them and reading the
 * result back pixel by pixel. Pictures are flat, striped, stepped or noisy, so the right answer
 * can be worked out by hand or, for noise, is the source itself. Each test owns one Context and
 * passes it to its calls in turn, so one context also serves different filters and output sizes.
 * The output buffer's size sets the scale; the rectangle names the part of the source to read.
 */
#include "Platform/Imaging/Resample.h"

#include "ImagingSupport.h"
#include "Platform/Imaging/Context.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace quarrow::imaging {
namespace {

using testing::Pixel;

constexpr Resampling kEvery[] = {Resampling::bilinear, Resampling::lanczos, Resampling::area};

TEST(Resample, TheWholePictureAtItsOwnSizeComesBackUnchanged) {
    const ImageBuffer noise = testing::noisePicture(37, 23, 3);
    Context context;
    for (const Resampling filter : kEvery) {
        SCOPED_TRACE(static_cast<int>(filter));
        ImageBuffer out(37, 23);
        resample(noise.view(), {0, 0, 37, 23}, out.view(), filter, context);
        // Zero tolerance: at a scale of one each filter has to give a pixel its own value back
        // exactly, since noise would show even a slight blend with neighbours.
        EXPECT_EQ(testing::maxDifference(noise.view(), out.view()), 0);
    }
}

TEST(Resample, ACropRepeatsItsOwnEdgesNotThePictureAroundIt) {
    // A green square inside red: whatever the filter and scale, nothing red leaks in.
    const ImageBuffer picture = testing::makePicture(32, 32, [](int x, int y) {
        const bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
        return inside ? Pixel{0, 200, 0, 255} : Pixel{0, 0, 255, 255};
    });
    Context context;
    for (const Resampling filter : kEvery) {
        // The crop is 16 by 16, so these sizes reduce it by four, enlarge it by 2.5, and scale the
        // two axes by different, uneven ratios. Kernels that reach past the crop's border would
        // pick up red there.
        for (const auto& [width, height] : {std::pair{4, 4}, std::pair{40, 40}, std::pair{7, 3}}) {
            SCOPED_TRACE(static_cast<int>(filter));
            ImageBuffer out(width, height);
            resample(picture.view(), {8, 8, 16, 16}, out.view(), filter, context);
            const ImageBuffer green = testing::flatPicture(width, height, {0, 200, 0, 255});
            EXPECT_EQ(testing::maxDifference(out.view(), green.view()), 0) << width << "x" << height;
        }
    }
}

TEST(Resample, LanczosReductionKeepsFlatAreasFlatAndTheMean) {
    Context context;
    const ImageBuffer flat = testing::flatPicture(101, 61, {10, 90, 250, 255});
    ImageBuffer small(23, 13);
    // Ratios of about 4.39 and 4.69 give output pixels differing sets of weights; a flat colour
    // survives exactly only if each set sums to one.
    resample(flat.view(), {0, 0, 101, 61}, small.view(), Resampling::lanczos, context);
    EXPECT_EQ(testing::maxDifference(small.view(), testing::flatPicture(23, 13, {10, 90, 250, 255}).view()), 0);

    // Stripes one pixel wide average to grey instead of aliasing into bands.
    const ImageBuffer stripes = testing::makePicture(300, 30, [](int x, int) {
        return x % 2 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255};
    });
    // About 4.3 source columns fall to an output pixel, so black and white never balance exactly;
    // hence the tolerance around the mean.
    ImageBuffer reduced(70, 7);
    resample(stripes.view(), {0, 0, 300, 30}, reduced.view(), Resampling::lanczos, context);
    // (The outermost pixels see the repeated edge pixel, black, more often.)
    for (int x = 3; x < 67; ++x) ASSERT_NEAR(testing::pixelAt(reduced.view(), x, 3)[0], 128, 12) << x;
}

TEST(Resample, AreaAveragesTheBlocksItReduces) {
    // Columns hold 0, 40, 80 and 120 in both rows, so the two 2 by 2 blocks average to 20 and 100.
    const ImageBuffer picture = testing::makePicture(4, 2, [](int x, int) { return Pixel{x * 40, 0, 0, 255}; });
    ImageBuffer out(2, 1);
    Context context;
    resample(picture.view(), {0, 0, 4, 2}, out.view(), Resampling::area, context);
    EXPECT_EQ(testing::pixelAt(out.view(), 0, 0)[0], 20);
    EXPECT_EQ(testing::pixelAt(out.view(), 1, 0)[0], 100);
}

TEST(Resample, RefusesRectanglesOutsideThePicture) {
    const ImageBuffer picture = testing::noisePicture(10, 10, 1);
    ImageBuffer out(5, 5);
    Context context;
    // One starts left of the picture, one ends at 11 of 10, and one has no width.
    for (const Rect rect : {Rect{-3, 0, 5, 5}, Rect{6, 6, 5, 5}, Rect{2, 2, 0, 3}}) {
        EXPECT_THROW(resample(picture.view(), rect, out.view(), Resampling::lanczos, context), std::invalid_argument);
    }
}

TEST(Warp, APositiveAngleTurnsThePictureClockwise) {
    // A bright dot above the centre ends up right of it.
    const ImageBuffer picture = testing::makePicture(41, 41, [](int x, int y) {
        return x == 20 && y == 5 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255};
    });
    ImageBuffer out(41, 41);
    Context context;
    // Pixel centres lie at half coordinates: the dot at (20.5, 5.5) is 15 above the pivot and
    // lands at (35.5, 20.5), which is pixel (35, 20), with no blending.
    warp(picture.view(), out.view(), Affine::rotation({20.5, 20.5}, 90), Edges::replicate, context);
    EXPECT_EQ(testing::pixelAt(out.view(), 35, 20)[0], 255);
    EXPECT_EQ(testing::pixelAt(out.view(), 20, 5)[0], 0);

    // Moving left by a whole pixel: the column that comes in repeats the edge, or is clear.
    const ImageBuffer ramp = testing::makePicture(8, 2, [](int x, int) { return Pixel{x * 30, 0, 0, 255}; });
    ImageBuffer moved(8, 2);
    // Output column x reads source column x + 1: column 0 gets 30, and column 7 would need column
    // 8, so it repeats column 7's 210.
    warp(ramp.view(), moved.view(), Affine::translation(-1, 0), Edges::replicate, context);
    EXPECT_EQ(testing::pixelAt(moved.view(), 0, 0)[0], 30);
    EXPECT_EQ(testing::pixelAt(moved.view(), 7, 1)[0], 210);
    warp(ramp.view(), moved.view(), Affine::translation(-1, 0), Edges::transparent, context);
    EXPECT_EQ(testing::pixelAt(moved.view(), 7, 1), (Pixel{0, 0, 0, 0}));
}

}  // namespace
}  // namespace quarrow::imaging
