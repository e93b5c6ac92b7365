#pragma once

#include <string>
#include <string_view>

namespace quarrow::base {

/// The locale and time zone that locale-dependent texts (NumberText.h, Date.h) use when a caller names
/// none. ICU takes both from the environment (LANG, TZ) when it first needs them. Setting them is for
/// program start and tests, never while other threads write texts.

/// The ICU name of the current locale ("en_US", "de_DE").
std::string currentLocale();
void setCurrentLocale(std::string_view name);

/// The IANA identifier of the current time zone ("Europe/Berlin").
std::string currentTimeZone();
/// Makes `identifier` the current time zone; an identifier the system does not know gives UTC.
void setCurrentTimeZone(std::string_view identifier);

/// Whether the system knows a time zone of that IANA identifier.
bool isKnownTimeZone(std::string_view identifier);

}  // namespace quarrow::base
