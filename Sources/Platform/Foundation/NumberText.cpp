#include "Platform/Foundation/NumberText.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <locale.h>

#include <cctype>
#include <cstdlib>

namespace quarrow::base {
namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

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
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    const std::string copy(text);  // strtod needs a terminated text
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, cLocale());
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

}  // namespace quarrow::base
