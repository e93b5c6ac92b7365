/*
 * Checks the frames made between two given ones by following the motion from one to the other.
 * Drawn textures with a known shift supply the true in-between picture, and a plain cross-dissolve
 * is the result to beat; a camera clip repeats the comparison on real frames. An interpolator
 * keeps its flows between calls, so the order of calls matters, and the `Pair` argument has to say
 * truthfully how the frames relate to those of the call before.
 */
#include "Platform/Imaging/FlowInterpolator.h"

#include "ImagingSupport.h"
#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/ImagingError.h"
#include "Platform/Media/Asset.h"
#include "Platform/Media/VideoFrameReader.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow::imaging {
namespace {

using Pair = FlowInterpolator::Pair;

// Mean difference over the picture less a border where content moves in from outside.
double interiorDifference(const base::ConstPixelView& a, const base::ConstPixelView& b, int border) {
    // Measured on `a` alone, so `b` has to be at least as large, and both sides longer than twice
    // the border: 256 × 160 with 16 leaves 224 × 128.
    const PixelRect inner{border, border, a.width - 2 * border, a.height - 2 * border};
    return testing::meanDifference(subview(a, inner), subview(b, inner));
}

TEST(FlowInterpolator, PhaseEndsGiveTheFramesThemselves) {
    const ImageBuffer first = testing::texturePicture(96, 64);
    const ImageBuffer second = testing::texturePicture(96, 64, 5, -3);
    FlowInterpolator interpolator;
    Context context;
    ImageBuffer out(96, 64);
    interpolator.interpolate(first.view(), second.view(), 0, out.view(), Pair::unrelated, context);
    EXPECT_EQ(testing::maxDifference(out.view(), first.view()), 0);
    interpolator.interpolate(first.view(), second.view(), 1, out.view(), Pair::same, context);
    EXPECT_EQ(testing::maxDifference(out.view(), second.view()), 0);
}

TEST(FlowInterpolator, TheMidpointOfAKnownShiftIsThePictureShiftedHalfway) {
    struct Case {
        int width, height;
        double dx, dy;
    };
    // The second size is reduced for the flow by more than half (its long side is above 720).
    for (const Case& c : {Case{256, 160, 8, 4}, Case{1280, 720, -12, 6}}) {
        SCOPED_TRACE(c.width);
        const ImageBuffer first = testing::texturePicture(c.width, c.height);
        const ImageBuffer second = testing::texturePicture(c.width, c.height, c.dx, c.dy);
        // Drawn afresh at half the shift, (4, 2) for (8, 4), so the truth doesn't depend on the
        // warping under test.
        const ImageBuffer truth = testing::texturePicture(c.width, c.height, c.dx / 2, c.dy / 2);
        FlowInterpolator interpolator;
        Context context;
        ImageBuffer out(c.width, c.height), dissolved(c.width, c.height);
        interpolator.interpolate(first.view(), second.view(), 0.5, out.view(), Pair::unrelated, context);
        dissolve(first.view(), second.view(), 0.5, dissolved.view(), context);
        // The border of 16 exceeds the largest shift, 12, so content that only one frame shows at
        // the edge stays out of the mean.
        const double error = interiorDifference(out.view(), truth.view(), 16);
        const double dissolveError = interiorDifference(dissolved.view(), truth.view(), 16);
        EXPECT_LT(error, 2.0);
        // A dissolve shows both positions at once; an error four times smaller means that content
        // was moved, not merely mixed.
        EXPECT_LT(error, dissolveError / 4);
    }
}

TEST(FlowInterpolator, FlatAndSmallFramesInterpolateOrFailCleanly) {
    struct Case {
        int width, height;
        bool interpolates;
    };
    // Flat frames once gave a flow grid too short for the search, which then read past its levels.
    for (const Case& c : {Case{64, 64, true}, Case{3840, 64, true}, Case{64, 2160, true}, Case{200, 40, true},
                          Case{300, 20, false}, Case{200, 30, false}, Case{100, 20, false}, Case{16, 16, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const ImageBuffer first = testing::texturePicture(c.width, c.height);
        const ImageBuffer second = testing::texturePicture(c.width, c.height, 2, 1);
        FlowInterpolator interpolator;
        Context context;
        ImageBuffer out(c.width, c.height);
        // At 200 pixels wide, 40 rows are enough and 30 are not. Success here means only that
        // nothing is thrown; the pictures aren't compared.
        if (c.interpolates) {
            EXPECT_NO_THROW(
                interpolator.interpolate(first.view(), second.view(), 0.5, out.view(), Pair::unrelated, context));
        } else {
            EXPECT_THROW(
                interpolator.interpolate(first.view(), second.view(), 0.5, out.view(), Pair::unrelated, context),
                ImagingError);
        }
    }
}

TEST(FlowInterpolator, KeepsTheFlowsForTheSamePairAndStartsTheNextFromThem) {
    std::vector<ImageBuffer> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(testing::texturePicture(192, 128, 4 * i, 2 * i));
    FlowInterpolator interpolator;
    Context context;
    ImageBuffer out(192, 128);
    interpolator.interpolate(frames[0].view(), frames[1].view(), 0.25, out.view(), Pair::unrelated, context);
    interpolator.interpolate(frames[0].view(), frames[1].view(), 0.75, out.view(), Pair::same, context);
    // The flows don't depend on the phase, so going from 0.25 to 0.75 must reuse them.
    EXPECT_EQ(interpolator.flowComputationsForTesting(), 1);
    // `Pair::next` fits because frame 1, second in the last pair, now comes first. The count rises
    // by just one, and halfway between the shifts (4, 2) and (8, 4) lies the truth's (6, 3).
    interpolator.interpolate(frames[1].view(), frames[2].view(), 0.5, out.view(), Pair::next, context);
    EXPECT_EQ(interpolator.flowComputationsForTesting(), 2);
    const ImageBuffer truth = testing::texturePicture(192, 128, 6, 3);
    EXPECT_LT(interiorDifference(out.view(), truth.view(), 16), 2.0);

    // After a refusal nothing is kept: "same" computes afresh.
    EXPECT_THROW(
        interpolator.interpolate(frames[0].view(), ImageBuffer(10, 10).view(), 0.5, out.view(), Pair::same, context),
        std::invalid_argument);
    // A width of 12 is refused as an invalid argument, whereas the 16 × 16 frames above fail with
    // an ImagingError.
    const ImageBuffer tiny = testing::noisePicture(12, 40, 1);
    ImageBuffer tinyOut(12, 40);
    EXPECT_THROW(interpolator.interpolate(tiny.view(), tiny.view(), 0.5, tinyOut.view(), Pair::unrelated, context),
                 std::invalid_argument);
}

TEST(FlowInterpolator, MakesTheMiddleFrameOfARealClip) {
    // Frames n and n + 2 of a camera clip give frame n + 1 better than a cross-dissolve does.
    media::VideoFrameReader reader(media::Asset::open(quarrow::testing::sharedFixture("camera/max-heromode.mp4")));
    // Shared ownership keeps the three frames alive after the reader has moved on, as long as the
    // views taken from them are in use.
    std::vector<std::shared_ptr<const media::VideoFrame>> frames;
    for (int i = 0; i < 123; ++i) {
        auto frame = reader.next();
        // Ends the test if the clip runs out before its 123rd frame; frames 120 to 122, counted
        // from 0, are kept.
        ASSERT_TRUE(frame);
        if (i >= 120) frames.push_back(std::move(frame));
    }
    const base::ConstPixelView first = frames[0]->pixels(), middle = frames[1]->pixels(), last = frames[2]->pixels();
    FlowInterpolator interpolator;
    Context context;
    ImageBuffer out(first.width, first.height), dissolved(first.width, first.height);
    interpolator.interpolate(first, last, 0.5, out.view(), Pair::unrelated, context);
    dissolve(first, last, 0.5, dissolved.view(), context);
    const double error = interiorDifference(out.view(), middle, 8);
    const double dissolveError = interiorDifference(dissolved.view(), middle, 8);
    RecordProperty("interpolated_error", std::to_string(error));
    RecordProperty("dissolve_error", std::to_string(dissolveError));
    std::printf("real frames: interpolated %.2f, dissolved %.2f\n", error, dissolveError);
    // This bound is the stricter one while the dissolve's error is below 7.5; above that, 0.8
    // times it exceeds 6 and the fixed bound decides.
    EXPECT_LT(error, dissolveError * 0.8);
    EXPECT_LT(error, 6.0);
}

}  // namespace
}  // namespace quarrow::imaging
