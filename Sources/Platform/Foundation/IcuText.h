#pragma once

// Conversions between our UTF-8 texts and ICU's strings, for the Foundation sources that wrap ICU; nothing
// outside this folder includes it.

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace quarrow::base::detail {

inline icu::UnicodeString unicodeOf(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string utf8Of(const icu::UnicodeString& unicode) {
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

}  // namespace quarrow::base::detail
