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
/// taken: that bound is the back-pressure that keeps memory flat when the consumer is slower. For a
/// preview, source pictures come at the size each instruction asks for (`previewPictureSize`), scaled as
/// they are converted.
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

    /// Moves the run on to frame `first` when that lies ahead of the next frame to hand over: the frames
    /// before it are dropped, those under way from it on are kept, and every track decodes on from where
    /// it stands, so that a consumer that fell behind catches up without a seek back to a keyframe. Nothing
    /// happens for a frame at or before the next one. With `latest` past `first`, a track that would have to
    /// decode its way to `first` moves to a keyframe of its source up to frame `latest` instead, and the run
    /// moves on to the frame that shows it: sources that decode slower than they play get ahead of the
    /// consumer that way, where decoding every picture on the way would leave them further behind.
    void skipTo(std::int64_t first, std::int64_t latest = -1);

    /// The next frame in order if it is done; none while it is not (or after the last).
    std::optional<Rendered> tryNext();
    /// The next frame in order, waiting for it; none after the last. Throws `base::CancellationError`
    /// once `stop` is asked to stop.
    std::optional<Rendered> next(std::stop_token stop = {});

    /// How often the pipeline's readers have repositioned in their files.
    int seekCountForTesting() const;

private:
    struct Core;
    class TrackDecoder;
    struct PendingFrame;

    void dispatch(std::stop_token stop);
    void dispatchFrame(std::int64_t index, std::uint64_t generation, MediaTime tolerance);
    TrackDecoder& decoder(int trackID);
    // Dropped by a restart or a skip past it.
    bool isStale(const PendingFrame& frame) const;
    // `skipTo(first)` for a frame of run `generation`, from any thread; nothing when another run began.
    void moveOn(std::uint64_t generation, std::int64_t first);
    // The size a track's source pictures are decoded at; none: the reader's own (for an export).
    std::optional<Size> pictureSize(const VideoCompositionInstruction& instruction, int trackID,
                                    const AssetTrack& source, MediaTime time) const;
    // Counts one source picture of `frame` in; the last one starts its request.
    void sourceArrived(const std::shared_ptr<PendingFrame>& frame);

    std::shared_ptr<const Composition> composition_;
    std::shared_ptr<const VideoComposition> videoComposition_;
    CompositorUse use_;
    std::shared_ptr<Core> core_;  // also held by requests under way, which may outlive the pipeline
    std::shared_ptr<Compositor> compositor_;
    std::shared_ptr<VideoFramePool> outputPool_;
    std::vector<std::unique_ptr<TrackDecoder>> decoders_;  // one per video track, made at construction
    std::jthread dispatcher_;
};

}  // namespace quarrow::media::detail
