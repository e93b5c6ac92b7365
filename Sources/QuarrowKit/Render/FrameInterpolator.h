#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Imaging/FlowInterpolator.h"
#include "Platform/Media/VideoComposition.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace quarrow {

class RenderContext;

/// Makes the in-between frames of slow motion: for an output frame that falls between two source frames,
/// the picture at its phase, by optical flow (the picture layer's `FlowInterpolator`). One per compositor,
/// so that a preview and an export never wait for each other; within it, each source track (at each
/// picture size) keeps flows of its own, so that two slowed lanes drawn in turn (through a transition)
/// each reuse theirs, and two tracks that show the same time and crop never take each other's.
///
/// A track's consecutive calls tell how their pair relates to that track's last one by the source frame's
/// time and crop: the same pair at another phase reuses the flows, the next pair starts from them.
///
/// A preview never waits on a failing track: after a failure it answers "no picture" at once (the
/// compositor cross-dissolves instead) for a number of calls that doubles with every failure in a row,
/// up to `kLongestBackOff`, and tries again after it; a success ends the back-off. An export gets the
/// interpolated picture or the error, never a cross-dissolve.
///
/// Thread-safe: one interpolation runs at a time per track and size; other tracks' run meanwhile. The
/// flows of every track seen are kept for the interpolator's life.
class FrameInterpolator {
public:
    /// Who asks, as the compositor was made for: a preview may be answered "no picture", an export may not.
    using Use = media::CompositorUse;

    /// Calls of a preview answered at once after failures in a row, at most.
    static constexpr int kLongestBackOff = 256;

    /// What makes the picture between two frames (the flow interpolator; tests put in their own). Throws
    /// `imaging::ImagingError` when it cannot.
    using Processor = std::function<void(const base::ConstPixelView& first, const base::ConstPixelView& second,
                                         double phase, const base::PixelView& out, imaging::FlowInterpolator::Pair pair,
                                         imaging::Context& context)>;
    /// Makes the processor of one track at one size; called once for each, when it is first asked.
    using ProcessorFactory = std::function<Processor()>;

    /// Without a factory, each track gets an optical flow of its own.
    explicit FrameInterpolator(ProcessorFactory makeProcessor = {});
    ~FrameInterpolator();
    FrameInterpolator(const FrameInterpolator&) = delete;
    FrameInterpolator& operator=(const FrameInterpolator&) = delete;

    /// Whether pictures of `width` × `height` can be interpolated: a side of 63 pixels or less is too small,
    /// as the converter this stands in for had it.
    static bool supports(int width, int height);

    /// Writes the picture at `fraction` (0 `first` … 1 `second`) between two frames of track `trackID` into
    /// `out`. The three pictures have one size (else: no picture) that `supports` (else: no picture).
    /// `frameTime` is the source time of `first`, `frameDuration` the length of a source frame (seconds) and
    /// `crop` the part of the source shown: together they tell the same pair, or the next one, from the
    /// track's last. Returns whether `out` holds the picture; a preview gets false for any failure (and
    /// during a back-off), an export gets the processor's error thrown.
    bool frame(int trackID, const base::ConstPixelView& first, const base::ConstPixelView& second, double fraction,
               double frameTime, double frameDuration, const base::Rect& crop, const base::PixelView& out,
               RenderContext& context, Use use);

private:
    struct Track;
    using TrackKey = std::tuple<int, int, int>;  // track, width, height

    Track& track(int trackID, int width, int height);

    const ProcessorFactory makeProcessor_;
    std::mutex tracksLock_;
    std::map<TrackKey, std::unique_ptr<Track>> tracks_;  // guarded by tracksLock_; never removed
};

}  // namespace quarrow
