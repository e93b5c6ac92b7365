/*
 * Formats durations by counting whole tenths of a second and splitting that count, and reads
 * colon-separated text by folding its pieces in base 60.
 */
#include "QuarrowKit/Core/TimeFormat.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/NumberText.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace quarrow::TimeFormat {

std::string clock(double seconds, bool tenths) {
    if (std::isnan(seconds) || seconds < 0) seconds = 0;
    // The small epsilon keeps 65.4 s from reading 65.3 after the multiplication.
    const auto t = base::clampedCast<std::int64_t>(std::floor(seconds * 10 + 0.000001));
    // For 3723.4 s, t is 37234 and whole 3723, which gives 1 hour, 2 minutes and 3 seconds.
    const std::int64_t whole = t / 10;
    const std::int64_t hours = t / 36000;
    const std::int64_t minutes = (whole - hours * 3600) / 60;
    const std::int64_t secs = whole % 60;
    std::string text =
        t < 36000 ? fmt::format("{}:{:02}", minutes, secs) : fmt::format("{}:{:02}:{:02}", hours, minutes, secs);
    if (tenths) text += fmt::format(".{}", t % 10);
    return text;
}

std::string length(double seconds) { return clock(seconds, seconds < 10); }

std::pair<std::string, std::string> partOf(double part, double whole) {
    // The texts are compared, not the values: 0.8 of 12 would read "0:00", so both take tenths,
    // while 12 of 12 may read alike without them.
    const bool tenths =
        whole < 10 || (part > 0 && clock(part) == clock(0)) || (part < whole && clock(part) == clock(whole));
    return {clock(part, tenths), clock(whole, tenths)};
}

std::optional<double> parse(std::string_view text) {
    std::vector<double> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(':', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) {
            const auto number = base::parseNumber(text.substr(start, end - start));
            if (!number) return std::nullopt;
            pieces.push_back(*number);
        }
        // This also ends the loop: after the last piece start is text.size() + 1.
        start = end + 1;
    }
    if (pieces.empty() || pieces.size() > 3) return std::nullopt;
    double value = pieces.front();
    // Each further piece moves the earlier ones up by 60: 1:02:03.5 goes 1, 62, 3723.5.
    for (size_t i = 1; i < pieces.size(); ++i) value = value * 60 + pieces[i];
    return value;
}

}  // namespace quarrow::TimeFormat
