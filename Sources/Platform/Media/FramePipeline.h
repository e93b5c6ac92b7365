#pragma once

// Internal to Platform/Media: the frame rendering shared by `CompositionReader` and `Player`.

#include "Platform/Media/Composition.h"
#include "Platform/Media/Compositor.h"
#include "Platform/Media/VideoComposition.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace quarrow::media::detail {

/// Renders a run of output frames of a video composition, in order, through its compositor.
///
/// Three stages overlap: a dispatching thread walks the frames and finds, for each, its instruction and
/// the source time of every track the instruction needs; each composition track decodes its pictures on
/// its own thread with its own `VideoFrameReader`s (one per source file, so sequential frames never seek);
/// once a frame's pictures are there, the compositor gets the request and may render many at once. The
/// results are put back in frame order. At most `framesInFlight` frames are under way beyond the last one
/// taken: that bound is the back-pressure that keeps memory flat when the consumer is slower.
///
/// `restart`, `tryNext` and `next` are called from one thread at a time; `onReady` runs on any of the
/// pipeline's or the compositor's threads whenever the next frame may have become available, and never
/// after the destructor has returned.
class FramePipeline {
public:
    struct Rendered {
        std::int64_t index = 0;
        CompositionResult result;
    };

    /// Validates the video composition (std::invalid_argument) and makes its compositor for `use`.
    /// `framesInFlight` 0 chooses by the render size and the number of cores.
    FramePipeline(std::shared_ptr<const Composition> composition,
                  std::shared_ptr<const VideoComposition> videoComposition, CompositorUse use, int framesInFlight = 0,
                  std::function<void()> onReady = {});
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    const VideoComposition& videoComposition() const;
    /// Frame `index` starts at index × frame duration.
    MediaTime frameTime(std::int64_t index) const;
    /// The number of frames that start before `end`.
    std::int64_t frameCount(MediaTime end) const;

    /// Renders frames `first` … `end` − 1 from now on, dropping what was under way (requests still
    /// waiting in the compositor are cancelled). With a `tolerance`, each track may show any picture
    /// starting within it of the exact one, whichever it reaches first.
    void restart(std::int64_t first, std::int64_t end, MediaTime tolerance = {});

    /// The next frame in order if it is done; none while it is not (or after the last).
    std::optional<Rendered> tryNext();
    /// The next frame in order, waiting for it; none after the last. Throws `base::CancellationError`
    /// once `stop` is asked to stop.
    std::optional<Rendered> next(std::stop_token stop = {});

private:
    struct Core;
    class TrackDecoder;
    struct PendingFrame;

    void dispatch(std::stop_token stop);
    void dispatchFrame(std::int64_t index, std::uint64_t generation, MediaTime tolerance);
    TrackDecoder& decoder(int trackID);
    // Counts one source picture of `frame` in; the last one starts its request.
    void sourceArrived(const std::shared_ptr<PendingFrame>& frame);

    std::shared_ptr<const Composition> composition_;
    std::shared_ptr<const VideoComposition> videoComposition_;
    std::shared_ptr<Core> core_;  // also held by requests under way, which may outlive the pipeline
    std::shared_ptr<Compositor> compositor_;
    std::shared_ptr<VideoFramePool> outputPool_;
    std::vector<std::unique_ptr<TrackDecoder>> decoders_;  // one per video track, made at construction
    std::jthread dispatcher_;
};

}  // namespace quarrow::media::detail
