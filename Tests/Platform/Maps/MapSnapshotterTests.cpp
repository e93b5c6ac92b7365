/*
 * Checks that snapshotWithin returns a source's picture when it comes in time, and null when the
 * time runs out, the caller stops, or the source throws or is missing. Small fake sources each
 * play one of these behaviours. Their snapshot is const, so what they record for the tests is
 * mutable.
 */
#include "Platform/Maps/MapSnapshotter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <stdexcept>

namespace quarrow::maps {
namespace {

using namespace std::chrono_literals;

const SnapshotOptions kOptions{.region = {1000, 2000, 300, 300}, .size = {160, 160}};

/// Answers at once with a picture of the asked size.
class Immediate final : public MapSnapshotter {
public:
    std::shared_ptr<const base::Bitmap> snapshot(const SnapshotOptions& options, std::stop_token) const override {
        asked = options;
        return base::Bitmap::make(static_cast<int>(options.size.width), static_cast<int>(options.size.height));
    }
    mutable SnapshotOptions asked;
};

/// Never answers on its own: waits until it is asked to stop, then answers with a picture anyway. Once
/// started it may stop the caller's wait through `callerStop`.
class Stalled final : public MapSnapshotter {
public:
    std::shared_ptr<const base::Bitmap> snapshot(const SnapshotOptions&, std::stop_token stop) const override {
        if (callerStop) callerStop->request_stop();
        std::mutex lock;
        std::condition_variable_any wake;
        std::unique_lock guard(lock);
        // The predicate is never true, so a spurious wake-up goes back to waiting and only a stop
        // request ends the wait. A token that can't be stopped would block here for good.
        wake.wait(guard, stop, [] { return false; });
        // Set before the count down, so a test that has waited on `finished` reads true.
        stopped = true;
        finished.count_down();
        return base::Bitmap::make(4, 4);
    }
    // Not owned: set it before the call, and keep the stop source alive until the call has used
    // it.
    std::stop_source* callerStop = nullptr;
    mutable std::atomic<bool> stopped = false;
    mutable std::latch finished{1};
};

class Throwing final : public MapSnapshotter {
public:
    std::shared_ptr<const base::Bitmap> snapshot(const SnapshotOptions&, std::stop_token) const override {
        throw std::runtime_error("no network");
    }
};

TEST(MapSnapshotter, HandsBackAPromptAnswer) {
    const auto source = std::make_shared<Immediate>();
    const auto picture = snapshotWithin(source, kOptions, 20s);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 160);
    EXPECT_EQ(source->asked.region, kOptions.region);
}

TEST(MapSnapshotter, GivesUpOnALateSourceAndAsksItToStop) {
    const auto source = std::make_shared<Stalled>();
    EXPECT_EQ(snapshotWithin(source, kOptions, 20ms), nullptr);
    // The null result may come back before the source has woken, so `stopped` is read only after
    // this wait.
    source->finished.wait();  // the worker's late answer is dropped
    EXPECT_TRUE(source->stopped);
}

TEST(MapSnapshotter, EndsTheWaitWhenTheCallerStops) {
    std::stop_source stopped;
    stopped.request_stop();
    // Even a source that answers at once yields nothing when the stop came before the call.
    EXPECT_EQ(snapshotWithin(std::make_shared<Immediate>(), kOptions, 20s, stopped.get_token()), nullptr);

    std::stop_source stop;
    const auto source = std::make_shared<Stalled>();
    source->callerStop = &stop;
    // The source requests the stop from inside its own call, so the wait is under way without any
    // sleep to time it.
    EXPECT_EQ(snapshotWithin(source, kOptions, 20s, stop.get_token()), nullptr);
    source->finished.wait();
    EXPECT_TRUE(source->stopped);
}

TEST(MapSnapshotter, CountsAThrowOrNoSourceAsNoPicture) {
    EXPECT_EQ(snapshotWithin(std::make_shared<Throwing>(), kOptions, 20s), nullptr);
    EXPECT_EQ(snapshotWithin(std::make_shared<NoPictureSnapshotter>(), kOptions, 20s), nullptr);
    EXPECT_EQ(snapshotWithin(nullptr, kOptions, 20s), nullptr);
}

}  // namespace
}  // namespace quarrow::maps
