#pragma once

#include "Platform/Media/Composition.h"
#include "Platform/Media/Compositor.h"
#include "Platform/Media/PlaybackClock.h"
#include "Platform/Media/RenderQueue.h"
#include "Platform/Media/VideoComposition.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quarrow::media::testing {

/// What the test compositors draw for a stretch: the picture of the instruction's first track, with
/// `mark` written into the blue of the bottom-right pixel (a live value, changed while playing).
struct TestPlan {
    std::atomic<int> mark{0};
};

class TestInstruction : public VideoCompositionInstruction {
public:
    TestInstruction(TimeRange range, std::vector<int> trackIDs, std::shared_ptr<TestPlan> plan = nullptr,
                    std::optional<Size> previewSize = std::nullopt)
        : VideoCompositionInstruction(range, std::move(trackIDs)),
          plan(plan ? std::move(plan) : std::make_shared<TestPlan>()),
          previewSize(previewSize) {}
    std::optional<Size> previewPictureSize(int, Size, MediaTime) const override { return previewSize; }

    const std::shared_ptr<TestPlan> plan;
    /// What the instruction asks of every track's pictures for a preview.
    const std::optional<Size> previewSize;
};

/// Draws `TestPlan`s on a `RenderQueue` of `workers` threads: a copy of the first track's picture, or a
/// mid-grey frame (which shows no index) where that track shows nothing.
class CopyCompositor : public Compositor {
public:
    explicit CopyCompositor(int workers = 0);
    void startRequest(std::shared_ptr<CompositionRequest> request) override;
    void cancelAllPending() override { queue_.cancelAllPending(); }

    /// Drawing holds here while the gate is closed; open at first.
    void closeGate();
    void openGate();
    /// Waits until `count` requests have come in, or have started drawing; false after a long time.
    bool waitForSubmitted(int count);
    bool waitForStarted(int count);

private:
    void render(CompositionRequest& request);

    std::mutex mutex_;
    std::condition_variable changed_;
    bool gateOpen_ = true;  // guarded by mutex_
    int submitted_ = 0;     // guarded by mutex_
    int started_ = 0;       // guarded by mutex_
    RenderQueue queue_;     // last: joined first
};

/// Hands the first track's picture through unchanged, finishing requests in batches of `batch`, each batch
/// in reverse order, so that results come back out of order.
class ReversingCompositor : public Compositor {
public:
    explicit ReversingCompositor(int batch) : batch_(batch) {}
    void startRequest(std::shared_ptr<CompositionRequest> request) override;
    void cancelAllPending() override;

private:
    const int batch_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<CompositionRequest>> waiting_;  // guarded by mutex_
};

/// The mark a test compositor wrote into a frame.
int shownMark(const VideoFrame& frame);

/// A video composition of one instruction over `range` showing `trackID`, drawn by `makeCompositor`.
std::shared_ptr<VideoComposition> singleTrackVideo(MediaTime frameDuration, Size renderSize, TimeRange range,
                                                   int trackID,
                                                   std::function<std::shared_ptr<Compositor>()> makeCompositor,
                                                   std::shared_ptr<TestPlan> plan = nullptr);

/// A clock that moves only when told to.
class ManualClock : public PlaybackClock {
public:
    std::chrono::nanoseconds now() const override;
    void waitUntil(std::chrono::nanoseconds deadline, std::stop_token interrupt) const override;
    void advance(std::chrono::nanoseconds by);

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    std::chrono::nanoseconds now_{0};  // guarded by mutex_
};

/// Waits on `mutex` and `changed` until `done` holds; false after a long time (a hang, not a timing).
bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, const std::function<bool()>& done);

}  // namespace quarrow::media::testing
