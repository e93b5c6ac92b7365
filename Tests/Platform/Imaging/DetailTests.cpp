#include "Platform/Imaging/Detail.h"

#include "ImagingSupport.h"
#include "Platform/Imaging/Blur.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/PointProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

TEST(Detail, ALargeUnsharpMaskFollowsTheWholeBlur) {
    // Bands that change down the picture within a reduced pixel: a reduced row read in place of another
    // shows at once. The large blur is read a row at a time; whole, it is enlarged in one go.
    const ImageBuffer bands = testing::makePicture(203, 157, [](int x, int y) {
        const auto level = static_cast<std::uint8_t>((y / 6) % 2 == 0 ? 40 + x / 2 : 210 - y / 2);
        return Pixel{level, static_cast<std::uint8_t>(255 - level), 128, 255};
    });
    Context context;
    ImageBuffer blurred(203, 157), out(203, 157);
    gaussianBlur(bands.view(), blurred.view(), 9, context);
    unsharpMask(bands.view(), out.view(), 9, 1, context);
    int worst = 0;
    for (int y = 0; y < 157; ++y) {
        for (int x = 0; x < 203; ++x) {
            const Pixel c = testing::pixelAt(bands.view(), x, y), b = testing::pixelAt(blurred.view(), x, y);
            const Pixel o = testing::pixelAt(out.view(), x, y);
            for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(o[k] - std::clamp(2 * c[k] - b[k], 0, 255)));
        }
    }
    // The two enlargements round apart by a level, which the mask doubles.
    EXPECT_LE(worst, 2);
}

TEST(Detail, LuminanceSharpeningOfATallPictureFollowsTheWholeBlur) {
    // Tall enough for the blur to be made in several stripes; on a grey picture the luminance is the grey,
    // so the result is 2·c − blur(c) less rounding.
    const ImageBuffer grey = testing::makePicture(131, 420, [](int x, int y) {
        const auto level = static_cast<std::uint8_t>((y / 3 + x / 17) % 2 == 0 ? 60 + y / 4 : 200 - x / 3);
        return Pixel{level, level, level, 255};
    });
    Context context;
    ImageBuffer blurred(131, 420), out(131, 420);
    gaussianBlur(grey.view(), blurred.view(), 1.5, context);
    sharpenLuminance(grey.view(), out.view(), 1, 1.5, context);
    ImageBuffer inPlace =
        testing::makePicture(131, 420, [&](int x, int y) { return testing::pixelAt(grey.view(), x, y); });
    sharpenLuminance(inPlace.view(), inPlace.view(), 1, 1.5, context);
    EXPECT_EQ(testing::maxDifference(out.view(), inPlace.view()), 0);
    int worst = 0;
    for (int y = 0; y < 420; ++y) {
        for (int x = 0; x < 131; ++x) {
            const int c = testing::pixelAt(grey.view(), x, y)[1], b = testing::pixelAt(blurred.view(), x, y)[1];
            worst = std::max(worst, std::abs(testing::pixelAt(out.view(), x, y)[1] - std::clamp(2 * c - b, 0, 255)));
        }
    }
    // The whole blur rounds to bytes and its kernel stops at 3 deviations rather than 4.
    EXPECT_LE(worst, 2);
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
    // A program of tables alone before (its bytes looked up directly) and one that mixes channels after;
    // the picture tall enough for a small blur to be made in several stripes.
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
    const ImageBuffer card = testing::testCard(97, 230);
    Context context;
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        const bool takesBefore = name != "unsharp mask, large";
        ImageBuffer apart(97, 230), together(97, 230);
        if (takesBefore) before.apply(card.view(), apart.view(), context);
        const base::ConstPixelView input = takesBefore ? apart.view() : card.view();
        operation(input, apart.view(), context, nullptr, nullptr);
        after.apply(apart.view(), context);
        operation(card.view(), together.view(), context, takesBefore ? &before : nullptr, &after);
        EXPECT_EQ(testing::maxDifference(apart.view(), together.view()), 0);
        // In place, too.
        ImageBuffer inPlace = testing::testCard(97, 230);
        operation(inPlace.view(), inPlace.view(), context, takesBefore ? &before : nullptr, &after);
        EXPECT_EQ(testing::maxDifference(apart.view(), inPlace.view()), 0);
    }
}

}  // namespace
}  // namespace quarrow::imaging
