#include "Platform/Foundation/NumberText.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <utility>

namespace quarrow::base {
namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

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
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    const std::string copy(text);  // strtod needs a terminated text
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, cLocale());
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

}  // namespace quarrow::base
