#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrow::TimeFormat {

/// The clock text of a duration: "0:07", "12:30", "1:00:00", with a tenth digit when `tenths`
/// ("1:05.4"). Negative and NaN count as 0; hours are not limited to a day. Infinite durations give the
/// text of the longest representable one.
std::string clock(double seconds, bool tenths = false);

/// Reads "90", "1:30", "1:02:03.5" (one to three pieces separated by ":", empty pieces dropped, each a
/// decimal number) into seconds; nothing for any other text.
std::optional<double> parse(std::string_view text);

}  // namespace quarrow::TimeFormat
