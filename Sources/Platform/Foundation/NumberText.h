#pragma once

#include <fmt/printf.h>

#include <optional>
#include <string>
#include <string_view>

namespace quarrow::base {

/// printf-style text ("%.1f", "%02d") with a point as decimal mark whatever the process locale.
/// Throws fmt::format_error when an argument does not fit its conversion.
template <class... Args>
std::string formatted(std::string_view format, const Args&... args) {
    return fmt::sprintf(format, args...);
}

/// The shortest text that reads back as the same double, with a point as decimal mark: "0.0", "90.0", "83.25"
/// (".0" kept on whole numbers), in exponent form ("1e-05", "1e+16") only for magnitudes below 1e-4 or above
/// 2^53. Not-a-number and infinities read "nan", "inf" and "-inf".
std::string shortestDecimal(double value);
/// The value rounded half to even to a whole number, grouped as the locale groups thousands
/// ("12,345" in English, "12.345" in German). `locale` is an ICU locale name; empty means the
/// process's current locale, taken from the environment.
std::string groupedInteger(double value, std::string_view locale = {});

/// The value with exactly `fractionDigits` digits after the decimal mark (rounded half to even), with the
/// locale's grouping and decimal mark ("1,234.5" in English, "1.234,5" in German). `locale` as above.
std::string groupedNumber(double value, int fractionDigits, std::string_view locale = {});

/// The whole text read as a decimal number ("12", "-1.5", "+2", "2e3"), with a point as decimal mark
/// whatever the process locale; nothing when any part of the text, white space included, is not the
/// number, for hexadecimal ("0x1A"), "inf" and "nan", and for a number beyond a double's range.
std::optional<double> parseNumber(std::string_view text);

/// The shortest decimal text that reads back as the same double, with a point whatever the locale: a whole
/// number keeps ".0" ("0.0", "90.0", "-2.0"); exponent form ("1e-05", "1e+16") only below 1e-4 or above 2^53
/// in magnitude. "nan", "inf" and "-inf" for the values that have no digits.
std::string shortestDecimal(double value);

}  // namespace quarrow::base
