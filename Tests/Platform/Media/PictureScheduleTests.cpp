#include "Platform/Media/PictureSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace quarrow::media::detail {
namespace {

using namespace std::chrono_literals;
using Step = PictureSchedule::Step;

const MediaTime kFrame(1, 25);

// Frames that come only when the test lets them: each restart is noted and drops what was under way;
// `finish(n)` lets the next n frames of the current run through.
class FakeFrames final : public PictureSchedule::Frames {
public:
    struct Run {
        std::int64_t first;
        std::int64_t end;
        MediaTime tolerance;
        friend bool operator==(const Run&, const Run&) = default;
    };

    MediaTime frameDuration() const override { return kFrame; }
    std::int64_t frameCount(MediaTime) const override { return count; }
    void restart(std::int64_t first, std::int64_t end, MediaTime tolerance) override {
        runs.push_back({first, end, tolerance});
        next_ = first;
        end_ = end;
        finished_ = 0;
    }
    // Frames from `first` on that were let through stay ready.
    void skipTo(std::int64_t first, std::int64_t latest) override {
        skips.push_back({first, latest});
        next_ = std::max(next_, first);
    }
    std::optional<FramePipeline::Rendered> tryNext() override {
        if (finished_ == 0 || next_ >= end_) return std::nullopt;
        --finished_;
        return FramePipeline::Rendered{next_++, {CompositionResult::Status::composed, nullptr, nullptr}};
    }
    void finish(int frames = 1) { finished_ += frames; }

    std::int64_t count = 100;
    std::vector<Run> runs;
    std::vector<std::pair<std::int64_t, std::int64_t>> skips;  // first, latest

private:
    std::int64_t next_ = 0;
    std::int64_t end_ = 0;
    int finished_ = 0;
};

std::shared_ptr<const PlayerItem> anItem() {
    static const auto item = [] {
        PlayerItem made;
        made.composition = std::make_shared<Composition>();
        return std::make_shared<const PlayerItem>(std::move(made));
    }();
    return item;
}

// The player paused at `time`, with the seek `seekID` under way (0: none).
PlayerSnapshot paused(MediaTime time, std::uint64_t timeline, std::uint64_t seekID = 0, bool redraw = false,
                      MediaTime tolerance = {}) {
    PlayerSnapshot s;
    s.item = anItem();
    s.time = s.anchorTime = time;
    s.timeline = timeline;
    s.seekID = seekID;
    s.redraw = redraw;
    s.tolerance = tolerance;
    return s;
}

// The player at rate 1, at `time` when the clock reads `clock`, having started from `from` at clock zero.
PlayerSnapshot playing(MediaTime time, std::uint64_t timeline, MediaTime from = {}, bool redraw = false) {
    PlayerSnapshot s = paused(time, timeline, 0, redraw);
    s.rate = 1;
    s.anchorTime = from;
    return s;
}

std::int64_t shownBy(const Step& step) { return step.show ? step.show->index : -1; }

TEST(PictureSchedule, APausedSeekRendersTheFrameThatHoldsTheTimeAlone) {
    PictureSchedule schedule;
    FakeFrames frames;
    const MediaTime tolerance(1, 10);
    const PlayerSnapshot seek = paused(kFrame * 10 + MediaTime(1, 90000), 1, 1, false, tolerance);
    Step step = schedule.step(seek, &frames);
    EXPECT_EQ(frames.runs, (std::vector<FakeFrames::Run>{{10, 11, tolerance}}));
    EXPECT_FALSE(step.show || step.seekDone || step.again);
    EXPECT_EQ(step.wakeAt, PlaybackClock::kNever);
    // Woken before the frame is there: the render under way goes on.
    step = schedule.step(seek, &frames);
    EXPECT_EQ(frames.runs.size(), 1u);
    EXPECT_FALSE(step.show || step.seekDone);

    frames.finish();
    step = schedule.step(seek, &frames);
    EXPECT_EQ(shownBy(step), 10);
    EXPECT_TRUE(step.seekDone && step.redrawDone && step.again);
    EXPECT_EQ(schedule.shown(), 10);

    // Nothing more to do once it is on screen; a seek within the same frame is done without rendering.
    step = schedule.step(paused(seek.time, 1), &frames);
    EXPECT_FALSE(step.show || step.seekDone || step.again);
    step = schedule.step(paused(kFrame * 10, 2, 2), &frames);
    EXPECT_FALSE(step.show);
    EXPECT_TRUE(step.seekDone && step.again);
    EXPECT_EQ(frames.runs.size(), 1u);

    // A redraw renders the frame on screen again.
    step = schedule.step(paused(kFrame * 10, 3, 0, true), &frames);
    EXPECT_EQ(frames.runs.back(), (FakeFrames::Run{10, 11, MediaTime()}));
    frames.finish();
    step = schedule.step(paused(kFrame * 10, 3, 0, true), &frames);
    EXPECT_EQ(shownBy(step), 10);
    EXPECT_TRUE(step.redrawDone);
    EXPECT_FALSE(step.seekDone);
}

TEST(PictureSchedule, ASeekCutShortRendersOnlyTheLaterOne) {
    struct Row {
        const char* name;
        MediaTime second;  // where the later seek goes
        std::int64_t expected;
    };
    const Row rows[] = {
        {"to another frame", kFrame * 40, 40},
        {"to the same frame, as another seek", kFrame * 30, 30},
        {"back to the frame on screen", kFrame * 5, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PictureSchedule schedule;
        FakeFrames frames;
        schedule.step(paused(kFrame * 5, 1), &frames);
        frames.finish();
        schedule.step(paused(kFrame * 5, 1), &frames);
        ASSERT_EQ(schedule.shown(), 5);

        schedule.step(paused(kFrame * 30, 2, 1), &frames);
        const Step step = schedule.step(paused(row.second, 3, 2), &frames);
        EXPECT_FALSE(step.seekDone);
        EXPECT_EQ(frames.runs.back(), (FakeFrames::Run{row.expected, row.expected + 1, MediaTime()}));
        EXPECT_EQ(frames.runs.size(), 3u);
        frames.finish();
        const Step done = schedule.step(paused(row.second, 3, 2), &frames);
        EXPECT_EQ(shownBy(done), row.expected);
        EXPECT_TRUE(done.seekDone);
    }
}

TEST(PictureSchedule, StreamingStartsAfterTheFrameOnScreen) {
    struct Row {
        const char* name;
        bool shown;  // frame 10 on screen before playing
        bool redraw;
        std::int64_t first;
    };
    const Row rows[] = {
        {"nothing on screen", false, false, 10},
        {"the frame on screen", true, false, 11},
        {"the frame on screen, to be redrawn", true, true, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PictureSchedule schedule;
        FakeFrames frames;
        if (row.shown) {
            schedule.step(paused(kFrame * 10, 1), &frames);
            frames.finish();
            schedule.step(paused(kFrame * 10, 1), &frames);
            ASSERT_EQ(schedule.shown(), 10);
        }
        const Step step = schedule.step(playing(kFrame * 10, 2, kFrame * 10, row.redraw), &frames);
        EXPECT_EQ(frames.runs.back(), (FakeFrames::Run{row.first, 100, MediaTime()}));
        EXPECT_TRUE(step.redrawDone);
        EXPECT_FALSE(step.show);
    }
}

TEST(PictureSchedule, HandsStreamedFramesOverWhenTheyAreDue) {
    PictureSchedule schedule;
    FakeFrames frames;
    schedule.step(playing(MediaTime(), 1), &frames);
    frames.finish(2);
    EXPECT_EQ(shownBy(schedule.step(playing(MediaTime(), 1), &frames)), 0);

    // Frame 1 is ready before its time: held, and the thread wakes when it is due.
    Step step = schedule.step(playing(MediaTime(1, 50), 1), &frames);
    EXPECT_FALSE(step.show || step.again);
    EXPECT_EQ(step.wakeAt, 40ms);
    step = schedule.step(playing(kFrame, 1), &frames);
    EXPECT_EQ(shownBy(step), 1);
    EXPECT_TRUE(step.again);
    EXPECT_EQ(frames.runs.size(), 1u);

    // Nothing ready: the pipeline wakes the thread.
    step = schedule.step(playing(kFrame * 2, 1), &frames);
    EXPECT_FALSE(step.show);
    EXPECT_EQ(step.wakeAt, PlaybackClock::kNever);
}

TEST(PictureSchedule, LateFramesGiveWayToReadyOnesAndAFarLateOneMovesTheStreamOn) {
    PictureSchedule schedule;
    FakeFrames frames;
    schedule.step(playing(MediaTime(), 1), &frames);
    frames.finish(3);
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 2, 1), &frames)), 2);  // 0 and 1 skipped
    EXPECT_EQ(frames.runs.size(), 1u);

    // Four frames late, the stream goes on; five late, it moves on to the time without starting over,
    // which would send the sources back to a keyframe.
    frames.finish();
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 7, 1), &frames)), 3);
    schedule.step(playing(kFrame * 7, 1), &frames);
    EXPECT_TRUE(frames.skips.empty());
    frames.finish();
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 9, 1), &frames)), 4);
    EXPECT_EQ(frames.skips, (std::vector<std::pair<std::int64_t, std::int64_t>>{{9, 9}}));
    schedule.step(playing(kFrame * 9, 1), &frames);
    EXPECT_EQ(frames.runs.size(), 1u);
    frames.finish();
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 9, 1), &frames)), 9);
    EXPECT_EQ(frames.skips.size(), 1u);
}

TEST(PictureSchedule, AStreamThatCannotKeepUpMovesOnByWhatItLostAndLetsItsSourcesStartAtAKeyframe) {
    using Skip = std::pair<std::int64_t, std::int64_t>;  // first, latest
    PictureSchedule schedule;
    FakeFrames frames;
    schedule.step(playing(MediaTime(), 1), &frames);
    frames.finish();
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 9, 1), &frames)), 0);
    EXPECT_EQ(frames.skips, (std::vector<Skip>{{9, 9}}));  // decoding on

    // Behind again before making up for it: on by as late as the frames came, 9 so far, with a keyframe up
    // to 5 s (125 frames) further; then by 20.
    frames.finish();
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 20, 1), &frames)), 9);
    EXPECT_EQ(frames.skips.back(), (Skip{29, 99}));
    frames.finish();
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 40, 1), &frames)), 29);
    EXPECT_EQ(frames.skips.back(), (Skip{60, 99}));

    // Frames on time take a frame each off the lead.
    for (std::int64_t k = 60; k < 70; ++k) {
        frames.finish();
        EXPECT_EQ(shownBy(schedule.step(playing(kFrame * k, 1), &frames)), k);
    }
    frames.finish();
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 80, 1), &frames)), 70);
    EXPECT_EQ(frames.skips.back(), (Skip{99, 99}));
    EXPECT_EQ(frames.runs.size(), 1u);
}

TEST(PictureSchedule, AJumpOfTheTimelineStartsTheStreamOver) {
    PictureSchedule schedule;
    FakeFrames frames;
    schedule.step(playing(MediaTime(), 1), &frames);
    frames.finish();
    schedule.step(playing(MediaTime(), 1), &frames);
    // A rate change while frame 0 shows: the stream starts over after it.
    schedule.step(playing(MediaTime(), 2), &frames);
    EXPECT_EQ(frames.runs, (std::vector<FakeFrames::Run>{{0, 100, {}}, {1, 100, {}}}));
    // A pause renders nothing more; playing on starts again after the frame on screen.
    const Step pause = schedule.step(paused(MediaTime(1, 50), 3), &frames);
    EXPECT_FALSE(pause.show || pause.again);
    EXPECT_EQ(frames.runs.size(), 2u);
    schedule.step(playing(MediaTime(1, 50), 4, MediaTime(1, 50)), &frames);
    EXPECT_EQ(frames.runs.back(), (FakeFrames::Run{1, 100, {}}));
}

TEST(PictureSchedule, WithoutFramesASeekOrRedrawIsDoneAtOnce) {
    FakeFrames empty;
    empty.count = 0;
    for (FakeFrames* frames : {static_cast<FakeFrames*>(nullptr), &empty}) {
        SCOPED_TRACE(frames ? "no frames before the end" : "no pictures");
        PictureSchedule schedule;
        const Step step = schedule.step(paused(kFrame * 3, 1, 1, true), frames);
        EXPECT_TRUE(step.seekDone && step.redrawDone);
        EXPECT_FALSE(step.show || step.again);
        EXPECT_FALSE(schedule.step(paused(kFrame * 3, 1), frames).seekDone);
    }
    EXPECT_TRUE(empty.runs.empty());
}

}  // namespace
}  // namespace quarrow::media::detail
