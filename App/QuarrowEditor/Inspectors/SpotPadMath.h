#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Render/EdgeBlur.h"

#include <optional>

namespace quarrow::app::SpotPadMath {

// The spot pad's geometry without pixels: a small frame-shaped pad on which a point of the picture is
// picked, −1 … 1 across and down (0 the centre, y growing downward), and its two decorations. Sizes and
// places are in the pad's own points, origin top-left.

/// The pad for a frame of `aspect` (width and height in any unit): 110 high unless that makes it wider
/// than 150, then 150 wide.
base::Size padSize(base::Size aspect);

/// One coordinate snapped: within 0.08 of −1, 0 or 1 (in that order) it becomes that; otherwise it is
/// taken to the nearest 0.05, halves away from zero.
double snap(double n);

/// The snapped point under a pointer at `location` on a pad of `size`; beyond an edge gives that edge.
base::Point pointAt(base::Point location, base::Size size);

/// Where the dot of point (x, y) sits on a pad of `size`.
base::Point dotCenter(double x, double y, base::Size size);

/// What the speed blur's decoration draws: the sharp middle (a disc of `inner` radius about `center`),
/// the ring from which the blur is whole (`outer` radius) and the sharp bottom band, when there is one.
struct BlurRings {
    base::Point center;
    double inner = 0;
    double outer = 0;
    std::optional<base::Rect> band;
};
BlurRings blurRings(const EdgeBlur& blur, base::Size size);

/// The punch-in's decoration: the part of the pad seen at full `zoom` toward point (x, y); the whole pad
/// at a zoom of 1.0001 or less.
base::Rect zoomBox(double x, double y, double zoom, base::Size size);

}  // namespace quarrow::app::SpotPadMath
