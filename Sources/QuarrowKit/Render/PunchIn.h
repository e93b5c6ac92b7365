#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Core/ClosedRange.h"

namespace quarrow {

/// A short zoom in and back out towards an anchor of the picture. Its start is a source time; its length
/// is measured on the clock the compositor evaluates it on.
class PunchIn {
public:
    static constexpr ClosedRange lengthRange{0.5, 6};
    static constexpr ClosedRange zoomRange{1.1, 3};

    /// `at` at least 0 (NaN as 0); the length, zoom and anchors clamped to their ranges (not finite: the
    /// lower bound).
    PunchIn(base::Uuid id, double at, double length, double zoom, double x, double y);

    const base::Uuid& id() const { return id_; }
    double at() const { return at_; }
    double length() const { return length_; }
    /// The peak zoom factor.
    double zoom() const { return zoom_; }
    /// The anchor across, −1 … 1: −1 keeps the picture's left edge in place, 1 its right edge, 0 zooms on
    /// the centre.
    double x() const { return x_; }
    /// The anchor down, −1 … 1, the same way on the y axis.
    double y() const { return y_; }

    /// The zoom factor `after` seconds from the start: a fast ease into the peak, a hold, a smooth
    /// return; 1 outside the punch-in.
    double zoom(double after) const;

    /// The part of `rect` seen at `zoom`, anchored by this punch-in.
    base::Rect visibleRect(base::Rect rect, double zoom) const;
    /// The part of `rect` seen at `zoom` with the anchors given; `rect` itself at a zoom of 1.0001 or less.
    static base::Rect visibleRect(base::Rect rect, double zoom, double x, double y);

    /// Needs "at"; a missing "id" gets a new one, "length" 1.5, "zoom" 1.6, "x" and "y" 0.
    static PunchIn fromJson(const base::Json& object);
    base::Json toJson() const;

    friend bool operator==(const PunchIn&, const PunchIn&) = default;

private:
    base::Uuid id_;
    double at_;
    double length_;
    double zoom_;
    double x_;
    double y_;
};

}  // namespace quarrow
