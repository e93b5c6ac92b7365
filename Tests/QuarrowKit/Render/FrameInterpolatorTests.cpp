/*
 * Checks when in-between frames are made, what each processor is told about successive frame
 * pairs, and how good the pictures are. Most tests hand the interpolator a factory of fake
 * processors that log the Pair they receive and write grey, so call order and back-off can be read
 * from the log. The interpolator keeps state from call to call (a processor for each track and
 * picture size, its last pair, its failures), so the order of the calls in a test is part of what
 * it checks. The last two tests use the real processor and compare its pictures with known middle
 * frames and with a plain dissolve.
 */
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

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

namespace quarrow {
namespace {

using Pair = imaging::FlowInterpolator::Pair;
using Use = FrameInterpolator::Use;
using ::testing::ElementsAre;

// About 33.4 ms, one frame at 29.97 frames a second; the tests use it as the distance between the
// two pictures of a pair.
constexpr double kFrame = 1001.0 / 30000;

// Processors that write grey and note how each pair was described to them, each processor apart, or fail
// while asked to.
struct Recorder {
    std::mutex lock;
    // One entry for each call of the factory, in the order of the calls, so index 0 is the
    // processor made first.
    std::vector<std::vector<Pair>> byProcessor;  // guarded by lock
    std::vector<Pair> pairs;                     // all of them in order; guarded by lock
    // Read without the lock, so the tests change it only between calls made on a single thread.
    bool failing = false;

    // Both lambdas hold a pointer to this recorder, so it must outlive the interpolator; the tests
    // declare it first, which destroys it last.
    FrameInterpolator::ProcessorFactory factory() {
        return [this] {
            std::size_t index = 0;
            {
                // Taking the index and adding the entry under one lock keeps two processors made
                // at the same time from sharing an entry.
                const std::lock_guard guard(lock);
                index = byProcessor.size();
                byProcessor.emplace_back();
            }
            return [this, index](const base::ConstPixelView&, const base::ConstPixelView&, double,
                                 const base::PixelView& out, Pair pair, imaging::Context& context) {
                {
                    const std::lock_guard guard(lock);
                    byProcessor[index].push_back(pair);
                    pairs.push_back(pair);
                }
                // Thrown after the pair is noted, so a failed attempt still counts as the
                // processor having been asked.
                if (failing) throw imaging::ImagingError("frame interpolation", "the flow found nothing to follow");
                imaging::fill(out, {0.5, 0.5, 0.5, 1}, context);
            };
        };
    }
};

// Mean difference without a border on each side, where motion brings in content that one of the
// pictures does not have. A border of 16 leaves 224x128 of a 256x160 picture.
double interiorDifference(const base::ConstPixelView& a, const base::ConstPixelView& b, int border) {
    const imaging::PixelRect inner{border, border, a.width - 2 * border, a.height - 2 * border};
    return imaging::testing::meanDifference(imaging::subview(a, inner), imaging::subview(b, inner));
}

TEST(FrameInterpolator, SidesOf63PixelsOrLessAreNotInterpolated) {
    const struct {
        int width, height;
        bool supported;
    } rows[] = {{63, 1080, false}, {1920, 63, false}, {0, 0, false}, {64, 64, true}, {1920, 1080, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.width << "x" << row.height);
        EXPECT_EQ(FrameInterpolator::supports(row.width, row.height), row.supported);
        Recorder recorder;
        FrameInterpolator interpolator(recorder.factory());
        RenderContext context;
        imaging::ImageBuffer a(row.width, row.height), b(row.width, row.height), out(row.width, row.height);
        // Both uses give the same answer and share one processor, hence the count of 1 below. For
        // an unsupported size no processor is even made.
        for (const Use use : {Use::preview, Use::exporting}) {
            EXPECT_EQ(
                interpolator.frame(1, a.view(), b.view(), 0.5, 0, kFrame, {0, 0, 64, 64}, out.view(), context, use),
                row.supported);
        }
        EXPECT_EQ(recorder.byProcessor.size(), row.supported ? 1u : 0u);
    }
}

// The pair is told from the track's previous call: the same start time and crop make it the same
// pair, a start one frame later makes it the next, and another crop or a jump in time makes it
// unrelated.
TEST(FrameInterpolator, TellsTheSamePairAndTheNextFromTheLastOne) {
    Recorder recorder;
    FrameInterpolator interpolator(recorder.factory());
    RenderContext context;
    imaging::ImageBuffer a(96, 64), b(96, 64), out(96, 64);
    const base::Rect crop{0, 0, 1920, 1080}, other{10, 0, 1900, 1069};
    const auto frame = [&](double t0, const base::Rect& c) {
        return interpolator.frame(1, a.view(), b.view(), 0.5, t0, kFrame, c, out.view(), context, Use::preview);
    };
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(frame(10, crop));
    EXPECT_TRUE(frame(10 + kFrame, crop));
    EXPECT_TRUE(frame(10 + kFrame * 1.005, crop));  // within 1 % of a frame: the same pair
    EXPECT_TRUE(frame(10 + kFrame, other));
    EXPECT_TRUE(frame(12, other));
    // The first call has nothing before it and is unrelated, and its three repeats are the same.
    // The step of one frame is next, and the call 0.5 % of a frame beyond it is the same again.
    // The changed crop is unrelated although the time fits, and so is the jump to 12 s although
    // the crop fits.
    EXPECT_THAT(recorder.pairs, ElementsAre(Pair::unrelated, Pair::same, Pair::same, Pair::same, Pair::next, Pair::same,
                                            Pair::unrelated, Pair::unrelated));
    // Grey 0.5 is 127.5 of 255 and is stored as 128, which shows that the processor's output
    // reached the caller's picture.
    EXPECT_EQ(imaging::testing::pixelAt(out.view(), 5, 5)[1], 128);

    // Pictures of another size are refused without asking the processor.
    imaging::ImageBuffer wrong(95, 64);
    EXPECT_FALSE(
        interpolator.frame(1, a.view(), b.view(), 0.5, 12, kFrame, other, wrong.view(), context, Use::preview));
    EXPECT_EQ(recorder.pairs.size(), 8u);
}

TEST(FrameInterpolator, EachTrackKeepsFlowsOfItsOwn) {
    Recorder recorder;
    FrameInterpolator interpolator(recorder.factory());
    RenderContext context;
    imaging::ImageBuffer a(96, 64), b(96, 64), out(96, 64), small(80, 64);
    const base::Rect crop{0, 0, 1920, 1080};
    // The phase is not part of what tells pairs apart: a pair asked for at 0.25 and then at 0.75
    // is the same pair, so its flow can be used again.
    const auto frame = [&](int track, double t0, double phase = 0.5) {
        return interpolator.frame(track, a.view(), b.view(), phase, t0, kFrame, crop, out.view(), context,
                                  Use::preview);
    };
    // Two slowed lanes through a transition, drawn in turn, showing the same source time and crop.
    for (int k = 0; k < 3; ++k) {
        for (const double phase : {0.25, 0.75}) {
            EXPECT_TRUE(frame(1, 10 + k * kFrame, phase));
            EXPECT_TRUE(frame(2, 10 + k * kFrame, phase));
        }
    }
    // For each of the three start times the first phase brings a new pair and the second repeats
    // it. With flows shared between the tracks, track 2 would have been told "same" on its very
    // first call.
    const std::vector<Pair> expected{Pair::unrelated, Pair::same, Pair::next, Pair::same, Pair::next, Pair::same};
    EXPECT_THAT(recorder.byProcessor, ElementsAre(expected, expected));

    // Another picture size of a track has flows of its own too.
    EXPECT_TRUE(interpolator.frame(1, small.view(), small.view(), 0.5, 10 + 3 * kFrame, kFrame, crop, small.view(),
                                   context, Use::preview));
    // The smaller size made a third processor instead of replacing the first, which the calls
    // below still find in place.
    ASSERT_EQ(recorder.byProcessor.size(), 3u);
    EXPECT_THAT(recorder.byProcessor[2], ElementsAre(Pair::unrelated));

    // A failing track backs off alone.
    recorder.failing = true;
    EXPECT_FALSE(frame(1, 10 + 3 * kFrame));
    recorder.failing = false;
    EXPECT_FALSE(frame(1, 10 + 4 * kFrame));  // backing off: not asked
    EXPECT_TRUE(frame(2, 10 + 3 * kFrame));
    // Six calls from the loop and the one that failed; the call made while backing off left no
    // entry.
    EXPECT_EQ(recorder.byProcessor[0].size(), 7u);
    // Track 2 last drew the pair at 10 + 2 frames, so the failure of track 1 has not broken its
    // sequence.
    EXPECT_EQ(recorder.byProcessor[1].back(), Pair::next);
}

TEST(FrameInterpolator, TracksInterpolateAtOnce) {
    // Each track's processor waits, inside, for the other's: they only both return when they run at once.
    std::mutex lock;
    std::condition_variable changed;
    int inside = 0;  // guarded by lock
    const auto meeting = [&] {
        return [&](const base::ConstPixelView&, const base::ConstPixelView&, double, const base::PixelView& out, Pair,
                   imaging::Context& context) {
            std::unique_lock guard(lock);
            ++inside;
            changed.notify_all();
            // The time limit turns a wait that would last for good into an error. The use is an
            // export, so the error comes out of frame() and fails the test instead of hanging it.
            // The track that comes in second finds the condition true at once.
            if (!changed.wait_for(guard, std::chrono::seconds(60), [&] { return inside == 2; })) {
                throw imaging::ImagingError("frame interpolation", "the other track never came in");
            }
            // Released before drawing, so that neither track holds up the other's fill.
            guard.unlock();
            imaging::fill(out, {0.5, 0.5, 0.5, 1}, context);
        };
    };
    FrameInterpolator interpolator(meeting);
    imaging::ImageBuffer a(96, 64), b(96, 64);
    // Context and output belong to the call, so the two threads share only the interpolator and
    // the source pictures, which they just read.
    const auto interpolate = [&](int track) {
        RenderContext context;
        imaging::ImageBuffer out(96, 64);
        return interpolator.frame(track, a.view(), b.view(), 0.5, 0, kFrame, {0, 0, 96, 64}, out.view(), context,
                                  Use::exporting);
    };
    // The async policy matters: a deferred call would start only at get(), after the call on this
    // thread had waited in vain.
    auto second = std::async(std::launch::async, interpolate, 2);
    EXPECT_TRUE(interpolate(1));
    EXPECT_TRUE(second.get());
}

TEST(FrameInterpolator, APreviewBacksOffAFailingProcessorAndAnExportGetsItsError) {
    Recorder recorder;
    FrameInterpolator interpolator(recorder.factory());
    RenderContext context;
    imaging::ImageBuffer a(96, 64), b(96, 64), out(96, 64);
    const base::Rect crop{0, 0, 96, 64};
    const auto preview = [&](int frame) {
        return interpolator.frame(1, a.view(), b.view(), 0.5, frame * kFrame, kFrame, crop, out.view(), context,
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
    // Frame 0 fails and frame 1 is skipped; 2 fails and 3 to 4 are skipped; 5 fails and 6 to 9 are
    // skipped; 10 is asked again.
    EXPECT_THAT(asked, ElementsAre(0, 2, 5, 10));
    // An export is never answered at once: it gets the error.
    EXPECT_THROW(interpolator.frame(1, a.view(), b.view(), 0.5, 0, kFrame, crop, out.view(), context, Use::exporting),
                 imaging::ImagingError);

    // After a failure the next pair is described afresh; a success ends the back-off.
    recorder.failing = false;
    recorder.pairs.clear();
    EXPECT_TRUE(interpolator.frame(1, a.view(), b.view(), 0.5, 0, kFrame, crop, out.view(), context, Use::exporting));
    // Asked at once and told "same": the export's success cleared the preview's back-off, and both
    // uses share the track's processor and its last pair.
    EXPECT_TRUE(preview(0));
    EXPECT_THAT(recorder.pairs, ElementsAre(Pair::unrelated, Pair::same));

    // However long the failures last, a preview asks again within the longest back-off.
    recorder.failing = true;
    int calls = 0, attempts = 0;
    // Ends right after an attempt, so a full back-off lies ahead. If the wait went on doubling,
    // the twelfth failure would be followed by 2048 skipped calls; the limit has to take over
    // before that.
    while (attempts < 12) {
        const std::size_t before = recorder.pairs.size();
        preview(calls++);
        if (recorder.pairs.size() > before) ++attempts;
    }
    recorder.pairs.clear();
    // One call more than the longest back-off: the skipped calls and then exactly one attempt.
    for (int i = 0; i <= FrameInterpolator::kLongestBackOff; ++i) preview(calls++);
    EXPECT_EQ(recorder.pairs.size(), 1u);
}

// The second picture is the first moved by (8, 4), so the true middle is the same texture moved by
// (4, 2). A dissolve shows both positions at once, and the interpolated picture must come at least
// four times closer to the truth.
TEST(FrameInterpolator, TheMiddleOfAKnownShiftIsThePictureShiftedHalfway) {
    const auto first = imaging::testing::texturePicture(256, 160);
    const auto second = imaging::testing::texturePicture(256, 160, 8, 4);
    const auto truth = imaging::testing::texturePicture(256, 160, 4, 2);
    FrameInterpolator interpolator;
    RenderContext context;
    imaging::ImageBuffer out(256, 160), dissolved(256, 160);
    ASSERT_TRUE(interpolator.frame(1, first.view(), second.view(), 0.5, 0, kFrame, {0, 0, 256, 160}, out.view(),
                                   context, Use::exporting));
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
    // Frames are read in order from the start, and 120 to 124 are kept. The vector owns them,
    // which keeps the pixel views used below valid.
    for (int i = 0; i < 125; ++i) {
        auto frame = reader.next();
        ASSERT_TRUE(frame);
        if (i >= 120) frames.push_back(std::move(frame));
    }
    const base::ConstPixelView f120 = frames[0]->pixels();
    FrameInterpolator interpolator;
    RenderContext context;
    imaging::ImageBuffer out(f120.width, f120.height), dissolved(f120.width, f120.height);
    const base::Rect crop{0, 0, static_cast<double>(f120.width), static_cast<double>(f120.height)};
    // Only the picture at 0.5 is measured. The call at 0.25 comes first so that the measured one
    // is made as a repeat of a known pair.
    for (const double phase : {0.25, 0.5}) {
        ASSERT_TRUE(interpolator.frame(1, f120, frames[2]->pixels(), phase, 0, 2 * kFrame, crop, out.view(), context,
                                       Use::exporting));
    }
    const double error = interiorDifference(out.view(), frames[1]->pixels(), 8);
    imaging::dissolve(f120, frames[2]->pixels(), 0.5, dissolved.view(), context.pictures());
    const double dissolveError = interiorDifference(dissolved.view(), frames[1]->pixels(), 8);
    EXPECT_LT(error, dissolveError * 0.8);
    EXPECT_LT(error, 6.0);

    // The pictures of a pair lie two frames apart, so a start of 2 * kFrame is one spacing further
    // on and makes this the next pair; its middle is frame 123.
    ASSERT_TRUE(interpolator.frame(1, frames[2]->pixels(), frames[4]->pixels(), 0.5, 2 * kFrame, 2 * kFrame, crop,
                                   out.view(), context, Use::exporting));
    EXPECT_LT(interiorDifference(out.view(), frames[3]->pixels(), 8), 6.0);
}

}  // namespace
}  // namespace quarrow
