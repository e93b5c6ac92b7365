#include "Platform/Media/PictureSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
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
    void playOn(std::int64_t end) override {
        playOns.push_back(end);
        end_ = std::max(end_, end);
    }
    void catchUp(std::int64_t latest) override { catchUps.push_back(latest); }
    std::optional<FramePipeline::Rendered> tryNext() override {
        if (finished_ == 0 || next_ >= end_) return std::nullopt;
        --finished_;
        return FramePipeline::Rendered{next_++, {CompositionResult::Status::composed, nullptr, nullptr}};
    }
    void finish(int frames = 1) { finished_ += frames; }

    std::int64_t count = 100;
    std::vector<Run> runs;
    std::vector<std::int64_t> playOns;   // the ends asked for
    std::vector<std::int64_t> catchUps;  // the latest frames asked for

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

// The player paused at `time`, with the seek `seekID` under way (0: none), when the clock reads `clock`.
PlayerSnapshot paused(MediaTime time, std::uint64_t timeline, std::uint64_t seekID = 0, bool redraw = false,
                      MediaTime tolerance = {}, std::chrono::nanoseconds clock = {}) {
    PlayerSnapshot s;
    s.item = anItem();
    s.time = s.anchorTime = time;
    s.timeline = timeline;
    s.seekID = seekID;
    s.redraw = redraw;
    s.tolerance = tolerance;
    s.clock = clock;
    return s;
}

// The player at rate 1, at `time`, having started from `from` at clock zero.
PlayerSnapshot playing(MediaTime time, std::uint64_t timeline, MediaTime from = {}, bool redraw = false) {
    PlayerSnapshot s = paused(time, timeline, 0, redraw);
    s.rate = 1;
    s.anchorTime = from;
    s.clock = std::chrono::nanoseconds((time - from).convertedTo(1'000'000'000, Rounding::down).value);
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
        std::optional<FakeFrames::Run> restart;  // none: the run of the frame on screen plays on
    };
    const Row rows[] = {
        {"nothing on screen", false, false, FakeFrames::Run{10, 100, {}}},
        {"the frame on screen", true, false, std::nullopt},
        {"the frame on screen, to be redrawn", true, true, FakeFrames::Run{10, 100, {}}},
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
        if (row.restart) {
            EXPECT_EQ(frames.runs.back(), *row.restart);
        } else {
            EXPECT_EQ(frames.runs, (std::vector<FakeFrames::Run>{{10, 11, {}}}));
            EXPECT_EQ(frames.playOns, std::vector<std::int64_t>{100});
        }
        EXPECT_TRUE(step.redrawDone);
        EXPECT_FALSE(step.show);
        frames.finish();
        EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 11, 2, kFrame * 10, row.redraw), &frames)),
                  row.shown && !row.redraw ? 11 : 10);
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

TEST(PictureSchedule, LateFramesGiveWayToOneOnTimeOrAreShownInTurnAndAFarLateOneAsksTheSourcesToCatchUp) {
    PictureSchedule schedule;
    FakeFrames frames;
    schedule.step(playing(MediaTime(), 1), &frames);

    // Three frames at once, one of them due now: the older ones give way to it.
    frames.finish(3);
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 2, 1), &frames)), 2);

    // Three frames at once, all two frames late or more: each is shown in turn, three quarters of a frame
    // (30 ms) after the one before.
    frames.finish(3);
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 7, 1), &frames)), 3);
    const Step wait = schedule.step(playing(kFrame * 7, 1), &frames);
    EXPECT_FALSE(wait.show);
    EXPECT_EQ(wait.wakeAt, 310ms);
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 8, 1), &frames)), 4);
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 9, 1), &frames)), 5);
    EXPECT_TRUE(frames.catchUps.empty());

    // Shown more than four frames late, a frame asks the sources to catch up at a keyframe by 0.1 s (3 frames)
    // past the time, the last frame at most.
    frames.finish();
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 11, 1), &frames)), 6);
    EXPECT_EQ(frames.catchUps, std::vector<std::int64_t>{14});
    frames.finish();
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 98, 1), &frames)), 7);
    EXPECT_EQ(frames.catchUps, (std::vector<std::int64_t>{14, 99}));
    EXPECT_EQ(frames.runs.size(), 1u);
}

// A source that decodes one picture at a time, each taking `decode` on the clock, in order and at most
// `kWindow` frames ahead of the frame taken last, with a keyframe every `keyframeEvery` frames. Asked to
// catch up, it moves at its next picture to the first keyframe after it when that is by the latest frame and
// more than 8 pictures ahead, leaving out the frames between, as the frame pipeline does.
class ScriptedSource final : public PictureSchedule::Frames {
public:
    static constexpr std::int64_t kCount = 1000;
    static constexpr std::int64_t kWindow = 16;

    // `burst`: the pictures come out that many at once, as threads that a busy machine runs in turns make them.
    ScriptedSource(std::chrono::nanoseconds decode, std::int64_t keyframeEvery, std::size_t burst = 1)
        : decode_(decode), keyframeEvery_(keyframeEvery), burst_(burst) {}

    MediaTime frameDuration() const override { return kFrame; }
    std::int64_t frameCount(MediaTime) const override { return kCount; }
    void restart(std::int64_t first, std::int64_t end, MediaTime) override {
        next_ = position_ = first;
        end_ = end;
        ready_.clear();
        pending_.clear();
        leftOut_.clear();
        decoding_ = -1;
    }
    void playOn(std::int64_t end) override { end_ = std::max(end_, end); }
    void catchUp(std::int64_t latest) override { catchUp_ = latest; }
    std::optional<FramePipeline::Rendered> tryNext() override {
        for (const auto& [first, end] : leftOut_) {
            if (first <= next_ && next_ < end) next_ = end;
        }
        if (std::find(ready_.begin(), ready_.end(), next_) == ready_.end()) return std::nullopt;
        std::erase(ready_, next_);
        return FramePipeline::Rendered{next_++, {CompositionResult::Status::composed, nullptr, nullptr}};
    }

    // Decodes what it can by `now`.
    void decodeUntil(std::chrono::nanoseconds now) {
        for (;;) {
            if (decoding_ >= 0) {
                if (doneAt_ > now) return;
                pending_.push_back(decoding_);
                if (pending_.size() >= burst_) release();
                position_ = decoding_ + 1;
                free_ = doneAt_;
                decoding_ = -1;
                ++decoded;
            }
            if (position_ >= end_ || position_ - next_ >= kWindow) {
                // Idle until there is room.
                if (position_ < end_) idle += now - free_;
                free_ = now;
                return;
            }
            if (catchUp_ >= 0) {
                const std::int64_t latest = std::exchange(catchUp_, -1);
                const std::int64_t keyframe = (position_ + keyframeEvery_ - 1) / keyframeEvery_ * keyframeEvery_;
                if (position_ < latest && keyframe <= latest && keyframe - position_ > 8) {
                    release();
                    leftOut_.emplace_back(position_, keyframe);
                    position_ = keyframe;
                    ++jumps;
                }
            }
            decoding_ = position_;
            doneAt_ = free_ + decode_;
        }
    }

    int decoded = 0;
    int jumps = 0;
    std::chrono::nanoseconds idle{};  // with every picture it may decode ahead decoded

private:
    void release() {
        ready_.insert(ready_.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }

    const std::chrono::nanoseconds decode_;
    const std::int64_t keyframeEvery_;
    const std::size_t burst_;
    std::int64_t next_ = 0;      // the next frame to hand over
    std::int64_t position_ = 0;  // the next picture to decode
    std::int64_t end_ = 0;
    std::vector<std::int64_t> ready_;
    std::vector<std::int64_t> pending_;                           // decoded, to come out with the rest of their burst
    std::vector<std::pair<std::int64_t, std::int64_t>> leftOut_;  // from, before
    std::int64_t decoding_ = -1;
    std::chrono::nanoseconds doneAt_{};
    std::chrono::nanoseconds free_{};
    std::int64_t catchUp_ = -1;
};

TEST(PictureSchedule, AStreamWhoseSourcesDecodeSlowerThanTheyPlayShowsWhatTheyDecodeWithoutJumpingAheadToIdle) {
    struct Row {
        const char* name;
        std::chrono::microseconds decode;  // a picture's; a frame lasts 40 ms
        std::int64_t keyframeEvery;
        std::size_t burst = 1;
    };
    const Row rows[] = {
        {"keeping up", 30ms, 25},
        {"keeping up, in bursts of three", 30ms, 25, 3},
        {"a keyframe a second, at 0.9 of the rate", 44'444us, 25},
        {"a keyframe a second, at 0.8 of the rate, in bursts of three", 50ms, 25, 3},
        {"a keyframe a second, at half the rate", 80ms, 25},
        {"a keyframe a second, at a fifth of the rate", 200ms, 25},
        {"250 frames apart, at 0.7 of the rate", 57'143us, 250},
    };
    constexpr auto kLength = 30s;
    constexpr std::int64_t kFrames = kLength / 40ms;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedSource source(row.decode, row.keyframeEvery, row.burst);
        PictureSchedule schedule;
        int shown = 0;
        std::int64_t mostLate = 0;
        std::chrono::nanoseconds lastShown{};
        std::chrono::nanoseconds longestStill{};
        for (std::chrono::nanoseconds now{}; now <= kLength; now += 1ms) {
            source.decodeUntil(now);
            PlayerSnapshot s =
                playing(MediaTime(std::chrono::duration_cast<std::chrono::milliseconds>(now).count(), 1000), 1);
            s.clock = now;
            for (;;) {
                const Step step = schedule.step(s, &source);
                if (step.show) {
                    ++shown;
                    mostLate = std::max(mostLate, s.time.floorDivided(kFrame) - step.show->index);
                    longestStill = std::max(longestStill, now - lastShown);
                    lastShown = now;
                }
                if (!step.again) break;
            }
        }
        // Every picture decoded but a few is shown; the picture never stands still for long; and frames come at
        // most as late as the part of a keyframe interval that the source cannot decode in time, and a little.
        const double rate = std::min(1.0, 40ms / std::chrono::duration<double, std::milli>(row.decode));
        EXPECT_GE(shown, 0.9 * std::min<double>(kFrames, kLength / row.decode));
        EXPECT_GE(shown, 0.93 * source.decoded);
        EXPECT_LE(longestStill, std::max<std::chrono::nanoseconds>(250ms, 2 * row.decode));
        EXPECT_LE(mostLate, static_cast<std::int64_t>((1 - rate) * row.keyframeEvery) + 16);
        // A source that cannot keep up never waits for the time to reach what it decoded (it moved on too far).
        if (rate < 1) {
            EXPECT_LE(source.idle, 100ms);
        }
        if (rate == 1) {
            EXPECT_EQ(source.jumps, 0);
            EXPECT_LE(mostLate, static_cast<std::int64_t>(row.burst));
        }
    }
}

TEST(PictureSchedule, APlaybackThatStartsAtTheFrameOnScreenGoesOnThroughTheRunAndAJumpStartsOver) {
    PictureSchedule schedule;
    FakeFrames frames;
    schedule.step(playing(MediaTime(), 1), &frames);
    frames.finish();
    EXPECT_EQ(shownBy(schedule.step(playing(MediaTime(), 1), &frames)), 0);
    // A rate change, a pause and playing on while frame 0 shows: the run goes on.
    schedule.step(playing(MediaTime(), 2), &frames);
    const Step pause = schedule.step(paused(MediaTime(1, 50), 3), &frames);
    EXPECT_FALSE(pause.show || pause.again);
    schedule.step(playing(MediaTime(1, 50), 4, MediaTime(1, 50)), &frames);
    EXPECT_EQ(frames.runs, (std::vector<FakeFrames::Run>{{0, 100, {}}}));
    frames.finish();
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame, 4, MediaTime(1, 50)), &frames)), 1);

    // A redraw while playing starts over at the frame due; a seek renders its frame alone.
    schedule.step(playing(kFrame, 5, kFrame, true), &frames);
    EXPECT_EQ(frames.runs.back(), (FakeFrames::Run{1, 100, {}}));
    schedule.step(paused(kFrame * 30, 6, 1), &frames);
    EXPECT_EQ(frames.runs.back(), (FakeFrames::Run{30, 31, {}}));
}

TEST(PictureSchedule, APausedFrameThatStaysHasTheFramesAfterItRenderedAheadForPlayOrAStepForward) {
    const auto at = [](int ms) { return std::chrono::nanoseconds(std::chrono::milliseconds(ms)); };
    PictureSchedule schedule;
    FakeFrames frames;
    // A seek to frame 10 with the clock at 1 s.
    schedule.step(paused(kFrame * 10, 1, 1, false, {}, at(1000)), &frames);
    frames.finish();
    EXPECT_EQ(shownBy(schedule.step(paused(kFrame * 10, 1, 1, false, {}, at(1000)), &frames)), 10);

    // Until it has stayed 0.15 s, the thread only waits for then.
    Step step = schedule.step(paused(kFrame * 10, 1, 0, false, {}, at(1100)), &frames);
    EXPECT_EQ(step.wakeAt, at(1150));
    EXPECT_TRUE(frames.playOns.empty());
    step = schedule.step(paused(kFrame * 10, 1, 0, false, {}, at(1150)), &frames);
    EXPECT_EQ(frames.playOns, std::vector<std::int64_t>{100});
    EXPECT_EQ(step.wakeAt, PlaybackClock::kNever);
    EXPECT_FALSE(schedule.step(paused(kFrame * 10, 1, 0, false, {}, at(1300)), &frames).show);

    // A step forward takes frame 11 as it was rendered ahead, and Play goes on with 12.
    frames.finish(3);
    step = schedule.step(paused(kFrame * 11, 2, 2, false, {}, at(1400)), &frames);
    EXPECT_EQ(shownBy(step), 11);
    EXPECT_TRUE(step.seekDone);
    schedule.step(playing(kFrame * 11, 3, kFrame * 11), &frames);
    EXPECT_EQ(shownBy(schedule.step(playing(kFrame * 12, 3, kFrame * 11), &frames)), 12);
    EXPECT_EQ(frames.runs.size(), 1u);
    EXPECT_EQ(frames.playOns.size(), 1u);
}

TEST(PictureSchedule, AFrameReplacedBeforeItHasStayedIsNotRenderedAheadOf) {
    const auto at = [](int ms) { return std::chrono::nanoseconds(std::chrono::milliseconds(ms)); };
    struct Row {
        const char* name;
        PlayerSnapshot replacing;  // at 1.1 s
        std::int64_t shown;
    };
    const Row rows[] = {
        {"a seek to another frame", paused(kFrame * 20, 2, 2, false, {}, at(1100)), 20},
        {"a redraw", paused(kFrame * 10, 2, 0, true, {}, at(1100)), 10},
        {"a seek to the next frame", paused(kFrame * 11, 2, 2, false, {}, at(1100)), 11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PictureSchedule schedule;
        FakeFrames frames;
        schedule.step(paused(kFrame * 10, 1, 1, false, {}, at(1000)), &frames);
        frames.finish();
        schedule.step(paused(kFrame * 10, 1, 1, false, {}, at(1000)), &frames);

        schedule.step(row.replacing, &frames);
        EXPECT_EQ(frames.runs.back(), (FakeFrames::Run{row.shown, row.shown + 1, {}}));
        frames.finish();
        EXPECT_EQ(shownBy(schedule.step(row.replacing, &frames)), row.shown);
        // Rendered ahead once it has stayed 0.15 s, from when it came.
        const Step step = schedule.step(paused(kFrame * row.shown, 2, 0, false, {}, at(1200)), &frames);
        EXPECT_EQ(step.wakeAt, at(1250));
        EXPECT_TRUE(frames.playOns.empty());
        schedule.step(paused(kFrame * row.shown, 2, 0, false, {}, at(1250)), &frames);
        EXPECT_EQ(frames.playOns, std::vector<std::int64_t>{100});
    }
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
