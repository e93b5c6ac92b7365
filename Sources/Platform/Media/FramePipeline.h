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

    /// Renders the run on past its end, up to frame `end` (a later end only), without starting over: a
    /// paused preview that renders ahead the frames after the one it shows, and plays on through them.
    /// The frames from here on come exact, without the run's tolerance.
    void playOn(std::int64_t end);

    /// For a consumer that falls behind: a track whose next source picture is for a frame before `latest`
    /// moves to the first keyframe of its source after that picture, when that keyframe shows by frame
    /// `latest` and lies further than the few pictures a decoder would rather decode its way through; the run
    /// leaves out the frames from that picture's up to the one that shows the keyframe, undecoded, and hands
    /// over those before it as they come. Sources that decode slower than they play catch up that way, at the
    /// keyframe just ahead of the consumer, and every picture they decode is shown; without such a keyframe
    /// nothing changes. Each track acts on the request once, at its next picture.
    void catchUp(std::int64_t latest);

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
    // Leaves frames `first` … `end` − 1 of run `generation` out, from any thread: they are dropped where they
    // are under way and never handed over. Nothing when another run began.
    void leaveOut(std::uint64_t generation, std::int64_t first, std::int64_t end);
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
