#include "Platform/Foundation/NumberText.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

namespace quarrow::base {
namespace {

// A formatter prepares itself over its first few uses, so each thread keeps the ones it has used, keyed by
// locale and digits; the key names the locale rather than "current", so a changed default is honoured.
const icu::number::LocalizedNumberFormatter& numberFormatter(std::string_view locale, int fractionDigits) {
    thread_local std::map<std::pair<std::string, int>, icu::number::LocalizedNumberFormatter> formatters;
    std::pair key(locale.empty() ? std::string(icu::Locale::getDefault().getName()) : std::string(locale),
                  fractionDigits);
    auto found = formatters.find(key);
    if (found == formatters.end()) {
        auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale(key.first.c_str()))
                             .precision(icu::number::Precision::fixedFraction(fractionDigits))
                             .roundingMode(UNUM_ROUND_HALFEVEN);
        found = formatters.emplace(std::move(key), std::move(formatter)).first;
    }
    return found->second;
}

}  // namespace

std::string groupedInteger(double value, std::string_view locale) { return groupedNumber(value, 0, locale); }

std::string groupedNumber(double value, int fractionDigits, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    const auto text = numberFormatter(locale, std::clamp(fractionDigits, 0, 20)).formatDouble(value, status);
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

std::string shortestDecimal(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    const double magnitude = std::abs(value);
    const bool exponent = magnitude != 0 && (magnitude < 1e-4 || magnitude > 9007199254740992.0);
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                            exponent ? std::chars_format::scientific : std::chars_format::fixed);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (!exponent && text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace quarrow::base
