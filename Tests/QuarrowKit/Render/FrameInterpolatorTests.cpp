#include "QuarrowKit/Render/FrameInterpolator.h"

#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/ImagingError.h"
#include "Platform/Imaging/ImagingSupport.h"
#include "Platform/Media/Asset.h"
#include "Platform/Media/VideoFrameReader.h"
#include "QuarrowKit/Render/RenderContext.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace quarrow {
namespace {

using Pair = imaging::FlowInterpolator::Pair;
using Use = FrameInterpolator::Use;
using ::testing::ElementsAre;

constexpr double kFrame = 1001.0 / 30000;

// A processor that writes grey and notes how each pair was described, or fails while asked to.
struct Recorder {
    std::vector<Pair> pairs;
    bool failing = false;

    FrameInterpolator::Processor processor() {
        return [this](const base::ConstPixelView&, const base::ConstPixelView&, double, const base::PixelView& out,
                      Pair pair, imaging::Context& context) {
            pairs.push_back(pair);
            if (failing) throw imaging::ImagingError("frame interpolation", "the flow found nothing to follow");
            imaging::fill(out, {0.5, 0.5, 0.5, 1}, context);
        };
    }
};

double interiorDifference(const base::ConstPixelView& a, const base::ConstPixelView& b, int border) {
    const imaging::PixelRect inner{border, border, a.width - 2 * border, a.height - 2 * border};
    return imaging::testing::meanDifference(imaging::subview(a, inner), imaging::subview(b, inner));
}

TEST(FrameInterpolator, OnePerRoundedSize) {
    const auto full = FrameInterpolator::shared({1920, 1080});
    EXPECT_EQ(FrameInterpolator::shared({1919.6, 1080.4}), full);
    EXPECT_NE(FrameInterpolator::shared({1280, 720}), full);
    EXPECT_EQ(full->width(), 1920);
    EXPECT_EQ(full->height(), 1080);
    EXPECT_THROW(FrameInterpolator::shared({std::nan(""), 1080}), std::invalid_argument);
}

TEST(FrameInterpolator, SidesOf63PixelsOrLessAreUnsupported) {
    const auto narrow = FrameInterpolator::shared({63, 1080});
    EXPECT_EQ(narrow->state(), FrameInterpolator::State::idle);
    EXPECT_FALSE(FrameInterpolator::ready({63, 1080}));
    EXPECT_EQ(narrow->state(), FrameInterpolator::State::unsupported);
    EXPECT_TRUE(FrameInterpolator::ready({64, 64}));
}

TEST(FrameInterpolator, TellsTheSamePairAndTheNextFromTheLastOne) {
    Recorder recorder;
    FrameInterpolator interpolator(96, 64, recorder.processor());
    RenderContext context;
    imaging::ImageBuffer a(96, 64), b(96, 64), out(96, 64);
    const base::Rect crop{0, 0, 1920, 1080}, other{10, 0, 1900, 1069};
    const auto frame = [&](double t0, const base::Rect& c) {
        return interpolator.frame(a.view(), b.view(), 0.5, t0, kFrame, c, out.view(), context, Use::preview);
    };
    // The first call on an idle interpolator starts it and is answered.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(frame(10, crop));
    EXPECT_TRUE(frame(10 + kFrame, crop));
    EXPECT_TRUE(frame(10 + kFrame * 1.005, crop));  // within 1 % of a frame: the same pair
    EXPECT_TRUE(frame(10 + kFrame, other));
    EXPECT_TRUE(frame(12, other));
    EXPECT_THAT(recorder.pairs, ElementsAre(Pair::unrelated, Pair::same, Pair::same, Pair::same, Pair::next, Pair::same,
                                            Pair::unrelated, Pair::unrelated));
    EXPECT_EQ(imaging::testing::pixelAt(out.view(), 5, 5)[1], 128);

    // Pictures of another size are refused without asking the processor.
    imaging::ImageBuffer wrong(95, 64);
    EXPECT_FALSE(interpolator.frame(a.view(), b.view(), 0.5, 12, kFrame, other, wrong.view(), context, Use::preview));
    EXPECT_EQ(recorder.pairs.size(), 8u);
}

TEST(FrameInterpolator, APreviewBacksOffAFailingProcessorAndAnExportGetsItsError) {
    Recorder recorder;
    FrameInterpolator interpolator(96, 64, recorder.processor());
    RenderContext context;
    imaging::ImageBuffer a(96, 64), b(96, 64), out(96, 64);
    const base::Rect crop{0, 0, 96, 64};
    const auto preview = [&](int frame) {
        return interpolator.frame(a.view(), b.view(), 0.5, frame * kFrame, kFrame, crop, out.view(), context,
                                  Use::preview);
    };
    recorder.failing = true;
    // Failures 1, 2 and 3 are each followed by 1, 2 and 4 calls answered at once.
    std::vector<int> asked;
    for (int frame = 0; frame < 11; ++frame) {
        const std::size_t before = recorder.pairs.size();
        EXPECT_FALSE(preview(frame));
        if (recorder.pairs.size() > before) asked.push_back(frame);
    }
    EXPECT_THAT(asked, ElementsAre(0, 2, 5, 10));
    // An export is never answered at once: it gets the error.
    EXPECT_THROW(interpolator.frame(a.view(), b.view(), 0.5, 0, kFrame, crop, out.view(), context, Use::exporting),
                 imaging::ImagingError);

    // After a failure the next pair is described afresh; a success ends the back-off.
    recorder.failing = false;
    recorder.pairs.clear();
    EXPECT_TRUE(interpolator.frame(a.view(), b.view(), 0.5, 0, kFrame, crop, out.view(), context, Use::exporting));
    EXPECT_TRUE(preview(0));
    EXPECT_THAT(recorder.pairs, ElementsAre(Pair::unrelated, Pair::same));

    // However long the failures last, a preview asks again within the longest back-off.
    recorder.failing = true;
    int calls = 0, attempts = 0;
    while (attempts < 12) {
        const std::size_t before = recorder.pairs.size();
        preview(calls++);
        if (recorder.pairs.size() > before) ++attempts;
    }
    recorder.pairs.clear();
    for (int i = 0; i <= FrameInterpolator::kLongestBackOff; ++i) preview(calls++);
    EXPECT_EQ(recorder.pairs.size(), 1u);
}

TEST(FrameInterpolator, TheMiddleOfAKnownShiftIsThePictureShiftedHalfway) {
    const auto first = imaging::testing::texturePicture(256, 160);
    const auto second = imaging::testing::texturePicture(256, 160, 8, 4);
    const auto truth = imaging::testing::texturePicture(256, 160, 4, 2);
    FrameInterpolator interpolator(256, 160);
    RenderContext context;
    imaging::ImageBuffer out(256, 160), dissolved(256, 160);
    ASSERT_TRUE(interpolator.frame(first.view(), second.view(), 0.5, 0, kFrame, {0, 0, 256, 160}, out.view(), context,
                                   Use::exporting));
    imaging::dissolve(first.view(), second.view(), 0.5, dissolved.view(), context.pictures());
    const double error = interiorDifference(out.view(), truth.view(), 16);
    EXPECT_LT(error, 2.0);
    EXPECT_LT(error, interiorDifference(dissolved.view(), truth.view(), 16) / 4);
}

TEST(FrameInterpolator, MakesTheMiddleFrameOfARealClip) {
    // Frames n and n + 2 of a camera clip give frame n + 1 better than a cross-dissolve does, asked as
    // a slow-motion lane asks: the same pair at several phases, then the next pair.
    media::VideoFrameReader reader(media::Asset::open(testing::sharedFixture("camera/max-heromode.mp4")));
    std::vector<std::shared_ptr<const media::VideoFrame>> frames;
    for (int i = 0; i < 125; ++i) {
        auto frame = reader.next();
        ASSERT_TRUE(frame);
        if (i >= 120) frames.push_back(std::move(frame));
    }
    const base::ConstPixelView f120 = frames[0]->pixels();
    const auto interpolator =
        FrameInterpolator::shared({static_cast<double>(f120.width), static_cast<double>(f120.height)});
    RenderContext context;
    imaging::ImageBuffer out(f120.width, f120.height), dissolved(f120.width, f120.height);
    const base::Rect crop{0, 0, static_cast<double>(f120.width), static_cast<double>(f120.height)};
    for (const double phase : {0.25, 0.5}) {
        ASSERT_TRUE(interpolator->frame(f120, frames[2]->pixels(), phase, 0, 2 * kFrame, crop, out.view(), context,
                                        Use::exporting));
    }
    const double error = interiorDifference(out.view(), frames[1]->pixels(), 8);
    imaging::dissolve(f120, frames[2]->pixels(), 0.5, dissolved.view(), context.pictures());
    const double dissolveError = interiorDifference(dissolved.view(), frames[1]->pixels(), 8);
    EXPECT_LT(error, dissolveError * 0.8);
    EXPECT_LT(error, 6.0);

    ASSERT_TRUE(interpolator->frame(frames[2]->pixels(), frames[4]->pixels(), 0.5, 2 * kFrame, 2 * kFrame, crop,
                                    out.view(), context, Use::exporting));
    EXPECT_LT(interiorDifference(out.view(), frames[3]->pixels(), 8), 6.0);
}

}  // namespace
}  // namespace quarrow
