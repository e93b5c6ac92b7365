#include "Platform/Maps/SnapshotQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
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

/// A slow source: each call waits until it is asked to stop (or, when `ignoresStop`, until `release`), then
/// answers with a picture anyway. Counts the calls under way, the most at once and all of them; once
/// started a call may stop the caller's wait through `callerStop`.
class Slow final : public MapSnapshotter {
public:
    explicit Slow(bool ignoresStop = false) : ignoresStop_(ignoresStop) {}

    std::shared_ptr<const base::Bitmap> snapshot(const SnapshotOptions&, std::stop_token stop) const override {
        std::unique_lock guard(lock_);
        ++active_;
        ++calls_;
        mostAtOnce_ = std::max(mostAtOnce_, active_);
        if (callerStop) callerStop->request_stop();
        if (ignoresStop_) {
            changed_.wait(guard, [&] { return released_; });
        } else {
            changed_.wait(guard, stop, [] { return false; });
        }
        --active_;
        changed_.notify_all();
        return base::Bitmap::make(4, 4);
    }

    void release() {
        const std::lock_guard guard(lock_);
        released_ = true;
        changed_.notify_all();
    }
    int active() const {
        const std::lock_guard guard(lock_);
        return active_;
    }
    int calls() const {
        const std::lock_guard guard(lock_);
        return calls_;
    }
    int mostAtOnce() const {
        const std::lock_guard guard(lock_);
        return mostAtOnce_;
    }

    std::stop_source* callerStop = nullptr;

private:
    const bool ignoresStop_;
    mutable std::mutex lock_;
    mutable std::condition_variable_any changed_;
    mutable int active_ = 0;      // guarded by lock_
    mutable int calls_ = 0;       // guarded by lock_
    mutable int mostAtOnce_ = 0;  // guarded by lock_
    bool released_ = false;       // guarded by lock_
};

class Throwing final : public MapSnapshotter {
public:
    std::shared_ptr<const base::Bitmap> snapshot(const SnapshotOptions&, std::stop_token) const override {
        throw std::runtime_error("no network");
    }
};

TEST(SnapshotQueue, HandsBackAPromptAnswer) {
    const auto source = std::make_shared<Immediate>();
    SnapshotQueue queue(source);
    const auto picture = queue.snapshot(kOptions, 20s);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 160);
    EXPECT_EQ(source->asked.region, kOptions.region);
    EXPECT_EQ(queue.pending(), 0);
}

TEST(SnapshotQueue, GivesUpOnASlowSourceAndNoSnapshotOutlivesTheQueue) {
    for (const bool ignoresStop : {false, true}) {
        SCOPED_TRACE(ignoresStop ? "a source that ignores its stop" : "a source that stops when asked");
        const auto source = std::make_shared<Slow>(ignoresStop);
        {
            SnapshotQueue queue(source);
            // Long enough for its worker to take the call on a loaded machine; the source never answers.
            EXPECT_EQ(queue.snapshot(kOptions, 1s), nullptr);
            if (ignoresStop) {
                // Still at work on its worker, which the queue keeps.
                EXPECT_EQ(source->active(), 1);
                EXPECT_EQ(queue.pending(), 1);
                source->release();
            }
        }
        // The queue is gone: so is every call it made.
        EXPECT_EQ(source->active(), 0);
        EXPECT_EQ(source->calls(), 1);
    }
}

TEST(SnapshotQueue, BoundsTheSnapshotsUnderWay) {
    // A source that never answers holds the workers; later calls time out waiting for one.
    const auto source = std::make_shared<Slow>(true);
    SnapshotQueue queue(source, 2);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queue.snapshot(kOptions, 10ms), nullptr);
        EXPECT_LE(queue.pending(), 2);
    }
    EXPECT_EQ(source->calls(), 2);
    EXPECT_EQ(source->mostAtOnce(), 2);
    // Once the source answers, the workers take new calls again.
    source->release();
    EXPECT_TRUE(queue.snapshot(kOptions, 20s));
    EXPECT_EQ(source->calls(), 3);
}

TEST(SnapshotQueue, EndsTheWaitWhenTheCallerStops) {
    std::stop_source stopped;
    stopped.request_stop();
    const auto immediate = std::make_shared<Immediate>();
    EXPECT_EQ(SnapshotQueue(immediate).snapshot(kOptions, 20s, stopped.get_token()), nullptr);

    std::stop_source stop;
    const auto source = std::make_shared<Slow>();
    source->callerStop = &stop;
    {
        SnapshotQueue queue(source);
        EXPECT_EQ(queue.snapshot(kOptions, 20s, stop.get_token()), nullptr);
    }
    EXPECT_EQ(source->active(), 0);
}

TEST(SnapshotQueue, CountsAThrowOrNoSourceAsNoPicture) {
    EXPECT_EQ(SnapshotQueue(std::make_shared<Throwing>()).snapshot(kOptions, 20s), nullptr);
    EXPECT_EQ(SnapshotQueue(std::make_shared<NoPictureSnapshotter>()).snapshot(kOptions, 20s), nullptr);
    EXPECT_EQ(SnapshotQueue(nullptr).snapshot(kOptions, 20s), nullptr);
    EXPECT_THROW(SnapshotQueue(std::make_shared<Immediate>(), 0), std::invalid_argument);
}

}  // namespace
}  // namespace quarrow::maps
