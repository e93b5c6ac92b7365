#pragma once

#include "Platform/Foundation/Date.h"

#include <string>
#include <string_view>

namespace quarrow::base {

/// A date in the locale's abbreviated style with the time of day to the second ("Jun 1, 2024, 4:30:15 PM",
/// "01.06.2024, 16:30:15"), for texts where seconds matter. Locale and zone as `localizedDate` takes them.
/// Throws `DataError` for a date that is not finite.
std::string localizedDateWithSeconds(Date date, std::string_view locale = {}, std::string_view timeZone = {});

}  // namespace quarrow::base
