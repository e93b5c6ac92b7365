#pragma once

#include "QuarrowKit/Core/ClosedRange.h"

namespace quarrow {

/// The slow zoom of a photo clip: over `span` (seconds on the clip's clock, both ends included) the picture
/// grows from its own size to `end` times it.
struct PhotoMotion {
    ClosedRange span;
    double end = 1;

    /// The end factor of a photo clip's slow zoom.
    static constexpr double slowZoomEnd = 1.12;

    /// The zoom factor at `at`: 1 up to the span's start, `end` from its end on, and between them a blend of
    /// a straight ramp and a smoothstep, so that the zoom moves at once and eases into its end. 1 throughout
    /// for an empty span.
    double zoom(double at) const;

    bool operator==(const PhotoMotion&) const = default;
};

}  // namespace quarrow
