/*
 * Judges and words the placement of an activity on a ride's clock, and converts it to and from
 * JSON. The verdict depends first on the method, then on whichever quality figures were stored.
 * Both the placement's distance from the camera clock and other time shifts get their text from
 * one formatter.
 */
#include "QuarrowKit/Activity/ActivityAlignment.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/RecordFields.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <cmath>
#include <cstdint>

namespace quarrow {
namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kLowScore = 0.5;
constexpr double kLowMargin = 0.1;

// Reading and writing share this table, so a new member is stored only once it is listed here.
constexpr auto kFields = record::Fields<ActivityAlignment>()
                             .required("offset", &ActivityAlignment::offset)
                             .required("method", &ActivityAlignment::method)
                             .optional("score", &ActivityAlignment::score)
                             .optional("clockOffset", &ActivityAlignment::clockOffset)
                             .optional("margin", &ActivityAlignment::margin);

}  // namespace

std::string_view ActivityAlignment::summary() const { return base::title(method); }

bool ActivityAlignment::needsCheck() const {
    switch (method) {
    case Method::cameraClock:
        return true;
    case Method::manual:
        return false;
    case Method::gpsClock:
    case Method::matched:
        // One low figure is enough; a missing one counts as no objection, so a match with neither
        // is not flagged.
        return (score && *score < kLowScore) || (margin && *margin < kLowMargin);
    }
    return false;
}

std::optional<std::string> ActivityAlignment::clockDifference() const {
    // The negated comparison also turns a NaN difference into nothing.
    if (!clockOffset || !(std::abs(offset - *clockOffset) >= 0.05)) return std::nullopt;
    return duration(offset - *clockOffset, true);
}

std::string ActivityAlignment::duration(double seconds, bool withSign) {
    const double a = std::abs(seconds);
    // Taken from `seconds`, as `a` has lost its sign; zero gets a plus.
    const std::string sign = !withSign ? "" : seconds >= 0 ? "+" : "\u2212";
    if (a < 90) return base::formatted("%s%.1f s", sign, a);
    // 183600 s gives 2 days and a rest of 10800 s, hence "2 d 3:00:00".
    const auto days = base::clampedCast<std::int64_t>(a / kSecondsPerDay);
    const double rest = a - static_cast<double>(days) * kSecondsPerDay;
    std::string text = TimeFormat::clock(rest);
    if (days > 0) text = std::to_string(days) + " d " + text;
    return sign + text;
}

ActivityAlignment ActivityAlignment::fromJson(const base::Json& json) { return kFields.read(json); }

base::Json ActivityAlignment::toJson() const { return kFields.write(*this); }

}  // namespace quarrow
