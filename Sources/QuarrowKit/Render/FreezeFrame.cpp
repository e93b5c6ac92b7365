/*
 * Limits a freeze's values once, at construction, and shapes its flash over time. Reading from
 * JSON goes through the same constructor, so stored values are limited too.
 */
#include "QuarrowKit/Render/FreezeFrame.h"

#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Render/EffectValues.h"

namespace quarrow {

FreezeFrame::FreezeFrame(base::Uuid id, double at, double hold, bool flash)
    : id_(id), at_(detail::effectInstant(at)), hold_(holdRange.clamped(hold)), flash_(flash) {}

double FreezeFrame::flash(double after) {
    // The negated form also sends a NaN to 0.
    if (!(after > -0.04 && after < 0.35)) return 0;
    if (after < 0) return 1 + after / 0.04;
    const double fading = 1 - after / 0.35;
    // Squaring makes the flash drop quickly and then trail off: 0.175 s in, it is 0.25 rather than
    // 0.5.
    return fading * fading;
}

FreezeFrame FreezeFrame::fromJson(const base::Json& object) {
    using base::json::value;
    return {value(object, "id", base::Uuid::random()), base::json::required<double>(object, "at"),
            value(object, "hold", 1.5), value(object, "flash", true)};
}

base::Json FreezeFrame::toJson() const {
    base::Json object = base::Json::object();
    base::json::put(object, "id", id_);
    base::json::put(object, "at", at_);
    base::json::put(object, "hold", hold_);
    base::json::put(object, "flash", flash_);
    return object;
}

}  // namespace quarrow
