#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::base {

/// Texts typed by users compared the way people read them, whatever the script. All take and give UTF-8;
/// an invalid byte sequence counts as U+FFFD.

/// The text lower-cased by Unicode's full case mapping, independent of the process locale.
std::string lowercased(std::string_view text);

/// The text upper-cased by Unicode's full case mapping ("ß" gives "SS"), independent of the process locale.
std::string uppercased(std::string_view text);

/// Only the letters and numbers of a text (general categories L and N), in order.
std::string lettersAndNumbers(std::string_view text);

/// What `trimmed` takes off the ends of a text.
enum class Blanks {
    spacesAndTabs,      ///< U+0020 and tab
    asciiWhiteSpace,    ///< space, tab, line feed, carriage return, vertical tab and form feed
    unicodeSpaces,      ///< tab and every space separator (category Zs); line breaks stay
    unicodeWhiteSpace,  ///< every character of the Unicode White_Space property, line breaks included
};

/// The text without the leading and trailing characters of `blanks`. A byte sequence that is not UTF-8
/// is never taken off.
std::string_view trimmed(std::string_view text, Blanks blanks);

/// The text without leading and trailing tabs and space separators; line breaks stay.
inline std::string_view trimmingSpaces(std::string_view text) { return trimmed(text, Blanks::unicodeSpaces); }

/// The character lower-cased when it is one of A to Z, else as it stands: for names that a format spells
/// in ASCII in whatever case a writer chose (XML tags, file extensions). Bytes of UTF-8 sequences pass
/// unchanged.
constexpr char asciiLowercase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// Every character of the text through `asciiLowercase`.
std::string asciiLowercased(std::string_view text);

/// The user-perceived characters (extended grapheme clusters) of a text, in order: "e" with a combining
/// accent, a flag or a family emoji is one character, and so is a CR LF pair.
std::vector<std::string_view> characters(std::string_view text);

/// How many user-perceived characters the text has.
std::size_t characterCount(std::string_view text);

/// Tests of one user-perceived character by its first code point, as people read a character's kind: a
/// base letter with accents is a letter, a keycap or flag is neither letter nor number.
bool isLetter(std::string_view character);      // the Alphabetic property
bool isNumber(std::string_view character);      // any Unicode numeric type: digits, fractions, Roman numerals
bool isWhitespace(std::string_view character);  // the White_Space property, line breaks included

}  // namespace quarrow::base
