/*
 * Computes the zoom curve of a punch-in and the part of the picture it leaves visible. The curve
 * gives a factor for a moment, and the rectangle function turns a factor and the anchors into a
 * crop. JSON is read through the clamping constructor, so stored values end up in range too.
 */
#include "QuarrowKit/Render/PunchIn.h"

#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Render/Easing.h"
#include "QuarrowKit/Render/EffectValues.h"

#include <algorithm>

namespace quarrow {
namespace {

constexpr ClosedRange kAnchor{-1, 1};

}  // namespace

PunchIn::PunchIn(base::Uuid id, double at, double length, double zoom, double x, double y)
    : id_(id),
      at_(detail::effectInstant(at)),
      length_(lengthRange.clamped(length)),
      zoom_(zoomRange.clamped(zoom)),
      x_(kAnchor.clamped(x)),
      y_(kAnchor.clamped(y)) {}

double PunchIn::zoom(double after) const {
    const double t = after;
    // Written negated so that a NaN time also gives 1.
    if (!(t > 0 && t < length_)) return 1;
    // The ramps take at most 60% of the length together, so they never meet. A length of 1.5 ramps
    // in for 0.22 s, holds until 1.05 and ramps out for 0.45 s.
    const double rampIn = std::min(0.25 * length_, 0.22);
    const double rampOut = std::min(0.35 * length_, 0.45);
    double reach = 1;
    if (t < rampIn) {
        const double left = 1 - t / rampIn;
        // A cubic ease-out: fast at first, level on arriving at the peak.
        reach = 1 - left * left * left;
    } else if (t > length_ - rampOut) {
        reach = 1 - Easing::quintic(Easing::clamp01((t - (length_ - rampOut)) / rampOut));
    }
    return 1 + (zoom_ - 1) * reach;
}

base::Rect PunchIn::visibleRect(base::Rect rect, double zoom) const { return visibleRect(rect, zoom, x_, y_); }

base::Rect PunchIn::visibleRect(base::Rect rect, double zoom, double x, double y) {
    if (!(zoom > 1.0001)) return rect;
    const double width = rect.width / zoom;
    const double height = rect.height / zoom;
    const double ax = (x + 1) / 2;
    const double ay = (y + 1) / 2;
    // The anchor shares out the trimmed space: width 1920 at zoom 1.6 shows 1200, and of the 720
    // left over x = 0 puts 360 on each side.
    return {rect.minX() + ax * (rect.width - width), rect.minY() + ay * (rect.height - height), width, height};
}

PunchIn PunchIn::fromJson(const base::Json& object) {
    using base::json::value;
    return {value(object, "id", base::Uuid::random()),
            base::json::required<double>(object, "at"),
            value(object, "length", 1.5),
            value(object, "zoom", 1.6),
            value(object, "x", 0.0),
            value(object, "y", 0.0)};
}

base::Json PunchIn::toJson() const {
    base::Json object = base::Json::object();
    base::json::put(object, "id", id_);
    base::json::put(object, "at", at_);
    base::json::put(object, "length", length_);
    base::json::put(object, "zoom", zoom_);
    base::json::put(object, "x", x_);
    base::json::put(object, "y", y_);
    return object;
}

}  // namespace quarrow
