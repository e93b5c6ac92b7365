#include "Platform/Media/FrameStepper.h"

#include "CompositionSupport.h"
#include "MediaFixtures.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/VideoFrameReader.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace quarrow::media {
namespace {

using testing::fixture;
using testing::shownIndex;

// A composition of stretches of one index clip, each a source range (in the track's ticks) laid one after
// the other, with a video composition on a grid of `frame`.
struct Stretched {
    std::shared_ptr<const Asset> asset;
    std::shared_ptr<Composition> composition = std::make_shared<Composition>();
    std::shared_ptr<VideoComposition> video;

    Stretched(const char* clip, MediaTime frame, const std::vector<TimeRange>& ranges = {}) {
        asset = Asset::open(fixture(clip));
        const AssetTrack source = *AssetTrack::first(asset, TrackKind::video);
        CompositionTrack& track = *composition->addTrack(TrackKind::video);
        std::vector<TimeRange> pieces = ranges;
        if (pieces.empty()) pieces.emplace_back(source.track().start, source.track().duration);
        for (const TimeRange& piece : pieces) track.insertTimeRange(piece, source, track.timeRange().end());
        video = testing::singleTrackVideo(frame, {128, 64}, composition->timeRange(), track.trackID(),
                                          [] { return std::make_shared<testing::CopyCompositor>(); });
    }

    // The index a player shows at `time`: the source picture at the grid time that holds it.
    int shownAt(VideoFrameReader& reader, MediaTime time) const {
        const MediaTime grid = video->frameDuration * time.floorDivided(video->frameDuration);
        const CompositionSegment* segment = composition->tracks(TrackKind::video).front()->segment(grid);
        if (!segment || segment->isEmpty()) return -1;
        const auto frame = reader.frame(segment->sourceTime(grid));
        return frame ? shownIndex(*frame) : -1;
    }
};

// Walks the whole clip one picture at a time forward and back: every step shows the next (previous) index,
// lands on the first grid time that shows it, and the ends do not move.
TEST(FrameStepper, StepsOnePictureOfTheSourceAtATimeAtEveryRate) {
    struct Row {
        const char* clip;
        MediaTime grid;
        int pictures;
    };
    const std::vector<Row> rows = {
        {"count-2997.mov", MediaTime(1001, 30000), 60},
        {"count-5994.mp4", MediaTime(1001, 60000), 120},
        // Pictures of 40, 20 and 33 ms, each starting on a grid time of 1 ms.
        {"vfr.mp4", MediaTime(1, 1000), 30},
    };
    testing::prepare({"count-2997.mov", "count-5994.mp4", "vfr.mp4"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clip);
        const Stretched clip(row.clip, row.grid);
        FrameStepper stepper(clip.composition, clip.video);
        VideoFrameReader reader(clip.asset);

        MediaTime at;
        ASSERT_EQ(clip.shownAt(reader, at), 0);
        EXPECT_EQ(stepper.step(at, -1), at);  // nothing before the first picture
        for (int k = 1; k < row.pictures; ++k) {
            const MediaTime next = stepper.step(at, 1);
            ASSERT_EQ(clip.shownAt(reader, next), k) << next.text();
            ASSERT_NE(clip.shownAt(reader, next - MediaTime(1, 1'000'000)), k) << "not the first grid time";
            at = next;
        }
        EXPECT_EQ(stepper.step(at, 1), at);  // nothing after the last
        for (int k = row.pictures - 2; k >= 0; --k) {
            const MediaTime previous = stepper.step(at, -1);
            ASSERT_EQ(clip.shownAt(reader, previous), k) << previous.text();
            at = previous;
        }

        // From within a picture, and several pictures at once.
        const MediaTime inside = stepper.step(MediaTime(), 5) + MediaTime(1, 1000);
        ASSERT_EQ(clip.shownAt(reader, inside), 5);
        EXPECT_EQ(clip.shownAt(reader, stepper.step(inside, 3)), 8);
        EXPECT_EQ(clip.shownAt(reader, stepper.step(inside, -4)), 1);
        EXPECT_EQ(clip.shownAt(reader, stepper.step(inside, 1)), 6);
    }
}

// A grid coarser than some pictures cannot show them: a step goes on to the next picture it shows, and
// never stays on the picture it started from.
TEST(FrameStepper, StepsOverPicturesThatNoGridTimeShows) {
    const Stretched clip("vfr.mp4", MediaTime(1, 25));
    FrameStepper stepper(clip.composition, clip.video);
    VideoFrameReader reader(clip.asset);
    MediaTime at;
    std::vector<int> shown{clip.shownAt(reader, at)};
    for (MediaTime next = stepper.step(at, 1); next != at; next = stepper.step(at, 1)) {
        at = next;
        shown.push_back(clip.shownAt(reader, at));
    }
    // The 40 ms pictures 0–9 each hold a grid time; of the 20 ms ones 10–19 every other does; of the 33 ms
    // ones 20–29, 25 (765–798 ms) and 29 (from 897 ms to the end) hold none.
    EXPECT_EQ(shown,
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20, 21, 22, 23, 24, 26, 27, 28}));
}

// Across the cut between two stretches a step goes to the first picture of the next one, and back to the
// last picture of the one before.
TEST(FrameStepper, CrossesFromOneStretchToTheNext) {
    const MediaTime frame(1001, 30000);
    const auto asset = Asset::open(fixture("count-2997.mov"));
    const MediaTime start = asset->firstTrack(TrackKind::video)->start;
    const Stretched clip("count-2997.mov", frame,
                         {TimeRange(start + frame * 10, frame * 10), TimeRange(start + frame * 40, frame * 10)});
    FrameStepper stepper(clip.composition, clip.video);
    VideoFrameReader reader(clip.asset);

    const MediaTime last = frame * 9;
    ASSERT_EQ(clip.shownAt(reader, last), 19);
    const MediaTime across = stepper.step(last, 1);
    EXPECT_EQ(across, frame * 10);
    EXPECT_EQ(clip.shownAt(reader, across), 40);
    EXPECT_EQ(stepper.step(across, -1), last);
    EXPECT_EQ(clip.shownAt(reader, stepper.step(across, 9)), 49);
    EXPECT_EQ(stepper.step(stepper.step(across, 9), 1), stepper.step(across, 9));
}

// Remembers what a completion was called with.
class Completions {
public:
    std::function<void(bool)> callback() {
        return [this](bool done) {
            const std::lock_guard lock(mutex_);
            values_.push_back(done);
            changed_.notify_all();
        };
    }
    std::vector<bool> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        testing::waitUntil(lock, changed_, [&] { return values_.size() >= count; });
        return values_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> values_;  // guarded by mutex_
};

TEST(Player, StepsPausedOnePictureAtATimeAndShowsIt) {
    const Stretched clip("count-5994.mp4", MediaTime(1001, 60000));
    std::mutex mutex;
    std::condition_variable changed;
    int shown = -1;
    Player::Options options;
    options.errorSink = [](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    };
    options.frameSink = [&](std::shared_ptr<const VideoFrame> frame) {
        const std::lock_guard lock(mutex);
        shown = shownIndex(*frame);
        changed.notify_all();
    };
    Player player(options);
    player.replaceCurrentItem(PlayerItem{clip.composition, clip.video, nullptr, std::nullopt});
    const auto waitShown = [&](int index) {
        std::unique_lock lock(mutex);
        return testing::waitUntil(lock, changed, [&] { return shown == index; });
    };
    ASSERT_TRUE(waitShown(0));

    Completions steps;
    player.step(-1, steps.callback());  // nothing before the first picture
    EXPECT_EQ(steps.waitFor(1), std::vector<bool>{false});
    // Steps asked for in a row each start where the last one landed; each overtakes the seek of the one
    // before.
    player.step(1, steps.callback());
    player.step(1, steps.callback());
    player.step(1, steps.callback());
    player.step(-1, steps.callback());
    EXPECT_EQ(steps.waitFor(5).back(), true);
    EXPECT_TRUE(waitShown(2));
    EXPECT_EQ(player.currentTime(), MediaTime(2 * 1001, 60000));

    player.play();
    player.step(1, steps.callback());
    EXPECT_EQ(player.rate(), 0);
    EXPECT_EQ(steps.waitFor(6).back(), true);

    Player empty(Player::Options{});
    Completions none;
    empty.step(1, none.callback());
    EXPECT_EQ(none.waitFor(1), std::vector<bool>{false});
}

}  // namespace
}  // namespace quarrow::media
