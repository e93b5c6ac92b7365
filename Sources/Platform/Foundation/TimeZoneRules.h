#pragma once

#include "Platform/Foundation/Date.h"

#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarrow::base::detail {

/// Seconds either side of 1970 within which `localTime` answers (some 30 million years).
inline constexpr double kReachOfZones = 1e15;

/// A zone that a system's time-zone data may not name yet (or no longer), and an older zone (or its other
/// name) whose clocks are the same until `until`.
struct ZoneStandIn {
    std::string_view zone;
    std::string_view standIn;
    double until = std::numeric_limits<double>::infinity();  // seconds since 1970, UTC
};

/// Every stand-in the program knows, in order: the first of a zone whose `until` lies after a date serves it.
std::span<const ZoneStandIn> zoneStandIns();

/// The zone whose rules give `zone`'s clocks at `date`: `zone` itself when `systemKnows` it, else its
/// stand-in at that date when `systemKnows` that. Nothing when neither.
std::optional<std::string> zoneForRules(std::string_view zone, Date date,
                                        const std::function<bool(std::string_view)>& systemKnows);

/// The zone the computer is set to, read anew, as the C library finds it: TZ (a zone of the data, or a rule
/// such as "JST-9"), else the zone /etc/localtime links to, else /etc/timezone; UTC for an empty TZ and when
/// none of them names a zone. A TZ that is a path outside the data is passed over.
std::string systemTimeZone();

}  // namespace quarrow::base::detail
