/*
 * Builds speed changes with their values kept in range, formats speed factors as text and converts
 * to and from JSON. Reading goes through the constructor, so stored values are ordered and clamped
 * like new ones.
 */
#include "QuarrowKit/Render/SpeedChange.h"

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Render/EffectValues.h"

#include <cmath>
#include <string_view>
#include <tuple>

namespace quarrow {
namespace {

struct Fraction {
    double value;
    std::string_view text;
};

// Tested in this order.
constexpr Fraction kFractions[] = {
    {0.25, "\u00BC"}, {1.0 / 3, "\u2153"}, {0.5, "\u00BD"}, {2.0 / 3, "\u2154"}, {0.75, "\u00BE"}};

}  // namespace

SpeedChange::SpeedChange(base::Uuid id, double start, double end, double speed, double ease)
    : id_(id), speed_(speedRange.clamped(speed)), ease_(easeRange.clamped(ease)) {
    // Start and end are set together in the body because ordering them needs both values.
    std::tie(start_, end_) = detail::effectSpan(start, end);
}

std::string SpeedChange::format(double factor) {
    constexpr std::string_view kTimes = "\u00D7";
    for (const auto& fraction : kFractions) {
        // The tolerance lets rounded factors match: 0.33 is within 0.005 of a third and shows as
        // "⅓×", but 0.66 is too far from two thirds and falls through.
        if (std::abs(factor - fraction.value) < 0.005) return std::string(fraction.text) + std::string(kTimes);
    }
    const double whole = std::round(factor);
    if (std::abs(factor - whole) < 0.005) return base::formatted("%.0f", whole) + std::string(kTimes);
    // Two significant digits, so 1.26 shows as "1.3×".
    return base::formatted("%.2g", factor) + std::string(kTimes);
}

SpeedChange SpeedChange::fromJson(const base::Json& object) {
    using base::json::required;
    using base::json::value;
    return {value(object, "id", base::Uuid::random()), required<double>(object, "start"),
            required<double>(object, "end"), value(object, "speed", 0.5), value(object, "ease", 0.4)};
}

base::Json SpeedChange::toJson() const {
    base::Json object = base::Json::object();
    base::json::put(object, "id", id_);
    base::json::put(object, "start", start_);
    base::json::put(object, "end", end_);
    base::json::put(object, "speed", speed_);
    base::json::put(object, "ease", ease_);
    return object;
}

}  // namespace quarrow
