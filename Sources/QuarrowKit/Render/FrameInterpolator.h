#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Imaging/FlowInterpolator.h"
#include "Platform/Media/VideoComposition.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quarrow {

class RenderContext;

/// Makes the in-between frames of slow motion: for an output frame that falls between two source frames,
/// the picture at its phase, by optical flow (the picture layer's `FlowInterpolator`). One interpolator
/// per output size, shared by every compositor that draws lanes of that size (a preview and an export).
///
/// Consecutive calls tell how their pair relates to the last one by the source frame's time and crop:
/// the same pair at another phase reuses the flows, the next pair starts from them.
///
/// A preview never waits on a failing interpolator: after a failure it answers "no picture" at once
/// (the compositor cross-dissolves instead) for a number of calls that doubles with every failure in a row,
/// up to `kLongestBackOff`, and tries again after it; a success ends the back-off. An export gets the
/// interpolated picture or the error, never a cross-dissolve.
///
/// Thread-safe: one interpolation runs at a time per interpolator.
class FrameInterpolator {
public:
    enum class State {
        idle,         ///< made, not started
        ready,        ///< frames can be interpolated
        unsupported,  ///< the size is too small to interpolate (a side of 63 pixels or less)
    };

    /// Who asks, as the compositor was made for: a preview may be answered "no picture", an export may not.
    using Use = media::CompositorUse;

    /// Calls of a preview answered at once after failures in a row, at most.
    static constexpr int kLongestBackOff = 256;

    /// What makes the picture between two frames (the flow interpolator; tests put in their own). Throws
    /// `imaging::ImagingError` when it cannot.
    using Processor = std::function<void(const base::ConstPixelView& first, const base::ConstPixelView& second,
                                         double phase, const base::PixelView& out, imaging::FlowInterpolator::Pair pair,
                                         imaging::Context& context)>;

    /// An interpolator of its own, idle, for `width` × `height` frames; without a processor, optical flow.
    FrameInterpolator(int width, int height, Processor processor = {});

    /// The process's interpolator for `size`, each side rounded to whole pixels (halves away from zero):
    /// made idle on first use and kept for the life of the process. Throws std::invalid_argument for a
    /// side that is not a finite number.
    static std::shared_ptr<FrameInterpolator> shared(base::Size size);
    /// Starts the interpolator of `size` and tells whether it can interpolate.
    static bool ready(base::Size size);

    int width() const { return width_; }
    int height() const { return height_; }
    State state() const;

    /// Makes the interpolator ready, or unsupported for a side of 63 pixels or less; nothing once started.
    void start();

    /// Writes the picture at `fraction` (0 `first` … 1 `second`) between two frames into `out`. The three
    /// pictures have the interpolator's size (else: no picture). `frameTime` is the source time of `first`,
    /// `frameDuration` the length of a source frame (seconds) and `crop` the part of the source shown:
    /// together they tell the same pair, or the next one, from the last. Starts an idle interpolator.
    /// Returns whether `out` holds the picture; a preview gets false for any failure (and during a back-off),
    /// an export gets the processor's error thrown.
    bool frame(const base::ConstPixelView& first, const base::ConstPixelView& second, double fraction, double frameTime,
               double frameDuration, const base::Rect& crop, const base::PixelView& out, RenderContext& context,
               Use use);

private:
    struct LastPair {
        double frame;
        base::Rect crop;
    };
    imaging::FlowInterpolator::Pair pairOf(double frameTime, double frameDuration, const base::Rect& crop) const;
    void startLocked();

    const int width_;
    const int height_;
    mutable std::mutex lock_;
    State state_ = State::idle;         // guarded by lock_
    Processor processor_;               // guarded by lock_
    std::optional<LastPair> lastPair_;  // the last pair interpolated successfully; guarded by lock_
    int failuresInARow_ = 0;            // guarded by lock_
    int backOffLeft_ = 0;               // preview calls still to answer at once; guarded by lock_
};

}  // namespace quarrow
