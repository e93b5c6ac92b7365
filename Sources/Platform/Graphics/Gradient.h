#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Graphics/Color.h"

#include <utility>
#include <vector>

namespace quarrow::gfx {

/// One colour of a gradient at `location`, 0 at the gradient's start and 1 at its end.
struct GradientStop {
    double location = 0;
    Color color;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

/// A smooth blend of colours to fill a shape with: along a line (linear) or between two circles
/// (radial), in the canvas's user coordinates. Beyond its ends the end colours continue. A plain value:
/// make it once per widget size and fill with it on any canvas, from any thread.
class Gradient {
public:
    /// From `start` (location 0) to `end` (location 1).
    static Gradient linear(base::Point start, base::Point end, std::vector<GradientStop> stops) {
        return Gradient(Kind::linear, start, 0, end, 0, std::move(stops));
    }
    /// From the circle around `startCenter` with `startRadius` (location 0) to the one around
    /// `endCenter` with `endRadius` (location 1); concentric circles with start radius 0 make the usual
    /// glow from a centre outward.
    static Gradient radial(base::Point startCenter, double startRadius, base::Point endCenter, double endRadius,
                           std::vector<GradientStop> stops) {
        return Gradient(Kind::radial, startCenter, startRadius, endCenter, endRadius, std::move(stops));
    }

private:
    friend class Canvas;
    enum class Kind { linear, radial };
    Gradient(Kind kind, base::Point start, double startRadius, base::Point end, double endRadius,
             std::vector<GradientStop> stops)
        : kind_(kind),
          start_(start),
          startRadius_(startRadius),
          end_(end),
          endRadius_(endRadius),
          stops_(std::move(stops)) {}

    Kind kind_;
    base::Point start_;
    double startRadius_;
    base::Point end_;
    double endRadius_;
    std::vector<GradientStop> stops_;
};

}  // namespace quarrow::gfx
