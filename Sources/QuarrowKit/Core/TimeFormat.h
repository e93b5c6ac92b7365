#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quarrow::TimeFormat {

/// The clock text of a duration: "0:07", "12:30", "1:00:00", with a tenth digit when `tenths`
/// ("1:05.4"). Negative and NaN count as 0; hours are not limited to a day. Infinite durations give the
/// text of the longest representable one.
std::string clock(double seconds, bool tenths = false);

/// The clock text of a length told as a figure ("none of its 0:10"), with a tenth digit under ten seconds, where
/// a second is more than a tenth of it ("0:02.4").
std::string length(double seconds);

/// The clock texts of `part` of a length `whole` ("0:11" of "2:24"): as `length` gives the whole, and both with a
/// tenth digit wherever whole seconds would show a part as nothing or read alike ("0:00.8" of "0:02.4", "2:24.3"
/// of "2:24.9").
std::pair<std::string, std::string> partOf(double part, double whole);

/// Reads "90", "1:30", "1:02:03.5" (one to three pieces separated by ":", empty pieces dropped, each a
/// decimal number) into seconds; nothing for any other text.
std::optional<double> parse(std::string_view text);

}  // namespace quarrow::TimeFormat
