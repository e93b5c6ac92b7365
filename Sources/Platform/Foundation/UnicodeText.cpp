/*
 * Case mapping, filtering, trimming and splitting of UTF-8 text on top of ICU. Case mapping goes
 * through ICU's own string type and back, while filtering, trimming and the single-character tests
 * read code points straight from the bytes. Splitting leaves the boundaries to ICU's break
 * iterator. The functions share no state. Those that return views point into the caller's bytes,
 * which must outlive the result.
 */
#include "Platform/Foundation/UnicodeText.h"

#include "Platform/Foundation/IcuText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace quarrow::base {
namespace {

using detail::unicodeOf;
using detail::utf8Of;

bool isBlank(UChar32 c, Blanks blanks) {
    switch (blanks) {
    case Blanks::spacesAndTabs:
        return c == ' ' || c == '\t';
    case Blanks::asciiWhiteSpace:
        // The range runs from 9 to 13: tab, line feed, vertical tab, form feed, carriage return.
        return c == ' ' || (c >= '\t' && c <= '\r');
    case Blanks::unicodeSpaces:
        // Tab is a control character, not a space separator, so it needs its own test.
        return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
    case Blanks::unicodeWhiteSpace:
        return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
    }
    return false;
}

// The first code point of a character; a broken byte gives U+FFFD, which is neither letter nor number.
UChar32 firstCodePoint(std::string_view character) {
    // The sentinel is negative, so the callers' `c >= 0` makes an empty text fail every test.
    if (character.empty()) return U_SENTINEL;
    const auto* bytes = reinterpret_cast<const uint8_t*>(character.data());
    int32_t i = 0;
    UChar32 c;
    U8_NEXT_OR_FFFD(bytes, i, static_cast<int32_t>(character.size()), c);
    return c;
}

}  // namespace

// The root locale keeps "I" becoming "i" even where the process runs under Turkish rules.
std::string lowercased(std::string_view text) { return utf8Of(unicodeOf(text).toLower(icu::Locale::getRoot())); }

std::string uppercased(std::string_view text) { return utf8Of(unicodeOf(text).toUpper(icu::Locale::getRoot())); }

std::string lettersAndNumbers(std::string_view text) {
    std::string result;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // Dropping a broken sequence equals reading it as U+FFFD, which is neither letter nor
        // number.
        if (c < 0) continue;
        if ((U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) result.append(text.substr(start, i - start));
    }
    return result;
}

std::string_view trimmed(std::string_view text, Blanks blanks) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<std::int64_t>(text.size());
    // Both start at the end, so a text of blanks only gives an empty view. For two spaces, "ab"
    // and a space, `begin` becomes 2 and `end` 4.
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

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> result;
    if (text.empty()) return result;
    UErrorCode status = U_ZERO_ERROR;
    // Over UTF-8 text the iterator's boundaries are byte offsets, so the pieces are views of the input.
    std::unique_ptr<UText, decltype(&utext_close)> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status), &utext_close);
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // ICU calls do nothing once `status` holds a failure, so one test covers both openings above.
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("cannot split text into characters: ") + u_errorName(status));
    }
    breaks->setText(utext.get(), status);
    int32_t start = breaks->first();
    // "e" with U+0301 and then "x" has boundaries 0, 3 and 4, giving pieces of three bytes and
    // one.
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        result.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    }
    return result;
}

std::size_t characterCount(std::string_view text) { return characters(text).size(); }

bool isLetter(std::string_view character) {
    const UChar32 c = firstCodePoint(character);
    // Alphabetic is wider than category L: the Roman numeral U+2163 passes here and in `isNumber`
    // too.
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

bool isNumber(std::string_view character) {
    const UChar32 c = firstCodePoint(character);
    return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWhitespace(std::string_view character) {
    const UChar32 c = firstCodePoint(character);
    return c >= 0 && isBlank(c, Blanks::unicodeWhiteSpace);
}

}  // namespace quarrow::base
