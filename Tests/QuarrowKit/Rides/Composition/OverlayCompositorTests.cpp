/*
 * Checks what an OverlayCompositor draws, and how it queues and shares out the work, by reading
 * single pixels of small synthetic frames. Tests that draw directly build a RenderPlan by hand,
 * wrap it in an OverlayInstruction and pass it to startRequest; the result comes back through a
 * callback, which a promise turns into a blocking wait. The preview size test asks the instruction
 * alone and draws nothing. The PlayedRide tests take the long way, from a counting ride through
 * CompositionFactory to a CompositionReader or a Player, and two of them change a lane's shared
 * settings between reads.
 */
#include "QuarrowKit/Rides/Composition/OverlayCompositor.h"

#include "CountingRide.h"
#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/ImagingError.h"
#include "Platform/Media/CompositionReader.h"
#include "Platform/Media/Player.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"
#include "QuarrowKit/Rides/Composition/OverlayInstruction.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <latch>

namespace quarrow {
namespace {

using media::MediaTime;
using media::testing::shownIndex;

// One twenty-fifth of a second, the frame length of the counting ride below, so kFrame * k is the
// start of its frame k.
const MediaTime kFrame(1, 25);

// A frame of `size` whose every pixel is the opaque grey `level`, or whose pixel (x, y) is `pattern(x, y)`.
std::shared_ptr<const media::VideoFrame> frameOf(media::Size size,
                                                 const std::function<std::uint8_t(int, int)>& pattern) {
    const auto frame = media::VideoFramePool::make(size, 1)->acquire();
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            // Rows are fetched one at a time through mutableRow, so nothing here depends on how
            // far apart they lie in memory; within a row a pixel takes four bytes, the last of
            // them alpha.
            std::uint8_t* pixel = frame->mutableRow(y) + 4 * x;
            pixel[0] = pixel[1] = pixel[2] = pattern(x, y);
            pixel[3] = 255;
        }
    }
    return frame;
}

// The plan comes back non-const so that a test can still change its lanes, dividers or fade before
// drawing. It starts with no timed overlays and no dividers, so only the lanes put anything on the
// frame.
std::shared_ptr<RenderPlan> planOf(base::Size size, std::vector<RenderPlan::Lane> lanes) {
    return std::make_shared<RenderPlan>(size, std::move(lanes), std::vector<RenderPlan::TimedOverlay>{},
                                        std::vector<base::Rect>{});
}

// Each call makes its own framing and adjustment boxes, so lanes from two calls do not affect each
// other. Copying a lane copies the pointers, and the copy in a plan then still follows a setValue
// made through the original.
RenderPlan::Lane trackLane(int trackID, base::Rect rect) {
    RenderPlan::Lane lane;
    lane.trackID = trackID;
    lane.rect = rect;
    lane.framing = std::make_shared<FramingRef>(Framing::centered());
    lane.adjust = std::make_shared<AdjustRef>(ImageAdjustments{});
    return lane;
}

std::shared_ptr<media::CompositionRequest> request(
    std::shared_ptr<const media::VideoCompositionInstruction> instruction, double at, media::Size size,
    std::vector<media::SourceFrame> sources, std::function<void(media::CompositionResult)> done) {
    // The request lasts one frame, and its pool is made for the output size, which may differ from
    // the size of the source pictures.
    return std::make_shared<media::CompositionRequest>(CompositionFactory::mediaTime(at), kFrame,
                                                       std::move(instruction), std::move(sources),
                                                       media::VideoFramePool::make(size), std::move(done));
}

// The frame the compositor draws for `plan` at `at` from `sources`.
media::CompositionResult compose(const std::shared_ptr<const RenderPlan>& plan, double at,
                                 std::vector<media::SourceFrame> sources = {}) {
    // A new compositor with one worker for every call, so nothing carries over from an earlier
    // picture. Tests that need that memory use drawOn with a compositor of their own.
    OverlayCompositor compositor(1);
    std::promise<media::CompositionResult> result;
    // The cast drops fractions, so plans drawn here need a render size in whole pixels.
    const media::Size size{static_cast<int>(plan->renderSize.width), static_cast<int>(plan->renderSize.height)};
    auto instruction = std::make_shared<OverlayInstruction>(media::TimeRange(MediaTime(), MediaTime(100, 1)), plan);
    // The callback writes to a local promise by reference, so this function has to block on the
    // future below until the result is in.
    compositor.startRequest(request(instruction, at, size, std::move(sources),
                                    [&](media::CompositionResult r) { result.set_value(std::move(r)); }));
    return result.get_future().get();
}

// Reads the second of a pixel's four bytes. In a grey pixel the first three are equal, so one of
// them stands for the level.
std::uint8_t grey(const media::VideoFrame& frame, int x, int y) { return frame.row(y)[4 * x + 1]; }

// An instruction of the base type carries no RenderPlan. The compositor must report that through
// the request's callback as a failed result holding the exception, so that whoever waits for the
// frame still gets an answer.
TEST(OverlayCompositor, ForeignInstructionFails) {
    media::CompositionResult failed;
    {
        OverlayCompositor compositor(1);
        std::promise<media::CompositionResult> result;
        compositor.startRequest(request(std::make_shared<media::VideoCompositionInstruction>(
                                            media::TimeRange(MediaTime(), MediaTime(1, 1)), std::vector<int>{}),
                                        0, {16, 16}, {}, [&](media::CompositionResult r) { result.set_value(r); }));
        failed = result.get_future().get();
    }
    // The worker is joined: the error is this thread's alone. The standard library shares an exception's
    // message between copies through counts that the thread checker cannot see.
    ASSERT_EQ(failed.status, media::CompositionResult::Status::failed);
    EXPECT_THAT([&] { std::rethrow_exception(failed.error); },
                ::testing::ThrowsMessage<UnexpectedInstructionError>(::testing::StrEq("unexpected instruction")));
}

// Each row starts from the same plan, one lane that fills an 8 × 4 frame with grey 200, and
// changes one thing. Two opposite corners are enough to tell a change to the whole frame from one
// that touches only the left half.
TEST(OverlayCompositor, FrameAssembly) {
    const media::Size size{8, 4};
    const auto bright = frameOf(size, [](int, int) { return 200; });
    struct Row {
        const char* name;
        std::function<void(RenderPlan&)> change;
        double at;
        std::uint8_t left;   // at (0, 0)
        std::uint8_t right;  // at (7, 3)
    };
    // The expected levels follow from the source's 200: the divider leaves 0.15 · 200 = 30, a fade
    // at its midpoint leaves 0.5 · 200 = 100, and the flash gives 0.1 · 200 + 0.9 · 255 = 249.5.
    // The fade out takes the last of 10 seconds, so 9.5 is its middle.
    const Row rows[] = {
        {"no lanes: black", [](RenderPlan& plan) { plan.lanes.clear(); }, 0, 0, 0},
        {"a lane at a time without a picture leaves black", [](RenderPlan& plan) { plan.lanes[0].trackID = 9; }, 0, 0,
         0},
        {"the lane's picture", [](RenderPlan&) {}, 0, 200, 200},
        {"a half-width lane",
         [](RenderPlan& plan) {
             plan.lanes[0].rect = {0, 0, 4, 4};
         },
         0, 200, 0},
        {"a divider darkens to 15 %",
         [](RenderPlan& plan) {
             plan.dividers = {{0, 0, 4, 4}};
         },
         0, 30, 200},
        {"half through the fade in", [](RenderPlan& plan) { plan.fade = FrameFade(1, 1, 10); }, 0.5, 100, 100},
        {"untouched between the fades", [](RenderPlan& plan) { plan.fade = FrameFade(1, 1, 10); }, 5, 200, 200},
        {"half through the fade out", [](RenderPlan& plan) { plan.fade = FrameFade(1, 1, 10); }, 9.5, 100, 100},
        {"a flash mixes white in at 0.9",
         [](RenderPlan& plan) {
             // The clock has to be set before flashes can be added through it. This map runs from
             // source second 0 over 10 seconds, so second 3 is the same moment in the output and
             // in the source.
             plan.lanes[0].clock = LaneClock(TimeMap::linear(0, 10), nullptr, std::nullopt);
             plan.lanes[0].clock->flashes = {3};
         },
         3, 250, 250},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The plan is built anew for each row because change() edits it in place; a shared one
        // would carry one row's fade or divider into the next.
        auto plan = planOf({8, 4}, {trackLane(1, {0, 0, 8, 4})});
        row.change(*plan);
        const media::CompositionResult result = compose(plan, row.at, {{1, bright}});
        ASSERT_EQ(result.status, media::CompositionResult::Status::composed);
        // The tolerance of 1 allows for rounding, as with the flash's 249.5.
        EXPECT_NEAR(grey(*result.frame, 0, 0), row.left, 1);
        EXPECT_NEAR(grey(*result.frame, 7, 3), row.right, 1);
        EXPECT_EQ(result.frame->time(), CompositionFactory::mediaTime(row.at));
    }
}

TEST(OverlayCompositor, TurnsTrackPicturesUpright) {
    // A stored 4 × 2 picture whose pixel (x, y) is 10 + 10·(x + 4y).
    const auto stored = frameOf({4, 2}, [](int x, int y) { return 10 + 10 * (x + 4 * y); });
    // The stored rows are 10 20 30 40 and 50 60 70 80. Turned clockwise, the bottom left 50 comes
    // to the top left, the 10 to the top right and the 80 to the bottom left. Three corners tell
    // the four turns apart and would also show up a mirrored picture.
    const struct {
        Ride::Orientation orientation;
        media::Size shown;
        // The stored pixel each shown corner holds: top left, top right, bottom left.
        std::array<std::uint8_t, 3> corners;
    } rows[] = {
        {Ride::Orientation::up, {4, 2}, {10, 40, 50}},
        {Ride::Orientation::right, {2, 4}, {50, 10, 80}},  // a quarter turn clockwise
        {Ride::Orientation::left, {2, 4}, {40, 80, 10}},
        {Ride::Orientation::down, {4, 2}, {80, 50, 40}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.orientation));
        // Frame and lane both take the upright size, so each stored pixel lands on exactly one
        // output pixel and the levels can be compared without a tolerance.
        const base::Size size{double(row.shown.width), double(row.shown.height)};
        auto lane = trackLane(1, {0, 0, size.width, size.height});
        lane.orientation = row.orientation;
        const auto result = compose(planOf(size, {lane}), 0, {{1, stored}});
        ASSERT_EQ(result.status, media::CompositionResult::Status::composed);
        const auto& frame = *result.frame;
        EXPECT_EQ(grey(frame, 0, 0), row.corners[0]);
        EXPECT_EQ(grey(frame, row.shown.width - 1, 0), row.corners[1]);
        EXPECT_EQ(grey(frame, 0, row.shown.height - 1), row.corners[2]);
    }
}

// Makes the queue's state certain before cancelling: request 0 blocks the only worker inside its
// callback, so requests 1 to 4 must still be waiting. Request 5 is queued after the cancel and
// shows that cancelling does not stop the compositor for good.
TEST(OverlayCompositor, CancelFinishesWaitingRequestsAndLaterOnesDraw) {
    OverlayCompositor compositor(1);
    auto plan = planOf({16, 16}, {});
    auto instruction = std::make_shared<OverlayInstruction>(media::TimeRange(MediaTime(), MediaTime(10, 1)), plan);
    std::mutex mutex;
    std::condition_variable changed;
    // Filled with failed, a status no request here should end with, so a slot that was never
    // written cannot pass for a right answer.
    std::vector<media::CompositionResult::Status> statuses(6, media::CompositionResult::Status::failed);
    int finished = 0;
    std::latch holding(1);
    std::latch release(1);
    const auto done = [&](int i) {
        // The index is captured by value, since done has long returned when the callback runs; the
        // latches, the mutex and the results are locals of the test and are captured by reference.
        return [&, i](media::CompositionResult result) {
            // The first request holds the one worker until the cancel has come.
            if (i == 0) {
                holding.count_down();
                release.wait();
            }
            std::lock_guard lock(mutex);
            statuses[i] = result.status;
            ++finished;
            changed.notify_all();
        };
    };
    for (int i = 0; i < 5; ++i) compositor.startRequest(request(instruction, i * 0.04, {16, 16}, {}, done(i)));
    // Without this wait the cancel could come before the worker has taken request 0, which would
    // then be cancelled as well.
    holding.wait();
    compositor.cancelAllPending();
    compositor.startRequest(request(instruction, 1, {16, 16}, {}, done(5)));
    // The mutex is taken only after the release. Callbacks lock it too, so holding it while
    // calling the compositor or before freeing the worker could leave both sides waiting.
    release.count_down();
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return finished == 6; });
    using Status = media::CompositionResult::Status;
    EXPECT_EQ(statuses, (std::vector{Status::composed, Status::cancelled, Status::cancelled, Status::cancelled,
                                     Status::cancelled, Status::composed}));
}

// A lane of `track` slowed to one source frame of 0.04 s per 0.2 s, with the following frame on `next`:
// at 0.2 k + 0.1 it is halfway from source frame k to frame k + 1.
RenderPlan::Lane slowedLane(int track, int next, base::Rect rect) {
    RenderPlan::Lane lane = trackLane(track, rect);
    // The clock must exist before the slow motion is stored in it at the end.
    lane.clock = LaneClock(TimeMap::linear(0, 10), nullptr, std::nullopt);
    SlowMotionFrames slow;
    slow.nextTrackID = next;
    slow.frameDuration = 0.04;
    // Five spans of 0.2 s cover the output from 0 to 1 s. For k = 1 the span is 0.2 to 0.4 s in
    // the output and 0.04 to 0.08 s in the source, so times drawn from this lane should stay below
    // 1 s.
    for (int k = 0; k < 5; ++k) slow.spans.push_back({0.2 * k, 0.2 * (k + 1), 0.04 * k, 0.04 * k, 0.04 * (k + 1)});
    lane.clock->slowMotion = std::move(slow);
    return lane;
}

// The frame `compositor` draws for `plan` at `at` from `sources`.
media::CompositionResult drawOn(OverlayCompositor& compositor, const std::shared_ptr<const RenderPlan>& plan, double at,
                                std::vector<media::SourceFrame> sources) {
    // Unlike compose, this draws on the caller's compositor, so what it remembers from one picture
    // to the next, such as the last pair of interpolated frames, is still there for the following
    // call.
    std::promise<media::CompositionResult> result;
    const media::Size size{static_cast<int>(plan->renderSize.width), static_cast<int>(plan->renderSize.height)};
    auto instruction = std::make_shared<OverlayInstruction>(media::TimeRange(MediaTime(), MediaTime(100, 1)), plan);
    compositor.startRequest(request(instruction, at, size, std::move(sources),
                                    [&](media::CompositionResult r) { result.set_value(std::move(r)); }));
    return result.get_future().get();
}

using Pair = imaging::FlowInterpolator::Pair;

// The size is the stored one scaled until it fills the lane, times the zoom. A 4000 × 3000 picture
// in 1280 × 720 needs the larger of 0.32 and 0.24, which gives 1280 × 960. A zoom of 1.1 counts as
// 1.25, so 1280 × 720 becomes 1600 × 900. When the result would exceed the stored pixels, as 5120
// does 3840, the answer is nullopt. Sizes are in stored orientation, hence 720 × 1280 for the
// picture on its side.
TEST(OverlayCompositor, APreviewAsksForPicturesAtTheSizeItsLanesPlaceThem) {
    using Size = media::Size;
    const base::Rect whole{0, 0, 1280, 720};
    struct Row {
        const char* name;
        Size stored;
        base::Rect rect;
        Framing framing;
        Ride::Orientation orientation;
        std::optional<Size> expected;
    };
    const Row rows[] = {
        {"4K into the whole frame: placed pixel for pixel",
         {3840, 2160},
         whole,
         {},
         Ride::Orientation::up,
         Size{1280, 720}},
        {"5.3K", {5312, 2988}, whole, {}, Ride::Orientation::up, Size{1280, 720}},
        {"4:3 filling a 16:9 frame: the height overflows",
         {4000, 3000},
         whole,
         {},
         Ride::Orientation::up,
         Size{1280, 960}},
        {"a lane of half the width", {3840, 2160}, {640, 0, 640, 720}, {}, Ride::Orientation::up, Size{1280, 720}},
        {"a quarter of the frame", {3840, 2160}, {0, 0, 640, 360}, {}, Ride::Orientation::up, Size{640, 360}},
        {"zoomed twice", {3840, 2160}, whole, {0.5, 0, 2}, Ride::Orientation::up, Size{2560, 1440}},
        {"zoomed a little: the next quarter step",
         {3840, 2160},
         whole,
         {0, 0, 1.1},
         Ride::Orientation::up,
         Size{1600, 900}},
        {"stored on its side, shown upright", {2160, 3840}, whole, {}, Ride::Orientation::right, Size{720, 1280}},
        {"zoomed past the stored pixels", {3840, 2160}, whole, {0, 0, 4}, Ride::Orientation::up, std::nullopt},
        {"smaller than the lane", {640, 360}, whole, {}, Ride::Orientation::up, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto lane = trackLane(1, row.rect);
        // Set through the shared box; the lane copied into the plan below points to the same one.
        lane.framing->setValue(row.framing);
        lane.orientation = row.orientation;
        const OverlayInstruction instruction(media::TimeRange(MediaTime(), MediaTime(100, 1)),
                                             planOf({1280, 720}, {lane}));
        EXPECT_EQ(instruction.previewPictureSize(1, row.stored, MediaTime()), row.expected);
    }

    // The largest of the lanes showing a track counts, a slowed lane's next picture goes with its own, and a
    // track that no lane shows a frame of is left as it is.
    auto small = trackLane(1, {0, 0, 320, 180});
    auto large = slowedLane(1, 2, whole);
    auto photo = trackLane(3, whole);
    // With a still set, the lane names track 3 but shows none of its frames, so the track gets
    // nullopt although the lane fills the whole frame.
    photo.still = RenderPlan::Still{};
    const OverlayInstruction instruction(media::TimeRange(MediaTime(), MediaTime(100, 1)),
                                         planOf({1280, 720}, {small, large, photo}));
    for (const int track : {1, 2}) {
        EXPECT_EQ(instruction.previewPictureSize(track, {3840, 2160}, MediaTime()), (Size{1280, 720}));
    }
    EXPECT_EQ(instruction.previewPictureSize(3, {3840, 2160}, MediaTime()), std::nullopt);
    EXPECT_EQ(instruction.previewPictureSize(4, {3840, 2160}, MediaTime()), std::nullopt);
}

TEST(OverlayCompositor, SlowedLanesThroughATransitionEachKeepTheirFlows) {
    // Both lanes show the same source times and crop, from tracks of their own.
    std::mutex lock;
    std::vector<std::vector<Pair>> pairs;  // by processor; guarded by lock
    OverlayCompositor compositor(1, media::CompositorUse::exporting, [&] {
        const std::lock_guard guard(lock);
        pairs.emplace_back();
        // The processor keeps its list's index and not a reference, because adding the second
        // processor's list can move the first one in memory. The index is read while guard is
        // still held.
        return [&, index = pairs.size() - 1](const base::ConstPixelView&, const base::ConstPixelView&, double,
                                             const base::PixelView& out, Pair pair, imaging::Context& context) {
            {
                const std::lock_guard guard(lock);
                pairs[index].push_back(pair);
            }
            imaging::fill(out, imaging::Colour::white(), context);
        };
    });
    const base::Rect whole{0, 0, 64, 64};
    auto incoming = slowedLane(3, 4, whole);
    // The dissolve spans seconds 0 to 10, so both lanes are on screen at each of the tested times.
    incoming.transition = RenderPlan::LaneTransition{TransitionKind::dissolve, {0, 10}};
    const auto plan = planOf({64, 64}, {slowedLane(1, 2, whole), incoming});
    const auto first = frameOf({64, 64}, [](int x, int) { return x; });
    const auto second = frameOf({64, 64}, [](int x, int) { return 255 - x; });
    // The times give source frames 0 to 1 at the halfway point, the same two at three quarters,
    // then 1 to 2 at the halfway point. Track 1 and 2 hand over the same pictures each time, so
    // the difference has to come from the lanes' times.
    for (const double at : {0.1, 0.15, 0.3}) {
        SCOPED_TRACE(at);
        const auto result = drawOn(compositor, plan, at, {{1, first}, {2, second}, {3, first}, {4, second}});
        ASSERT_EQ(result.status, media::CompositionResult::Status::composed);
        // Column 20 is 20 in one source and 235 in the other, so a blend of the two would stay
        // well below the processor's white.
        EXPECT_EQ(grey(*result.frame, 20, 20), 255);  // the interpolated picture, not a cross-dissolve
    }
    // The first pair has nothing before it, 0.15 s repeats it, and 0.3 s moves on to the pair that
    // follows.
    const std::vector expected{Pair::unrelated, Pair::same, Pair::next};
    const std::lock_guard guard(lock);
    EXPECT_THAT(pairs, ::testing::ElementsAre(expected, expected));
}

TEST(OverlayCompositor, APreviewAndAnExportInterpolateAtOnce) {
    // Each compositor's processor waits, inside, for the other's: both return only when they run at once.
    std::mutex lock;
    std::condition_variable changed;
    int inside = 0;  // guarded by lock
    const auto meeting = [&] {
        return [&](const base::ConstPixelView&, const base::ConstPixelView&, double, const base::PixelView& out, Pair,
                   imaging::Context& context) {
            std::unique_lock guard(lock);
            // The count never goes down, so the second arrival lets both through whichever wakes
            // first. This fits one call per compositor, which is what one slowed lane and one
            // drawn frame give.
            ++inside;
            changed.notify_all();
            // The long limit turns compositors that shut each other out into an error and not a
            // test that hangs.
            if (!changed.wait_for(guard, std::chrono::seconds(60), [&] { return inside == 2; })) {
                throw imaging::ImagingError("frame interpolation", "the other compositor never came in");
            }
            guard.unlock();
            imaging::fill(out, imaging::Colour::white(), context);
        };
    };
    OverlayCompositor preview(1, media::CompositorUse::preview, meeting);
    OverlayCompositor exporting(1, media::CompositorUse::exporting, meeting);
    const auto plan = planOf({64, 64}, {slowedLane(1, 2, {0, 0, 64, 64})});
    const std::vector<media::SourceFrame> sources{{1, frameOf({64, 64}, [](int x, int) { return x; })},
                                                  {2, frameOf({64, 64}, [](int x, int) { return 255 - x; })}};
    // It needs a thread of its own because drawOn blocks until its frame is done. A deferred start
    // would not run before get() below, and the export would wait in vain for its partner.
    auto previewed = std::async(std::launch::async, [&] { return drawOn(preview, plan, 0.1, sources); });
    const auto exported = drawOn(exporting, plan, 0.1, sources);
    const auto shown = previewed.get();
    for (const auto* result : {&exported, &shown}) {
        ASSERT_EQ(result->status, media::CompositionResult::Status::composed);
        EXPECT_EQ(grey(*result->frame, 20, 20), 255);
    }
}

// Plays 4 s of a ride with two chapters of 50 frames at 25 frames a second, so frames 0 to 99 are
// counted across a chapter cut at frame 50. Members are destroyed in reverse order, so the folder
// goes after the ride and the composition made from its files.
class PlayedRide : public ::testing::Test {
protected:
    void SetUp() override {
        ride_ = testing::countingRide(folder_.path(), {{50, 25, true}, {50, 25, false}});
        OverlayConfig overlay;
        // No widgets, so nothing is drawn over the pattern that the tests read.
        overlay.widgets.clear();
        built_ = CompositionFactory::single(ride_, 0, 4, overlay, {128, 64}, std::nullopt, {}, Framing::centered(), {},
                                            std::nullopt, {}, std::nullopt);
    }

    std::shared_ptr<const media::VideoFrame> frameAt(int k) const {
        media::CompositionReader::Options options;
        // The range holds just frame k. Each call opens a new reader on the same built_, so a
        // change made through built_.lanes shows up without building the composition again.
        options.timeRange = media::TimeRange(kFrame * k, kFrame);
        media::CompositionReader reader(built_.composition, built_.videoComposition, nullptr, options);
        return reader.nextVideoFrame();
    }

    testing::ScratchDirectory folder_;
    std::shared_ptr<const Ride> ride_;
    BuiltComposition built_;
};

TEST_F(PlayedRide, FramingChangesTheNextFrameWithoutARebuild) {
    // 13 lights bits 0, 2 and 3: columns 0 … 15, 32 … 47 and 48 … 63.
    const auto plain = frameAt(13);
    EXPECT_EQ(shownIndex(*plain), 13);
    EXPECT_GT(grey(*plain, 40, 8), 190);
    // Twice as large on the top-left corner: output column x shows source column x / 2.
    built_.lanes.at(0).framing->setValue({-1, -1, 2});
    const auto zoomed = frameAt(13);
    // Output columns 8, 40, 80 and 112 show source columns 4, 20, 40 and 56, one in each of the
    // first four bits. Output row 40 shows source row 20, which is still in the patterned top
    // half.
    EXPECT_GT(grey(*zoomed, 8, 8), 190);     // bit 0
    EXPECT_LT(grey(*zoomed, 40, 8), 60);     // bit 1
    EXPECT_GT(grey(*zoomed, 80, 8), 190);    // bit 2
    EXPECT_GT(grey(*zoomed, 112, 40), 190);  // bit 3, the black lower half out of view
}

TEST_F(PlayedRide, PictureSettingsChangeTheNextFrameWithoutARebuild) {
    // 81 lights bits 0, 4 and 6: columns 0 … 15 on the left half, 64 … 79 and 96 … 111 on the right.
    const auto plain = frameAt(81);
    EXPECT_GT(grey(*plain, 8, 8), 190);
    EXPECT_GT(grey(*plain, 72, 8), 190);
    ImageAdjustments darker;
    darker.exposure = -2;
    built_.lanes.at(0).adjust->setValue(darker);
    const auto adjusted = frameAt(81);
    EXPECT_LT(grey(*adjusted, 8, 8), 150);
    EXPECT_LT(grey(*adjusted, 72, 8), 150);
    // A before/after split shows the left half as it was.
    built_.lanes.at(0).adjust->setSplit(0.5);
    const auto split = frameAt(81);
    EXPECT_GT(grey(*split, 8, 8), 190);
    // The split lies at column 64 of 128, so column 72 is on the adjusted side. It stays dark
    // because setting the split keeps the exposure set before it.
    EXPECT_LT(grey(*split, 72, 8), 150);
}

// Seeks to the start of a frame, one tick of 1/90000 s after it and one tick before it; the last
// must show the frame before. For k = 50 that means 50, 50 and 49, across the chapter cut. The
// list jumps back and forth so that seeks go both ways.
TEST_F(PlayedRide, SeekShowsTheExactFrame) {
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<const media::VideoFrame> last;
    media::Player::Options options;
    options.frameSink = [&](std::shared_ptr<const media::VideoFrame> frame) {
        std::lock_guard lock(mutex);
        last = std::move(frame);
        changed.notify_all();
    };
    // Declared after the mutex and the last frame, the player is destroyed before them, and its
    // sink refers to both.
    media::Player player(options);
    player.replaceCurrentItem(built_.makePlayerItem());
    for (const int k : {70, 3, 49, 50, 99, 12}) {
        for (const int tick : {0, 1, -1}) {
            if (k == 0 && tick < 0) continue;
            // Frame and tick in one number: 699 is one tick before frame 70.
            SCOPED_TRACE(k * 10 + tick);
            std::promise<bool> sought;
            const MediaTime target = kFrame * k + MediaTime(tick, 90000);
            player.seek(target, [&](bool ok) { sought.set_value(ok); });
            // The checks below read the sink's last frame straight away, so they also require that
            // the sought frame has been delivered by the time the seek reports success.
            ASSERT_TRUE(sought.get_future().get());
            std::lock_guard lock(mutex);
            ASSERT_TRUE(last);
            EXPECT_EQ(shownIndex(*last), tick < 0 ? k - 1 : k);
        }
    }
}

}  // namespace
}  // namespace quarrow
