#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Render/EdgeBlur.h"

#include <optional>

namespace quarrow {

/// A short zoom with blurred, darkened edges over a stretch of a clip's source: the look of speed blur,
/// for a moment. Times are source seconds, in order.
class SpeedRush {
public:
    static constexpr ClosedRange strengthRange{0.1, 1};
    static constexpr ClosedRange zoomRange{1, 1.25};
    static constexpr ClosedRange darkenRange{0, 1};
    /// Seconds of a new rush.
    static constexpr double defaultLength = 2.0;
    /// The longest fade in and out of a rush, in seconds.
    static constexpr double ramp = 0.5;

    /// Start and end in either order; every other value clamped to its range (not finite: the lower
    /// bound); the sharp centre within −1 … 1 and the sharp bottom band within 0 … 0.8.
    SpeedRush(base::Uuid id, double start, double end, double strength, double zoom, double darken, double x, double y,
              double bottom);

    const base::Uuid& id() const { return id_; }
    double start() const { return start_; }
    double end() const { return end_; }
    /// The peak amount of edge blur.
    double strength() const { return strength_; }
    /// The peak zoom factor.
    double zoom() const { return zoom_; }
    /// The peak darkening of the blurred edge.
    double darken() const { return darken_; }
    double x() const { return x_; }            // centre of the sharp area across, −1 … 1
    double y() const { return y_; }            // centre of the sharp area down, −1 … 1
    double bottom() const { return bottom_; }  // sharp band at the bottom, fraction of the height
    double length() const { return end_ - start_; }

    /// The rush's weight (0 … 1) at t within the span [from, to] on one clock: a smooth fade in over the
    /// first r seconds and out over the last r, r = min(span / 3, `ramp`); 0 outside the span.
    static double weight(double at, double from, double to);

    /// Needs "start" and "end"; a missing "id" gets a new one, "strength" 0.8, "zoom" 1.06, "darken" 0.3,
    /// "x", "y" and "bottom" 0.
    static SpeedRush fromJson(const base::Json& object);
    base::Json toJson() const;

    friend bool operator==(const SpeedRush&, const SpeedRush&) = default;

private:
    base::Uuid id_;
    double start_;
    double end_;
    double strength_;
    double zoom_;
    double darken_;
    double x_;
    double y_;
    double bottom_;
};

/// The rush active at one output frame, with its weight there.
class RushFrame {
public:
    /// The weight limited to 0 … 1 (not finite: 0).
    RushFrame(double weight, const SpeedRush& rush);

    double weight() const { return weight_; }
    const SpeedRush& rush() const { return rush_; }

    /// The zoom factor at this frame.
    double zoom() const;
    /// The edge blur to draw at this frame: the rush's own look faded by its weight, or, over the clip's
    /// own speed blur `base`, a blend that never blurs or darkens less than the base.
    EdgeBlur look(const std::optional<EdgeBlur>& base) const;

    friend bool operator==(const RushFrame&, const RushFrame&) = default;

private:
    double weight_;
    SpeedRush rush_;
};

}  // namespace quarrow
