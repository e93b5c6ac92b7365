/*
 * Exercises a Player through its public calls and checks what comes back through its sinks,
 * observers and seek completions. Most tests build a Preview, hand its item to a Player and read
 * the outcome from FrameLog and CallLog, which the player's callbacks fill under a mutex while the
 * test thread waits on them. Clip frames carry an index and a mark, so a test can tell which frame
 * was drawn and from which plan. Where pace matters, time moves only when the test advances a
 * ManualClock, and the test waits for the player to catch up before advancing again. Closing the
 * compositor's gate holds drawing back, so that a seek can be interrupted at a known point.
 */
#include "Platform/Media/Player.h"

#include "CompositionSupport.h"
#include "MediaFixtures.h"
#include "Platform/Foundation/Processors.h"
#include "Platform/Media/AudioMixer.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

namespace quarrow::media {
namespace {

using namespace std::chrono_literals;
using testing::fixture;
using testing::shownIndex;

// Kept as an exact fraction of a second, so that a time divided by it and rounded down gives the
// frame's index: 1/2 s is 29.97 frames, hence index 29.
const MediaTime kFrame(1001, 60000);

// Fields not taken here, such as errorSink and framesInFlight, keep their defaults; a test that
// needs them sets them on the result.
Player::Options options(Player::FrameSink sink, std::shared_ptr<const PlaybackClock> clock = nullptr,
                        std::shared_ptr<AudioOutput> output = nullptr) {
    Player::Options options;
    options.frameSink = std::move(sink);
    options.clock = std::move(clock);
    options.audioOutput = std::move(output);
    return options;
}

// What the player showed: each frame's index, mark and time, and the player's time when it came.
class FrameLog {
public:
    struct Shown {
        int index;
        int mark;
        MediaTime frameTime;
        MediaTime playerTime;
    };

    Player::FrameSink sink() {
        // Captures the log by address, so the log must outlive the player: tests declare it first,
        // and it is then destroyed last.
        return [this](std::shared_ptr<const VideoFrame> frame) {
            // Null until watch() is called; frames that come before then get a player time of
            // zero.
            const Player* player = player_.load();
            // Built before the lock is taken, so the player is never called while the log's mutex
            // is held.
            const Shown shown{shownIndex(*frame), testing::shownMark(*frame), frame->time(),
                              player ? player->currentTime() : MediaTime()};
            {
                const std::lock_guard lock(mutex_);
                shown_.push_back(shown);
            }
            changed_.notify_all();
        };
    }
    // Keeps only the address. Call it before the player gets its item, or the first frames are
    // logged without the player's time.
    void watch(const Player& player) { player_ = &player; }

    // Returns a copy, so a test can go through it while further frames arrive.
    std::vector<Shown> all() {
        const std::lock_guard lock(mutex_);
        return shown_;
    }
    // Waits until the last frame shown satisfies `done`.
    bool waitForLast(const std::function<bool(const Shown&)>& done) {
        std::unique_lock lock(mutex_);
        return testing::waitUntil(lock, changed_, [&] { return !shown_.empty() && done(shown_.back()); });
    }

private:
    // Atomic because the test sets it while the sink may read it on a thread of the player.
    std::atomic<const Player*> player_{nullptr};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Shown> shown_;  // guarded by mutex_
};

// Remembers what a callback was called with, and waits for it.
template <class T>
class CallLog {
public:
    std::function<void(T)> callback() {
        // Notified under the lock: a test may drop the log as soon as it sees the call.
        return [this](T value) {
            const std::lock_guard lock(mutex_);
            values_.push_back(value);
            changed_.notify_all();
        };
    }
    std::vector<T> values() {
        const std::lock_guard lock(mutex_);
        return values_;
    }
    // `done` sees every value so far and runs with the mutex held, so it must not call values() or
    // the callback of the same log, which would lock the mutex again.
    bool waitFor(const std::function<bool(const std::vector<T>&)>& done) {
        std::unique_lock lock(mutex_);
        return testing::waitUntil(lock, changed_, [&] { return done(values_); });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<T> values_;  // guarded by mutex_
};

// A clip with what a test needs to steer its drawing. The plan and the compositor are shared with
// the items made from it, so a test can change the mark or close the gate after the player has
// taken an item.
struct Preview {
    std::shared_ptr<const Composition> composition;
    std::shared_ptr<testing::TestPlan> plan = std::make_shared<testing::TestPlan>();
    std::shared_ptr<testing::CopyCompositor> compositor = std::make_shared<testing::CopyCompositor>(4);

    // The 59.94 fps index clip, with its sound track when it has one.
    explicit Preview(const char* clip = "count-5994.mp4") {
        const auto asset = Asset::open(fixture(clip));
        auto built = std::make_shared<Composition>();
        // Two seconds are 119.88 frames of 1001/60000 s, so the last frame has index 119.
        const TimeRange whole(MediaTime(), MediaTime(2, 1));
        built->addTrack(TrackKind::video)->insertTimeRange(whole, *AssetTrack::first(asset, TrackKind::video), {});
        // A clip without sound leaves the composition without an audio track, which item() goes
        // by.
        if (const auto sound = AssetTrack::first(asset, TrackKind::audio)) {
            built->addTrack(TrackKind::audio)->insertTimeRange(whole, *sound, {});
        }
        composition = std::move(built);
    }

    // The sound track decides the frame duration: the clip with sound is drawn at 25 frames a
    // second, the silent one at kFrame. A new clip that breaks this pairing needs its own duration
    // here. Without `end` the item sets no end of its own.
    PlayerItem item(std::optional<MediaTime> end = std::nullopt) const {
        const auto frameDuration = composition->tracks(TrackKind::audio).empty() ? kFrame : MediaTime(1, 25);
        // The factory holds its own reference to the compositor and hands out the same one at each
        // call, so the gate the test works is the one the player draws through.
        return {composition,
                testing::singleTrackVideo(
                    frameDuration, {128, 64}, composition->timeRange(), 1, [c = compositor] { return c; }, plan),
                nullptr, end};
    }
};

TEST(Player, SeeksToTheFrameThatHoldsTheTime) {
    const Preview preview;
    FrameLog log;
    Player player(options(log.sink()));
    PlayerItem item = preview.item();
    // Copied so that the factory can be wrapped: the wrapper notes the use it is asked for, then
    // calls the original.
    auto video = std::make_shared<VideoComposition>(*item.videoComposition);
    CallLog<CompositorUse> uses;
    video->customCompositor = [make = video->customCompositor, record = uses.callback()](CompositorUse use) {
        record(use);
        return make(use);
    };
    item.videoComposition = std::move(video);
    player.replaceCurrentItem(item);
    ASSERT_TRUE(log.waitForLast([](const auto& shown) { return shown.index == 0; }));
    // The factory has been asked once by now, and for a preview.
    EXPECT_EQ(uses.values(), std::vector{CompositorUse::preview});

    std::vector<MediaTime> targets;
    // k runs 1, 8, 15 … 113: 17 frame starts, with three targets around each.
    for (int k = 1; k < 120; k += 7) {
        // One tick before a frame starts, the frame before it is still the one to show: for k = 8
        // the three targets give indices 7, 8 and 8.
        for (const int tick : {-1, 0, 1}) targets.push_back(kFrame * k + MediaTime(tick, 90000));
    }
    // Shuffled so that seeks jump both backwards and forwards; the fixed seed gives the same
    // random numbers in each run.
    std::shuffle(targets.begin(), targets.end(), std::mt19937(3));
    for (const MediaTime target : targets) {
        SCOPED_TRACE(target.text());
        CallLog<bool> done;
        player.seek(target, done.callback());
        ASSERT_TRUE(done.waitFor([](const auto& v) { return !v.empty(); }));
        EXPECT_EQ(done.values(), std::vector<bool>{true});
        // Read without waiting, so this also checks that the frame reaches the sink before the
        // seek's completion is called.
        EXPECT_EQ(log.all().back().index, target.floorDivided(kFrame));
        // The player keeps the exact time asked for, not the start of the frame that holds it.
        EXPECT_EQ(player.currentTime(), target);
    }

    // A seek overtaken by another ends unfinished at once; the later one shows its frame.
    preview.compositor->closeGate();
    CallLog<bool> first, second;
    player.seek(kFrame * 30, first.callback());
    player.seek(kFrame * 40 + MediaTime(1, 90000), second.callback());
    // There is no wait here: the first completion must have run by the time the second seek()
    // returned.
    EXPECT_EQ(first.values(), std::vector<bool>{false});
    preview.compositor->openGate();
    ASSERT_TRUE(second.waitFor([](const auto& v) { return !v.empty(); }));
    EXPECT_EQ(second.values(), std::vector<bool>{true});
    EXPECT_EQ(log.all().back().index, 40);

    // A seek with tolerances may show any frame within them, whichever is quickest to reach.
    CallLog<bool> fast;
    player.seek(kFrame * 70, MediaTime(1, 2), MediaTime(1, 2), fast.callback());
    ASSERT_TRUE(fast.waitFor([](const auto& v) { return !v.empty(); }));
    // Half a second is 29.97 frames, so the frames allowed run from index 40 to 99.
    EXPECT_NEAR(log.all().back().index, 70, 30);
    // The tolerance loosens which frame is shown, not the time the player reports.
    EXPECT_EQ(player.currentTime(), kFrame * 70);

    // Seeks are held within the playable range.
    CallLog<bool> beyond;
    player.seek(MediaTime(9, 1), beyond.callback());
    ASSERT_TRUE(beyond.waitFor([](const auto& v) { return !v.empty(); }));
    EXPECT_EQ(player.currentTime(), MediaTime(2, 1));
    // The end itself, 2 s, lies within frame 119, which starts at about 1.985 s.
    EXPECT_EQ(log.all().back().index, 119);
}

TEST(Player, PlaysEveryFrameWhenItIsDueByItsClock) {
    const Preview preview;
    for (const double rate : {1.0, 2.0}) {
        SCOPED_TRACE(rate);
        const auto clock = std::make_shared<testing::ManualClock>();
        FrameLog log;
        Player player(options(log.sink(), clock));
        // Comes before the item is set, so that each frame is logged with the player's time.
        log.watch(player);
        CallLog<double> rates;
        player.setRateObserver(rates.callback());
        player.replaceCurrentItem(preview.item());
        ASSERT_TRUE(log.waitForLast([](const auto& shown) { return shown.index == 0; }));

        player.setRate(rate);
        // A step moves the player by 5 ms at rate 1 and 10 ms at rate 2, less than a frame's 16.7
        // ms, so no step can jump over a frame. The run ends at 1.2 s at most, short of the clip's
        // end.
        for (auto elapsed = 5ms; elapsed <= 600ms; elapsed += 5ms) {
            clock->advance(5ms);
            // In units of 1/1800000 s, where a millisecond is 1800: 5 ms at rate 2 gives 18000
            // units, exactly 1/100 s.
            const MediaTime now(elapsed.count() * 1800 * static_cast<std::int64_t>(rate), 1'800'000);
            EXPECT_EQ(player.currentTime(), now);
            const std::int64_t due = now.floorDivided(kFrame);
            // Waiting at each step keeps the clock from running ahead of the player's threads,
            // which could otherwise drop frames and spoil the check below that each came once.
            ASSERT_TRUE(log.waitForLast([&](const auto& shown) { return shown.index == due; })) << now.text();
        }
        player.pause();
        const MediaTime stopped = player.currentTime();
        // Once paused, the player's time must no longer follow the clock.
        clock->advance(100ms);
        EXPECT_EQ(player.currentTime(), stopped);
        // One call for setRate() and one for pause().
        ASSERT_TRUE(rates.waitFor([](const auto& v) { return v.size() == 2; }));
        EXPECT_EQ(rates.values(), (std::vector<double>{rate, 0.0}));

        // Each frame came once, in order, and none before its time.
        const auto shown = log.all();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].index, static_cast<int>(i));
            EXPECT_EQ(shown[i].frameTime, kFrame * static_cast<std::int64_t>(i));
            if (i > 0) {
                EXPECT_LE(shown[i].frameTime, shown[i].playerTime);
            }
        }
    }
}

TEST(Player, DrawsTheFramesAfterAPausedOneAheadAndPlaysThroughThem) {
    const Preview preview;
    const auto clock = std::make_shared<testing::ManualClock>();
    FrameLog log;
    Player::Options rendersEight = options(log.sink(), clock);
    // Allows for the eight frames after the one shown.
    rendersEight.framesInFlight = 8;
    Player player(std::move(rendersEight));
    player.replaceCurrentItem(preview.item());
    ASSERT_TRUE(log.waitForLast([](const auto& shown) { return shown.index == 0; }));

    // Once frame 0 has stayed 0.15 s, frames 1 … 8 are drawn; with nothing drawn from then on, Play still shows
    // each of them when it is due.
    clock->advance(150ms);
    // Nine requests: frame 0 and the eight after it.
    ASSERT_TRUE(preview.compositor->waitForStarted(9));
    // Requests made from here on are held, so what Play shows must come from the frames already
    // drawn.
    preview.compositor->closeGate();
    player.play();
    for (int k = 1; k <= 8; ++k) {
        // 17 ms is a little more than a frame's 16.68 ms, so step k lands within frame k: after
        // eight steps 136 ms have passed, or 8.15 frames.
        clock->advance(17ms);
        ASSERT_TRUE(log.waitForLast([&](const auto& shown) { return shown.index == k; }));
    }
    const auto shown = log.all();
    preview.compositor->openGate();
    ASSERT_EQ(shown.size(), 9u);
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].index, static_cast<int>(i));
}

TEST(Player, StopsAtTheEndOfThePlayableRange) {
    const Preview preview;
    const auto clock = std::make_shared<testing::ManualClock>();
    FrameLog log;
    Player player(options(log.sink(), clock));
    CallLog<double> rates;
    player.setRateObserver(rates.callback());
    player.replaceCurrentItem(preview.item(MediaTime(1, 2)));
    EXPECT_EQ(player.endTime(), MediaTime(1, 2));
    player.play();
    // Jumps past the end in one step: the player must stop at 1/2 s rather than at 0.7 s.
    clock->advance(700ms);
    ASSERT_TRUE(rates.waitFor([](const auto& v) { return v.size() == 2; }));
    // The second call comes without a pause(): reaching the end sets the rate to zero.
    EXPECT_EQ(rates.values(), (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(player.rate(), 0.0);
    EXPECT_EQ(player.currentTime(), MediaTime(1, 2));
    // 1/2 s is 29.97 frames, so frame 29 is the last to be shown.
    ASSERT_TRUE(log.waitForLast([](const auto& shown) { return shown.index == 29; }));

    // Taking the item away also sets the time back to zero.
    player.replaceCurrentItem(std::nullopt);
    EXPECT_FALSE(player.hasItem());
    EXPECT_EQ(player.currentTime(), MediaTime());
    EXPECT_THROW(player.setRate(-1), std::invalid_argument);
}

// What the player's threads were like: the frame sink's (the picture thread) and the compositor's caller's (a
// thread of the frame pipeline, which the picture thread makes), each its nice value and how many processors
// it may run on.
class ThreadLog : public Compositor, public std::enable_shared_from_this<ThreadLog> {
public:
    struct Seen {
        int nice;
        int processors;
    };
    // Finishes within the call, with the source frame as it is, so the thread noted is the very
    // one that asked for the frame.
    void startRequest(std::shared_ptr<CompositionRequest> request) override {
        note(compositorCaller);
        request->finish(request->sourceFrame(request->sourceTrackIDs().at(0)));
    }
    // Nothing is ever pending, as startRequest() finishes each request before it returns.
    void cancelAllPending() override {}
    void note(std::optional<Seen>& slot) {
        const std::lock_guard lock(mutex);
        // Only the first call fills a slot; here() must run on the thread being looked at, so it
        // is called from within the callback.
        if (!slot) slot = here();
        changed.notify_all();
    }
    static Seen here() {
        cpu_set_t processors;
        CPU_ZERO(&processors);
        ::sched_getaffinity(0, sizeof processors, &processors);
        // On Linux the nice value belongs to a thread, so the thread's id is passed; the 0 given
        // to sched_getaffinity likewise means the calling thread.
        return {::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), CPU_COUNT(&processors)};
    }

    // Plays the preview on a player made with `made` until both threads have been seen; false if they never are.
    bool watch(Player::Options made) {
        const Preview preview;
        made.frameSink = [this](std::shared_ptr<const VideoFrame>) { note(sink); };
        Player player(std::move(made));
        PlayerItem item = preview.item();
        auto video = std::make_shared<VideoComposition>(*item.videoComposition);
        video->customCompositor = [self = shared_from_this()](CompositorUse) { return self; };
        item.videoComposition = std::move(video);
        player.replaceCurrentItem(std::move(item));
        // Declared after the player, so it is released before the player is destroyed; note() may
        // still need the mutex while the player's threads finish.
        std::unique_lock lock(mutex);
        return testing::waitUntil(lock, changed, [&] { return sink && compositorCaller; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Seen> compositorCaller;  // guarded by mutex
    std::optional<Seen> sink;              // guarded by mutex
};

TEST(Player, DecodesAndDrawsKindlierThanTheThreadThatMadeIt) {
    const int own = ThreadLog::here().nice;
    // Zero checks that the threads then run at the maker's own nice value.
    for (const int kindness : {4, 0}) {
        SCOPED_TRACE(kindness);
        const auto log = std::make_shared<ThreadLog>();
        Player::Options made;
        made.kindness = kindness;
        ASSERT_TRUE(log->watch(std::move(made)));
        // Read without the mutex, as the player is gone once watch() returns. Nice values stop at
        // 19: a test run at 17 with kindness 4 expects 19, not 21.
        EXPECT_EQ(log->sink->nice, std::min(19, own + kindness));
        EXPECT_EQ(log->compositorCaller->nice, std::min(19, own + kindness));
    }
    // The thread that made the player must not have become nicer itself.
    EXPECT_EQ(ThreadLog::here().nice, own);
}

TEST(Player, DecodesAndDrawsOffTheProcessorLeftToTheInterface) {
    const int machine = base::machineProcessors();
    const auto log = std::make_shared<ThreadLog>();
    ASSERT_TRUE(log->watch(Player::Options{}));
    // How many processors each thread may use is compared, not which ones.
    EXPECT_EQ(log->sink->processors, base::interactiveProcessors(machine));
    EXPECT_EQ(log->compositorCaller->processors, base::interactiveProcessors(machine));
    EXPECT_EQ(ThreadLog::here().processors, machine);  // the interface keeps them all
}

TEST(Player, RedrawsTheCurrentFrameAfterALiveEdit) {
    const Preview preview;
    FrameLog log;
    Player player(options(log.sink()));
    player.replaceCurrentItem(preview.item());
    CallLog<bool> sought;
    player.seek(kFrame * 10, sought.callback());
    ASSERT_TRUE(sought.waitFor([](const auto& v) { return !v.empty(); }));
    // Taken once the seek has ended, so that the count at the end shows exactly one more frame
    // from the redraw.
    const std::size_t before = log.all().size();
    // The item in the player shares this plan, so the edit needs no new item; the redraw is what
    // brings it to the screen.
    preview.plan->mark = 7;
    player.redrawCurrentFrame();
    ASSERT_TRUE(log.waitForLast([](const auto& shown) { return shown.mark == 7; }));
    EXPECT_EQ(log.all().back().index, 10);
    EXPECT_EQ(log.all().size(), before + 1);
}

TEST(Player, TellsTimeObserversAtEveryIntervalPassed) {
    const Preview preview;
    const auto clock = std::make_shared<testing::ManualClock>();
    FrameLog log;
    Player player(options(log.sink(), clock));
    player.replaceCurrentItem(preview.item());
    ASSERT_TRUE(log.waitForLast([](const auto& shown) { return shown.index == 0; }));
    CallLog<MediaTime> times;
    const auto token = player.addPeriodicTimeObserver(MediaTime(1, 10), times.callback());
    player.play();
    // The observer is called once at time zero. Waiting for it before the clock moves keeps that
    // first call apart from the later ones.
    ASSERT_TRUE(times.waitFor([](const auto& v) { return v.size() == 1; }));  // playback started
    for (int step = 1; step <= 50; ++step) {
        clock->advance(10ms);
        if (step % 10 == 0) {
            // Ten steps make one interval, so at step 30 there must be four calls: the one at zero
            // and three since. The size must match exactly, so an extra call fails the test too.
            ASSERT_TRUE(times.waitFor([&](const auto& v) { return v.size() == 1u + step / 10; }));
        }
    }
    EXPECT_EQ(times.values(), (std::vector<MediaTime>{MediaTime(), MediaTime(1, 10), MediaTime(2, 10), MediaTime(3, 10),
                                                      MediaTime(4, 10), MediaTime(5, 10)}));
    player.removeTimeObserver(token);
    // Two more intervals pass, but the removed observer must stay at six calls.
    clock->advance(200ms);
    player.pause();
    EXPECT_EQ(times.values().size(), 6u);
}

// Fails every request it is asked for.
class FailingCompositor final : public Compositor {
public:
    void startRequest(std::shared_ptr<CompositionRequest> request) override {
        // Ends the request at once with an error in place of a frame.
        request->finish(std::make_exception_ptr(std::runtime_error("cannot draw")));
    }
    void cancelAllPending() override {}
};

// An error sink that notes each error's message.
std::function<void(std::exception_ptr)> messagesInto(CallLog<std::string>& log) {
    // Rethrows the error to get at its message, catching what derives from std::exception. The
    // sink refers to `log`, which must outlive the player that holds it.
    return [record = log.callback()](std::exception_ptr error) {
        try {
            std::rethrow_exception(std::move(error));
        } catch (const std::exception& thrown) {
            record(thrown.what());
        }
    };
}

// True if a message equal to `message` stands anywhere in the list, so repeated or other errors
// around it do no harm.
std::function<bool(const std::vector<std::string>&)> has(std::string message) {
    return [message](const auto& messages) {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    };
}

TEST(Player, TellsTheErrorSinkWhatItCannotShowAndGoesOn) {
    const Preview preview;
    struct Row {
        const char* name;
        std::function<std::shared_ptr<Compositor>()> compositor;
        std::string message;
    };
    const Row rows[] = {
        {"a frame the compositor cannot draw", [] { return std::make_shared<FailingCompositor>(); }, "cannot draw"},
        {"a video composition without a compositor", [] { return nullptr; },
         "the video composition made no compositor"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CallLog<std::string> errors;
        // Neither row can produce a frame, so any call of the frame sink fails the test.
        Player::Options playing = options([](auto) { ADD_FAILURE() << "a frame was shown"; });
        playing.errorSink = messagesInto(errors);
        Player player(std::move(playing));
        PlayerItem item = preview.item();
        item.videoComposition =
            testing::singleTrackVideo(kFrame, {128, 64}, preview.composition->timeRange(), 1, row.compositor);
        player.replaceCurrentItem(item);
        ASSERT_TRUE(errors.waitFor(has(row.message)));
        // A seek still ends.
        CallLog<bool> sought;
        player.seek(kFrame * 5, sought.callback());
        ASSERT_TRUE(sought.waitFor([](const auto& v) { return !v.empty(); }));
        // True though nothing could be drawn: a seek ends unfinished when it is cut short, not
        // when its frame fails.
        EXPECT_EQ(sought.values(), std::vector<bool>{true});
    }
}

TEST(Player, ASeekCutShortEndsUnfinishedAndWhatCutItShort) {
    const Preview preview;
    Preview other;
    // Both items show an index of 0 at their start; the mark tells the frame of the new item from
    // that of the old one.
    other.plan->mark = 9;
    struct Row {
        const char* name;
        // `later` is for a cut that is itself a seek; the other row leaves it unused.
        std::function<void(Player&, CallLog<bool>&)> cut;
        int index;  // the frame shown in the end
        int mark;
    };
    const Row rows[] = {
        {"another seek", [](Player& player, CallLog<bool>& later) { player.seek(kFrame * 40, later.callback()); }, 40,
         0},
        {"another item", [&](Player& player, CallLog<bool>&) { player.replaceCurrentItem(other.item()); }, 0, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FrameLog log;
        // Before the player, which may still complete `later` until its destructor has joined its threads.
        CallLog<bool> first, later;
        Player player(options(log.sink()));
        player.replaceCurrentItem(preview.item());
        ASSERT_TRUE(log.waitForLast([](const auto& shown) { return shown.index == 0; }));
        // Keeps frame 30 from being drawn before the cut.
        preview.compositor->closeGate();
        player.seek(kFrame * 30, first.callback());
        row.cut(player, later);
        // Ended at once, on this thread.
        EXPECT_EQ(first.values(), std::vector<bool>{false});
        // Also needed by the next row, which draws through the same compositor.
        preview.compositor->openGate();
        ASSERT_TRUE(
            log.waitForLast([&](const auto& shown) { return shown.index == row.index && shown.mark == row.mark; }));
        const auto shown = log.all();
        // What was held for the first seek must not turn up once drawing resumes.
        EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](const auto& frame) { return frame.index == 30; }));
        // Checked again now that drawing has gone on: the completion must not have been called a
        // second time.
        EXPECT_EQ(first.values(), std::vector<bool>{false});
    }
    // Without an item a seek ends unfinished at once.
    Player empty(options({}));
    CallLog<bool> nowhere;
    empty.seek(kFrame, nowhere.callback());
    EXPECT_EQ(nowhere.values(), std::vector<bool>{false});
}

TEST(Player, ACallbackThatThrowsReachesTheErrorSinkAndPlaybackGoesOn) {
    const Preview preview;
    // Takes any arguments, so one helper fits the time observer, the rate observer and the
    // completion, though their parameters differ.
    const auto thrower = [](const char* what) { return [what](auto&&...) { throw std::runtime_error(what); }; };
    // Atomic because the test thread sets it and the sink reads it on the player's thread.
    std::atomic<bool> sinkThrows = false;
    struct Row {
        // Doubles as the message of the exception, which is how the error sink's report is
        // recognised.
        const char* name;
        std::function<void(Player&)> provoke;
    };
    const Row rows[] = {
        {"the frame sink",
         [&](Player& player) {
             // Stays set for the rest of the row, so the sink also throws on the frame of the seek
             // that follows.
             sinkThrows = true;
             player.seek(kFrame * 10);
         }},
        {"a time observer",
         [&](Player& player) {
             player.addPeriodicTimeObserver(MediaTime(1, 10), thrower("a time observer"));
             player.seek(kFrame * 10);
         }},
        {"the rate observer",
         [&](Player& player) {
             player.setRateObserver(thrower("the rate observer"));
             player.play();
         }},
        {"a seek's completion", [&](Player& player) { player.seek(kFrame * 10, thrower("a seek's completion")); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Reset first, or the first frame of the next row's player could throw as well.
        sinkThrows = false;
        FrameLog log;
        CallLog<std::string> errors;
        Player::Options playing = options(
            [&, record = log.sink()](std::shared_ptr<const VideoFrame> frame) {
                // Recorded before the throw, so the log holds the frame even when the sink fails.
                record(std::move(frame));
                if (sinkThrows) throw std::runtime_error("the frame sink");
            },
            std::make_shared<testing::ManualClock>());
        playing.errorSink = messagesInto(errors);
        Player player(std::move(playing));
        player.replaceCurrentItem(preview.item());
        ASSERT_TRUE(log.waitForLast([](const auto& shown) { return shown.index == 0; }));
        row.provoke(player);
        ASSERT_TRUE(errors.waitFor(has(row.name)));
        // The player's threads go on.
        player.pause();
        CallLog<bool> sought;
        player.seek(kFrame * 20, sought.callback());
        ASSERT_TRUE(sought.waitFor([](const auto& v) { return !v.empty(); }));
        EXPECT_EQ(sought.values(), std::vector<bool>{true});
        ASSERT_TRUE(log.waitForLast([](const auto& shown) { return shown.index == 20; }));
    }
}

// Records what a silent output takes.
class RecordingOutput : public AudioOutput {
public:
    explicit RecordingOutput(std::shared_ptr<const PlaybackClock> clock) : inner_(std::move(clock)) {}
    // The inner output may take fewer frames than offered. Only those taken are recorded, at two
    // samples a frame: 480 frames are 960 floats.
    std::size_t write(std::span<const float> samples) override {
        const std::size_t taken = inner_.write(samples);
        {
            const std::lock_guard lock(mutex_);
            written_.insert(written_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(2 * taken));
        }
        changed_.notify_all();
        return taken;
    }
    std::size_t queuedFrames() const override { return inner_.queuedFrames(); }
    // The record is kept: written() goes on holding all samples ever taken, flushed ones too.
    void flush() override { inner_.flush(); }

    std::int64_t playedFrames() const { return inner_.playedFrames(); }
    std::vector<float> written() {
        const std::lock_guard lock(mutex_);
        return written_;
    }
    // Waits until exactly `frames` frames have been taken in all.
    bool waitForWritten(std::size_t frames) {
        std::unique_lock lock(mutex_);
        // Waits for at least this many, then requires the exact number under the same lock, so an
        // output that took too much gives false.
        return testing::waitUntil(lock, changed_, [&] { return written_.size() >= 2 * frames; }) &&
               written_.size() == 2 * frames;
    }

private:
    SilentAudioOutput inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<float> written_;  // guarded by mutex_
};

TEST(Player, HandsItsSoundToTheOutputAtTheClocksPace) {
    // The clip with a sound track, which also makes the item run at 25 frames a second.
    const Preview preview("count-25.mp4");
    const auto clock = std::make_shared<testing::ManualClock>();
    const auto output = std::make_shared<RecordingOutput>(clock);
    FrameLog log;
    Player player(options(log.sink(), clock, output));
    player.replaceCurrentItem(preview.item());
    player.play();
    // The output holds a tenth of a second; the player keeps it full while the clock moves.
    ASSERT_TRUE(output->waitForWritten(4800));
    for (int step = 1; step <= 100; ++step) {
        clock->advance(10ms);
        // Each 10 ms plays 480 frames at 48000 a second, and the player tops up as many. At step
        // 100 that is 48000 played plus 4800 queued, 52800 in all.
        ASSERT_TRUE(output->waitForWritten(480 * step + 4800)) << step;
    }
    EXPECT_EQ(output->playedFrames(), 48000);
    const std::vector<float> written = output->written();
    // The same 1.1 s mixed in one go. Samples are compared for equality, so the pieces the player
    // mixed must join without a gap, a repeat or a rounding difference.
    const std::vector<float> expected =
        AudioMixer(preview.composition).render(TimeRange(MediaTime(), MediaTime(52800, 48000)));
    EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace quarrow::media
