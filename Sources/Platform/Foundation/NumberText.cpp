#include "Platform/Foundation/NumberText.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <charconv>
#include <cmath>

namespace quarrow::base {
namespace {

icu::number::LocalizedNumberFormatter integerFormatter(const icu::Locale& locale) {
    return icu::number::NumberFormatter::withLocale(locale)
        .precision(icu::number::Precision::integer())
        .roundingMode(UNUM_ROUND_HALFEVEN);
}

}  // namespace

std::string groupedInteger(double value, std::string_view locale) {
    // Formatting through a const formatter is thread-safe, so the current locale's one is made once.
    static const auto current = integerFormatter(icu::Locale::getDefault());
    const auto formatter = locale.empty() ? current : integerFormatter(icu::Locale(std::string(locale).c_str()));
    UErrorCode status = U_ZERO_ERROR;
    const auto text = formatter.formatDouble(value, status);
    std::string result;
    if (U_FAILURE(status)) return result;
    text.toString(status).toUTF8String(result);
    return result;
}

std::optional<double> parseNumber(std::string_view text) {
    // A leading plus is allowed, as XML's decimals allow it; std::from_chars takes only a minus.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", which are no decimal numbers.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace quarrow::base
