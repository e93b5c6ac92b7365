/*
 * Checks that a composition request ends exactly once, whether it is drawn, cancelled, failed or
 * dropped, and that a render queue brings its requests to such an end. `Outcomes` builds requests
 * whose completion stores the result under the request's index, and the tests then compare the
 * stored statuses. To fix what is being drawn and what still waits, the queue tests hold the
 * single worker inside its draw function until a flag is set. The completions write into
 * `Outcomes`, so it has to outlive the requests and the queue.
 */
#include "Platform/Media/RenderQueue.h"

#include "CompositionSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace quarrow::media {
namespace {

using Status = CompositionResult::Status;

// Requests made by hand, each remembering how it ended.
class Outcomes {
public:
    // Request `index` is for time index/25 s and lasts 1/25 s, so a frame's time tells which
    // request it came from. The completion captures `this` and may run on a worker thread, hence
    // the lock.
    std::shared_ptr<CompositionRequest> request(int index) {
        static const auto instruction =
            std::make_shared<testing::TestInstruction>(TimeRange(MediaTime(), MediaTime(10, 1)), std::vector{1});
        static const auto pool = VideoFramePool::make({4, 2});
        return std::make_shared<CompositionRequest>(MediaTime(index, 25), MediaTime(1, 25), instruction,
                                                    std::vector<SourceFrame>{}, pool,
                                                    [this, index](CompositionResult r) {
                                                        const std::lock_guard lock(mutex_);
                                                        // A second completion of the same request would
                                                        // overwrite the first here, so a wrong double ending
                                                        // shows up as a changed status.
                                                        results_[index] = std::move(r);
                                                        changed_.notify_all();
                                                    });
    }
    std::map<int, Status> statuses() {
        const std::lock_guard lock(mutex_);
        std::map<int, Status> statuses;
        for (const auto& [index, result] : results_) statuses[index] = result.status;
        return statuses;
    }
    CompositionResult result(int index) {
        const std::lock_guard lock(mutex_);
        // Throws `std::out_of_range` if the request has not ended yet, so wait first unless the
        // ending happens on the calling thread.
        return results_.at(index);
    }
    // Counts distinct indexes that have ended, including those from earlier in the same test.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return testing::waitUntil(lock, changed_, [&] { return results_.size() >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, CompositionResult> results_;  // guarded by mutex_
};

TEST(RenderQueue, CancellingEndsTheWaitingRequestsAndLetsLaterOnesRender) {
    Outcomes outcomes;
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int drawing = 0;
    {
        // Declared in an inner scope so that the queue is destroyed, and its worker done, while
        // the mutex, condition and flags its draw function uses still exist.
        RenderQueue queue(
            [&](CompositionRequest& request) {
                std::unique_lock lock(mutex);
                ++drawing;
                changed.notify_all();
                // Waiting releases `mutex`, which lets the test see `drawing` and later set
                // `open`. The flag stays set, so request 4 is drawn without stopping.
                changed.wait(lock, [&] { return open; });
                request.finish(request.newOutputFrame());
            },
            1);
        for (int i = 0; i < 4; ++i) queue.submit(outcomes.request(i));
        {
            std::unique_lock lock(mutex);
            // Without this wait request 0 might still be in the queue when the cancel comes, and
            // would be cancelled with the others.
            ASSERT_TRUE(testing::waitUntil(lock, changed, [&] { return drawing == 1; }));
        }
        queue.cancelAllPending();  // 1 to 3 wait: cancelled; 0 is being drawn and completes
        // Read without waiting, so the cancelled requests must have completed before
        // `cancelAllPending` returned. Request 0 is missing because its drawing is still held.
        EXPECT_EQ(outcomes.statuses(),
                  (std::map<int, Status>{{1, Status::cancelled}, {2, Status::cancelled}, {3, Status::cancelled}}));
        queue.submit(outcomes.request(4));
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
        // Has to come before the queue goes out of scope: its destructor would cancel request 4 if
        // that were still waiting.
        ASSERT_TRUE(outcomes.waitFor(5));
    }
    const auto statuses = outcomes.statuses();
    EXPECT_EQ(statuses.at(0), Status::composed);
    EXPECT_EQ(statuses.at(4), Status::composed);
    EXPECT_EQ(outcomes.result(4).frame->time(), MediaTime(4, 25));
}

TEST(RenderQueue, AThrownFailureEndsTheRequestAndTheDestructorCancelsWhatWaits) {
    using ::testing::HasSubstr;
    Outcomes outcomes;
    {
        RenderQueue queue([](CompositionRequest&) { throw std::runtime_error("out of paint"); }, 2);
        queue.submit(outcomes.request(0));
        // Waits for the failure while the queue lives, since destroying it early could end the
        // request as cancelled before a worker took it.
        ASSERT_TRUE(outcomes.waitFor(1));
    }
    const CompositionResult failed = outcomes.result(0);
    ASSERT_EQ(failed.status, Status::failed);
    EXPECT_THAT([&] { std::rethrow_exception(failed.error); },
                ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("out of paint")));

    // Going away, the queue cancels what waits and lets the request being drawn complete.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false, drawing = false;
    // Held by pointer so that the test can choose when, and on which thread, it is destroyed.
    auto queue = std::make_unique<RenderQueue>(
        [&](CompositionRequest& request) {
            std::unique_lock lock(mutex);
            drawing = true;
            changed.notify_all();
            changed.wait(lock, [&] { return open; });
            request.finish(request.newOutputFrame());
        },
        1);
    queue->submit(outcomes.request(1));
    queue->submit(outcomes.request(2));
    {
        std::unique_lock lock(mutex);
        // Makes sure that request 1 is being drawn and only request 2 waits when the destruction
        // starts.
        ASSERT_TRUE(testing::waitUntil(lock, changed, [&] { return drawing; }));
    }
    // The destructor blocks until the held drawing is finished, and this thread is the one that
    // releases it, so destroying the queue here would deadlock.
    std::jthread destroying([&] { queue.reset(); });
    // Two endings are request 0 from the first part and the cancelled request 2; they must arrive
    // while request 1 is still held.
    ASSERT_TRUE(outcomes.waitFor(2));
    EXPECT_EQ(outcomes.statuses(), (std::map<int, Status>{{0, Status::failed}, {2, Status::cancelled}}));
    {
        const std::lock_guard lock(mutex);
        open = true;
    }
    changed.notify_all();
    // Once the destructor has returned, request 1 must have its result, so its status is read
    // without another wait.
    destroying.join();
    EXPECT_EQ(outcomes.statuses().at(1), Status::composed);
}

TEST(CompositionRequest, EndsOnceWithATimedFrameAndNeverHangsWhenDropped) {
    using ::testing::HasSubstr;
    Outcomes outcomes;
    const auto pool = VideoFramePool::make({4, 2});
    {
        auto request = outcomes.request(3);
        EXPECT_EQ(request->renderSize(), (Size{4, 2}));
        // An output frame carries the request's time as soon as it is handed out, before anything
        // is finished.
        EXPECT_EQ(request->newOutputFrame()->time(), MediaTime(3, 25));
        // A picture of other timing, handed through, comes out as the output frame's.
        auto foreign = pool->acquire();
        // 7 s and a duration of 1 s differ from the request's 3/25 s and 1/25 s, so timing left
        // over from the source picture would be noticed below.
        foreign->setTiming(MediaTime(7, 1), MediaTime(1, 1));
        request->finish(std::shared_ptr<const VideoFrame>(std::move(foreign)));
        // The request has already ended, so this must change nothing: the status below stays
        // composed.
        request->finishCancelled();
        EXPECT_TRUE(request->isFinished());
    }
    EXPECT_EQ(outcomes.result(3).status, Status::composed);
    EXPECT_EQ(outcomes.result(3).frame->time(), MediaTime(3, 25));
    EXPECT_EQ(outcomes.result(3).frame->duration(), MediaTime(1, 25));

    // Finishing with a null frame counts as a failure, so whoever waits for the result gets an
    // error and not a composed result without a picture.
    outcomes.request(5)->finish(std::shared_ptr<const VideoFrame>());
    // Letting go of the last reference ends the request on this thread, which is why the loop
    // below can read both results without waiting.
    outcomes.request(6).reset();  // dropped unfinished
    for (const int index : {5, 6}) {
        SCOPED_TRACE(index);
        const CompositionResult result = outcomes.result(index);
        ASSERT_EQ(result.status, Status::failed);
        EXPECT_THAT([&] { std::rethrow_exception(result.error); },
                    ::testing::ThrowsMessage<std::logic_error>(HasSubstr("without")));
    }
}

}  // namespace
}  // namespace quarrow::media
