#include "Platform/Imaging/Detail.h"

#include "ImagingSupport.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/PointProgram.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quarrow::imaging {
namespace {

using testing::Pixel;

ImageBuffer edgePicture(Pixel left, Pixel right) {
    return testing::makePicture(64, 6, [&](int x, int) { return x < 32 ? left : right; });
}

TEST(Detail, SettingsThatDoNothingChangeNothing) {
    const ImageBuffer card = testing::testCard(80, 50);
    Context context;
    ImageBuffer out(80, 50);
    unsharpMask(card.view(), out.view(), 4, 0, context);
    EXPECT_EQ(testing::maxDifference(card.view(), out.view()), 0);
    sharpenLuminance(card.view(), out.view(), 0, 1.5, context);
    EXPECT_EQ(testing::maxDifference(card.view(), out.view()), 0);
    highlightShadow(card.view(), out.view(), 1, 0, 2, context);
    EXPECT_EQ(testing::maxDifference(card.view(), out.view()), 0);
}

TEST(Detail, SharpeningOvershootsAtEdges) {
    const ImageBuffer edge = edgePicture({60, 60, 60, 255}, {180, 180, 180, 255});
    Context context;
    ImageBuffer out(64, 6);
    unsharpMask(edge.view(), out.view(), 2, 1, context);
    EXPECT_LT(testing::pixelAt(out.view(), 31, 3)[0], 60);
    EXPECT_GT(testing::pixelAt(out.view(), 32, 3)[0], 180);
    EXPECT_EQ(testing::pixelAt(out.view(), 2, 3)[0], 60);  // far from the edge: unchanged
}

TEST(Detail, LuminanceSharpeningLeavesColourAlone) {
    // The same change lands on every channel, so the differences between channels (the colour) stay.
    const ImageBuffer edge = edgePicture({40, 80, 120, 255}, {100, 140, 180, 255});
    Context context;
    ImageBuffer out(64, 6);
    sharpenLuminance(edge.view(), out.view(), 1, 1.5, context);
    for (const int x : {30, 31, 32, 33}) {
        const Pixel p = testing::pixelAt(out.view(), x, 3);
        EXPECT_EQ(p[1] - p[0], 40) << x;
        EXPECT_EQ(p[2] - p[1], 40) << x;
    }
    EXPECT_LT(testing::pixelAt(out.view(), 31, 3)[0], 40);
    EXPECT_GT(testing::pixelAt(out.view(), 32, 3)[0], 100);
}

TEST(Detail, ShadowsLiftTheDarkAndHighlightsPullTheBright) {
    struct Case {
        double highlights, shadows;
        int in, expected;
    };
    // 2^(s·(1 − B)² − (1 − h)·B²) with B the grey's own level.
    for (const Case& c : {Case{1, 1, 40, 66}, Case{1, 1, 220, 223}, Case{0, 0, 220, 131}, Case{0, 0, 40, 39}}) {
        SCOPED_TRACE(c.in);
        const ImageBuffer grey = testing::flatPicture(8, 8, {c.in, c.in, c.in, 255});
        Context context;
        ImageBuffer out(8, 8);
        highlightShadow(grey.view(), out.view(), c.highlights, c.shadows, 3, context);
        EXPECT_NEAR(testing::pixelAt(out.view(), 4, 4)[1], c.expected, 1);
    }
}

TEST(Detail, ColourProgramsRunInsideTheOperationGiveWhatTheyGiveApart) {
    // A program of tables alone before (its bytes looked up directly) and one that mixes channels after.
    PointProgram before, after;
    before.srgbToLinear().exposure(0.4).linearToSrgb();
    after.colourControls(0, 1.2, 1.3).vibrance(0.4);
    using Operation = std::function<void(const base::ConstPixelView&, const base::PixelView&, Context&,
                                         const PointProgram*, const PointProgram*)>;
    const std::vector<std::pair<std::string, Operation>> operations{
        {"highlights and shadows", [](auto& in, auto& out, auto& c, auto* first,
                                      auto* last) { highlightShadow(in, out, 0.6, 0.5, 6, c, first, last); }},
        {"luminance sharpening", [](auto& in, auto& out, auto& c, auto* first,
                                    auto* last) { sharpenLuminance(in, out, 1.2, 1.5, c, first, last); }},
        {"unsharp mask, large",
         [](auto& in, auto& out, auto& c, auto*, auto* last) { unsharpMask(in, out, 9, 0.6, c, last); }},
    };
    const ImageBuffer card = testing::testCard(97, 61);
    Context context;
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        const bool takesBefore = name != "unsharp mask, large";
        ImageBuffer apart(97, 61), together(97, 61);
        if (takesBefore) before.apply(card.view(), apart.view(), context);
        const base::ConstPixelView input = takesBefore ? apart.view() : card.view();
        operation(input, apart.view(), context, nullptr, nullptr);
        after.apply(apart.view(), context);
        operation(card.view(), together.view(), context, takesBefore ? &before : nullptr, &after);
        EXPECT_EQ(testing::maxDifference(apart.view(), together.view()), 0);
        // In place, too.
        ImageBuffer inPlace = testing::testCard(97, 61);
        operation(inPlace.view(), inPlace.view(), context, takesBefore ? &before : nullptr, &after);
        EXPECT_EQ(testing::maxDifference(apart.view(), inPlace.view()), 0);
    }
}

}  // namespace
}  // namespace quarrow::imaging
