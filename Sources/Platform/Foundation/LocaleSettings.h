#pragma once

#include <string>
#include <string_view>

namespace quarrow::base {

/// The locale and time zone that locale-dependent texts (NumberText.h, Date.h) use when a caller names
/// none. Both come from the environment (LANG; TZ, else the zone /etc/localtime names) on first use.
/// Setting them is for program start and tests, never while other threads write texts.

/// The ICU name of the current locale ("en_US", "de_DE").
std::string currentLocale();
void setCurrentLocale(std::string_view name);

/// The IANA identifier of the current time zone ("Europe/Berlin"), or the rule TZ writes in its place
/// ("CET-1CEST,M3.5.0,M10.5.0/3").
std::string currentTimeZone();
/// Makes `identifier` (a zone's identifier, or a rule as TZ writes it) the current time zone; one the system
/// does not know gives UTC.
void setCurrentTimeZone(std::string_view identifier);

/// Whether the system's time-zone data knows a zone of that IANA identifier, or an older zone that stands in
/// for it (Date.h, `localTime`).
bool isKnownTimeZone(std::string_view identifier);

}  // namespace quarrow::base
