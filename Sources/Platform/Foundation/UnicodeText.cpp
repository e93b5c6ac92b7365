#include "Platform/Foundation/UnicodeText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace quarrow::base {
namespace {

bool isBlank(UChar32 c, Blanks blanks) {
    switch (blanks) {
    case Blanks::spacesAndTabs:
        return c == ' ' || c == '\t';
    case Blanks::asciiWhiteSpace:
        return c == ' ' || (c >= '\t' && c <= '\r');
    case Blanks::unicodeSpaces:
        return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
    case Blanks::unicodeWhiteSpace:
        return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
    }
    return false;
}

/// The text through one of ICU's full case mappings, in the root locale so that the process's own
/// locale (a Turkish dotless i) never changes it.
std::string caseMapped(std::string_view text, icu::UnicodeString& (icu::UnicodeString::*map)(const icu::Locale&)) {
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    (unicode.*map)(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

}  // namespace

std::string lowercased(std::string_view text) { return caseMapped(text, &icu::UnicodeString::toLower); }

std::string uppercased(std::string_view text) { return caseMapped(text, &icu::UnicodeString::toUpper); }

std::string lettersAndNumbers(std::string_view text) {
    std::string result;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) continue;
        if ((U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) result.append(text.substr(start, i - start));
    }
    return result;
}

std::string_view trimmed(std::string_view text, Blanks blanks) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    std::int64_t begin = length;  // of the first character kept
    std::int64_t end = length;    // after the last one
    for (std::int64_t i = 0; i < length;) {
        const std::int64_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && isBlank(c, blanks)) continue;
        if (begin == length) begin = start;
        end = i;
    }
    return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

std::string asciiLowercased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = asciiLowercase(c);
    return lower;
}

}  // namespace quarrow::base
