/*
 * Works out how strongly a speed rush acts at a moment and what that does to the picture. `weight`
 * turns a time within a span into a strength from 0 to 1, and a `RushFrame` pairs such a weight
 * with its rush. From the pair it derives the zoom and an edge blur, mixed with the clip's own
 * blur if there is one.
 */
#include "QuarrowKit/Render/SpeedRush.h"

#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Render/Easing.h"
#include "QuarrowKit/Render/EffectValues.h"

#include <algorithm>
#include <tuple>

namespace quarrow {
namespace {

constexpr ClosedRange kCentre{-1, 1};

}  // namespace

SpeedRush::SpeedRush(base::Uuid id, double start, double end, double strength, double zoom, double darken, double x,
                     double y, double bottom)
    : id_(id),
      strength_(strengthRange.clamped(strength)),
      zoom_(zoomRange.clamped(zoom)),
      darken_(darkenRange.clamped(darken)),
      x_(kCentre.clamped(x)),
      y_(kCentre.clamped(y)),
      bottom_(EdgeBlur::bottomRange.clamped(bottom)) {
    std::tie(start_, end_) = detail::effectSpan(start, end);
}

double SpeedRush::weight(double at, double from, double to) {
    if (!(from < at && at < to)) return 0;
    // Each ramp takes at most a third of the span, so even a short rush has a middle at full
    // weight.
    const double r = std::min((to - from) / 3, ramp);
    if (!(r > 0)) return 1;
    // The nearer end decides: the smaller distance, measured in ramps, drives the ease, which
    // makes the rise and the fall mirror images.
    return Easing::quintic(Easing::clamp01(std::min((to - at) / r, (at - from) / r)));
}

SpeedRush SpeedRush::fromJson(const base::Json& object) {
    using base::json::required;
    using base::json::value;
    return {value(object, "id", base::Uuid::random()),
            required<double>(object, "start"),
            required<double>(object, "end"),
            value(object, "strength", 0.8),
            value(object, "zoom", 1.06),
            value(object, "darken", 0.3),
            value(object, "x", 0.0),
            value(object, "y", 0.0),
            value(object, "bottom", 0.0)};
}

base::Json SpeedRush::toJson() const {
    base::Json object = base::Json::object();
    base::json::put(object, "id", id_);
    base::json::put(object, "start", start_);
    base::json::put(object, "end", end_);
    base::json::put(object, "strength", strength_);
    base::json::put(object, "zoom", zoom_);
    base::json::put(object, "darken", darken_);
    base::json::put(object, "x", x_);
    base::json::put(object, "y", y_);
    base::json::put(object, "bottom", bottom_);
    return object;
}

RushFrame::RushFrame(double weight, const SpeedRush& rush)
    : weight_(ClosedRange{0, 1}.clamped(weight, 0)), rush_(rush) {}

// Scales only the part above 1: a zoom of 1.06 at weight 0.5 gives 1.03.
double RushFrame::zoom() const { return 1 + (rush_.zoom() - 1) * weight_; }

EdgeBlur RushFrame::look(const std::optional<EdgeBlur>& base) const {
    const double w = weight_;
    // With no blur to start from, the centre sits at the rush's from the outset, and only the
    // amount and the darkening grow with the weight.
    if (!base) return EdgeBlur(w * rush_.strength(), rush_.x(), rush_.y(), 0, rush_.bottom(), w * rush_.darken());
    // Amount and darkening take the larger value, so a rush never weakens the clip's own blur: 0.5
    // against a strength of 0.8 stays 0.5 at half weight and reaches 0.8 at full. The centre and
    // bottom slide towards the rush's values, while the middle fades to 0.
    return EdgeBlur(std::max(base->amount(), w * rush_.strength()), base->x() + w * (rush_.x() - base->x()),
                    base->y() + w * (rush_.y() - base->y()), (1 - w) * base->middle(),
                    base->bottom() + w * (rush_.bottom() - base->bottom()),
                    std::max(base->darken(), w * rush_.darken()));
}

}  // namespace quarrow
