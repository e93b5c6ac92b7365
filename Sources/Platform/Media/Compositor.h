#pragma once

#include "Platform/Media/MediaTime.h"
#include "Platform/Media/VideoComposition.h"
#include "Platform/Media/VideoFrame.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace quarrow::media {

/// How a composition request ended.
struct CompositionResult {
    enum class Status { composed, cancelled, failed };
    Status status = Status::cancelled;
    std::shared_ptr<const VideoFrame> frame;  ///< the output frame, when composed
    std::exception_ptr error;                 ///< why, when failed
};

/// One source picture of a request: the frame that a composition track shows at the request's time, or
/// null where the track shows nothing (an empty stretch, or past its material).
struct SourceFrame {
    int trackID = 0;
    std::shared_ptr<const VideoFrame> frame;
};

/// A request for one output frame, handed to a `Compositor`: the composition time, the instruction that
/// covers it and the source pictures that instruction needs, decoded as stored (not turned). The
/// compositor ends it with exactly one `finish`; later calls are ignored. A request dropped unfinished
/// ends as failed, so that no caller waits for it forever.
///
/// Every member may be called from any thread. Source pictures are shared, never copied: they are
/// immutable and stay valid as long as the compositor holds them.
class CompositionRequest {
public:
    using Completion = std::function<void(CompositionResult)>;

    /// `completion` runs once, on the thread that finishes the request. Output frames come from
    /// `outputPool`, timed at `compositionTime` for `frameDuration`.
    CompositionRequest(MediaTime compositionTime, MediaTime frameDuration,
                       std::shared_ptr<const VideoCompositionInstruction> instruction, std::vector<SourceFrame> sources,
                       std::shared_ptr<VideoFramePool> outputPool, Completion completion);
    ~CompositionRequest();
    CompositionRequest(const CompositionRequest&) = delete;
    CompositionRequest& operator=(const CompositionRequest&) = delete;

    MediaTime compositionTime() const { return compositionTime_; }
    const VideoCompositionInstruction& instruction() const { return *instruction_; }
    Size renderSize() const { return outputPool_->size(); }

    /// The picture that track `trackID` shows at the request's time; null when it shows none or the
    /// instruction did not ask for it.
    std::shared_ptr<const VideoFrame> sourceFrame(int trackID) const;
    /// The tracks whose pictures the request carries, in the instruction's order.
    std::vector<int> sourceTrackIDs() const;

    /// A writable frame of the render size, already timed as the output frame, with undefined pixels.
    std::shared_ptr<VideoFrame> newOutputFrame() const;

    /// Ends the request with its picture. A frame not made by `newOutputFrame` (a source picture handed
    /// through, say) is copied once to carry the output frame's timing; null counts as a failure.
    void finish(std::shared_ptr<const VideoFrame> frame);
    void finishCancelled();
    void finish(std::exception_ptr error);
    bool isFinished() const { return finished_.load(); }

private:
    void complete(CompositionResult result);

    const MediaTime compositionTime_;
    const MediaTime frameDuration_;
    const std::shared_ptr<const VideoCompositionInstruction> instruction_;
    const std::vector<SourceFrame> sources_;
    const std::shared_ptr<VideoFramePool> outputPool_;
    Completion completion_;
    std::atomic<bool> finished_{false};
};

/// Draws output frames from source pictures; the engine's player and reader drive it, QuarrowKit
/// implements it.
///
/// `startRequest` and `cancelAllPending` are called from the engine's threads and must return at once;
/// the work runs on the compositor's own threads, as many requests at a time as it likes (the engine
/// puts the results back in order). `cancelAllPending` finishes every request that has not started
/// rendering as cancelled; requests that arrive after it are rendered. `RenderQueue` does all this for a
/// compositor that only has to draw one request.
class Compositor {
public:
    virtual ~Compositor() = default;
    virtual void startRequest(std::shared_ptr<CompositionRequest> request) = 0;
    virtual void cancelAllPending() = 0;
};

}  // namespace quarrow::media
