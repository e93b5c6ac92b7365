#pragma once

#include "Platform/Foundation/Date.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow::app {

/// The shift buttons' steps in seconds, in button order: a day, an hour, a minute and a second either way.
inline constexpr std::array<double, 8> kTimeShiftSteps{-86400, -3600, -60, -1, 1, 60, 3600, 86400};

/// A shift button's caption: "+" or "−" (U+2212; zero counts as minus), then "1 d", "1 h", "1 m" for a day,
/// an hour and a minute, "1 s" for any other step.
std::string timeShiftLabel(double step);

/// The shift of a chosen start from the recorded one, in seconds between the two instants: a change of the
/// clocks between the dates (daylight saving) adds nothing.
double timeShift(base::Date start, base::Date recordedStart);

/// A shift worth showing and resetting: half a second or more either way.
bool timeShiftShown(double shift);

/// The signed shift after the recorded date ("· +1:00:00"); none below half a second.
std::optional<std::string> timeShiftText(double shift);

/// "Recorded as " and the recorded start with the abbreviated date and the time with seconds, in the locale
/// and zone given (empty for the current ones).
std::string recordedAsText(base::Date recordedStart, std::string_view locale = {}, std::string_view timeZone = {});

/// The start after the date picker, which shows minutes only, chose `picked`: the picked minute with the
/// seconds (and fraction) of the current start kept, so that seconds change only by the shift buttons.
base::Date pickedStart(base::Date current, base::Date picked);

}  // namespace quarrow::app
