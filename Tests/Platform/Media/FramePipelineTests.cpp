#include "Platform/Media/FramePipeline.h"

#include "CompositionSupport.h"
#include "MediaFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace quarrow::media::detail {
namespace {

using testing::fixture;
using testing::shownIndex;

// An index clip played frame for frame, drawn by `compositor`: by default the 59.94 fps one (H.264 with
// B-frames, a keyframe every 30 frames).
struct Played {
    std::shared_ptr<Composition> composition = std::make_shared<Composition>();
    std::shared_ptr<VideoComposition> video = std::make_shared<VideoComposition>();

    Played(std::function<std::shared_ptr<Compositor>()> compositor, std::optional<Size> previewSize = std::nullopt,
           const char* name = "count-5994.mp4", MediaTime frame = MediaTime(1001, 60000)) {
        const auto clip = *AssetTrack::first(Asset::open(fixture(name)), TrackKind::video);
        CompositionTrack& track = *composition->addTrack(TrackKind::video);
        const TimeRange whole(MediaTime(), MediaTime(2, 1));
        track.insertTimeRange(whole, clip, {});
        video->frameDuration = frame;
        video->renderSize = {128, 64};
        video->instructions.push_back(
            std::make_shared<testing::TestInstruction>(whole, std::vector<int>{track.trackID()}, nullptr, previewSize));
        video->customCompositor = [make = std::move(compositor)](CompositorUse) { return make(); };
    }
};

// Takes the next frame and checks that it is frame `k` showing source frame `k`.
void expectNext(FramePipeline& pipeline, int k) {
    const auto rendered = pipeline.next();
    ASSERT_TRUE(rendered);
    ASSERT_EQ(rendered->index, k);
    ASSERT_EQ(rendered->result.status, CompositionResult::Status::composed);
    EXPECT_EQ(shownIndex(*rendered->result.frame), k);
}

TEST(FramePipeline, ARunPlaysOnPastItsEndWithoutStartingOver) {
    const auto compositor = std::make_shared<testing::CopyCompositor>(4);
    const Played played([compositor] { return compositor; });
    FramePipeline pipeline(played.composition, played.video, CompositorUse::preview, 16);
    // Frame 10 may show the keyframe before it, within the tolerance; those after it come exact, decoded on
    // from where the source stands.
    pipeline.restart(10, 11, MediaTime(1, 2));
    const auto first = pipeline.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->index, 10);
    pipeline.playOn(40);
    for (int k = 11; k < 40; ++k) expectNext(pipeline, k);
    EXPECT_FALSE(pipeline.next());
    EXPECT_EQ(pipeline.seekCountForTesting(), 1);
    // An end before the run's changes nothing.
    pipeline.playOn(20);
    EXPECT_FALSE(pipeline.next());
}

TEST(FramePipeline, CatchingUpMovesASourceBehindOnToTheKeyframeByTheLatestFrame) {
    struct Row {
        const char* name;
        const char* clip;
        int taken;            // frames taken before the request, from 0
        std::int64_t latest;  // of the request
        int jumpsTo;          // the frame the run moves on to; −1: none
    };
    // The H.264 clip's keyframes start frames 0, 30, 60 and 90, the HEVC one's (open GOPs) 0, 15, 30 and 45.
    // With 16 frames under way, the source's next picture is for frame `taken` + 16 when the request comes.
    const Row rows[] = {
        {"a keyframe by the latest frame", "count-5994.mp4", 1, 35, 30},
        {"a keyframe of an open GOP by the latest frame", "count-2997.mov", 1, 33, 30},
        {"none by the latest frame: decoding on", "count-5994.mp4", 1, 29, -1},
        {"a keyframe near enough to decode on", "count-5994.mp4", 9, 35, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto compositor = std::make_shared<testing::CopyCompositor>(4);
        const bool hevc = std::string_view(row.clip).ends_with(".mov");
        const Played played([compositor] { return compositor; }, std::nullopt, row.clip,
                            hevc ? MediaTime(1001, 30000) : MediaTime(1001, 60000));
        FramePipeline pipeline(played.composition, played.video, CompositorUse::preview, 16);
        const int count = hevc ? 60 : 120;
        pipeline.restart(0, count);
        for (int k = 0; k < row.taken; ++k) expectNext(pipeline, k);
        ASSERT_TRUE(compositor->waitForSubmitted(row.taken + 16));
        pipeline.catchUp(row.latest);
        // The frames made before the source acts come in order, with those its decoder had under way; then,
        // with a keyframe, the keyframe's frame and those after it, each showing its own picture, and none
        // between.
        std::vector<int> handed;
        while (handed.size() < 60) {
            const auto rendered = pipeline.next();
            if (!rendered) break;
            ASSERT_EQ(rendered->result.status, CompositionResult::Status::composed);
            ASSERT_EQ(shownIndex(*rendered->result.frame), rendered->index);
            handed.push_back(static_cast<int>(rendered->index));
        }
        ASSERT_FALSE(handed.empty());
        const auto gap = std::adjacent_find(handed.begin(), handed.end(), [](int a, int b) { return b != a + 1; });
        EXPECT_EQ(handed.front(), row.taken);
        if (row.jumpsTo < 0) {
            EXPECT_EQ(gap, handed.end());
            EXPECT_EQ(pipeline.seekCountForTesting(), 1);
        } else {
            // What the source had decoded or under way when it moved is shown, not thrown away.
            ASSERT_NE(gap, handed.end());
            EXPECT_GE(*gap, row.taken + 16);
            EXPECT_LT(*gap, row.jumpsTo);
            EXPECT_EQ(*(gap + 1), row.jumpsTo);
            EXPECT_EQ(std::adjacent_find(gap + 1, handed.end(), [](int a, int b) { return b != a + 1; }), handed.end());
            EXPECT_EQ(pipeline.seekCountForTesting(), 2);
        }
    }
}

TEST(FramePipeline, ARestartOverPicturesJustMadeTakesThemWithoutSeekingBack) {
    struct Row {
        const char* name;
        std::int64_t first;
        std::int64_t end;
    };
    // Frames 0 … 23 taken, 24 … 39 made ahead: a timeline jump while playing (a live edit's redraw)
    // starts over at the frame due, and a step back while paused asks for a frame just made again.
    const Row rows[] = {
        {"playing on from a frame made ahead", 26, 120},
        {"a frame made a moment ago, alone", 30, 31},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto compositor = std::make_shared<testing::CopyCompositor>(4);
        const Played played([compositor] { return compositor; });
        FramePipeline pipeline(played.composition, played.video, CompositorUse::preview, 16);
        pipeline.restart(0, 120);
        for (int k = 0; k < 24; ++k) expectNext(pipeline, k);
        ASSERT_TRUE(compositor->waitForSubmitted(40));
        pipeline.restart(row.first, row.end);
        for (std::int64_t k = row.first; k < std::min<std::int64_t>(row.end, 50); ++k) {
            expectNext(pipeline, static_cast<int>(k));
        }
        EXPECT_EQ(pipeline.seekCountForTesting(), 1);
    }
}

TEST(FramePipeline, APreviewTakesSourcePicturesAtTheSizeItsInstructionAsksFor) {
    struct Row {
        const char* name;
        CompositorUse use;
        std::optional<Size> asked;
        Size expected;
    };
    const Row rows[] = {
        {"a preview asking for smaller pictures", CompositorUse::preview, Size{64, 32}, {64, 32}},
        {"a preview asking for nothing", CompositorUse::preview, std::nullopt, {128, 64}},
        {"a preview asking for larger pictures", CompositorUse::preview, Size{256, 128}, {128, 64}},
        {"an export", CompositorUse::exporting, Size{64, 32}, {128, 64}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The compositor hands the source picture through, so the frame shows its size.
        const Played played([] { return std::make_shared<testing::ReversingCompositor>(1); }, row.asked);
        FramePipeline pipeline(played.composition, played.video, row.use, 4);
        pipeline.restart(10, 20);
        for (int k = 10; k < 20; ++k) {
            const auto rendered = pipeline.next();
            ASSERT_TRUE(rendered);
            ASSERT_TRUE(rendered->result.frame);
            EXPECT_EQ(rendered->result.frame->size(), row.expected);
            EXPECT_EQ(shownIndex(*rendered->result.frame), k);
        }
    }
}

}  // namespace
}  // namespace quarrow::media::detail
