#pragma once

#include "Platform/Foundation/Bitmap.h"

#include <memory>

namespace quarrow::imaging {

class Context;

/// Makes the pictures between two video frames for slow motion, by dense optical flow: the motion from
/// the first frame to the second and back (OpenCV's DIS flow at its "fast" preset from its finest scale 1,
/// on a grey copy at half size or less, at most 360 pixels on its long side: the flow's grid), both frames
/// moved along it to the phase and blended.
///
/// For the picture at phase t between A and B, with F01 the flow from A to B and F10 back, each output
/// pixel p takes A at p + F_t0(p) and B at p + F_t1(p), where F_t0 = −(1 − t)·t·F01 + t²·F10 and
/// F_t1 = (1 − t)²·F01 − t·(1 − t)·F10 (the linear-motion estimate of Jiang et al., "Super SloMo", 2018),
/// weighted (1 − t)·v0 and t·v1. The visibilities v0 and v1 fall off with the forward-backward mismatch of
/// the flow at the sampled point, exp(−(e / 0.75)²) with e in pixels of the grid, so a region that one frame
/// hides is taken from the frame that shows it.
///
/// The flows of the last pair are kept: a call for the same pair at another phase reuses them, and a
/// call for the next pair (whose first frame is the last pair's second) reuses that frame's grey copy and
/// starts its flow search from the last flows. Not thread-safe: one interpolator per caller.
class FlowInterpolator {
public:
    /// How the pair of a call relates to the pair of the call before; the caller knows the frames' times.
    enum class Pair {
        unrelated,  ///< any two frames: both flows are computed afresh
        same,       ///< the same two frames again, at another phase: the flows are reused
        next,       ///< the following pair: its first frame is the last pair's second
    };

    FlowInterpolator();
    ~FlowInterpolator();
    FlowInterpolator(const FlowInterpolator&) = delete;
    FlowInterpolator& operator=(const FlowInterpolator&) = delete;

    /// Writes the picture at `phase` (0 gives `first`, 1 gives `second`; held within 0 … 1) into `output`.
    /// The three pictures have one size, at least 16 × 16 (std::invalid_argument otherwise). Throws
    /// `ImagingError` when the flow cannot be computed; the kept flows are then dropped, so the next call
    /// starts afresh whatever pair it names.
    void interpolate(const base::ConstPixelView& first, const base::ConstPixelView& second, double phase,
                     const base::PixelView& output, Pair pair, Context& context);

    /// How many flow pairs have been computed: what the tests check reuse by.
    int flowComputationsForTesting() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quarrow::imaging
