#pragma once

#include <string>
#include <string_view>

namespace quarrow::base {

/// Texts typed by users compared the way people read them, whatever the script. All take and give UTF-8;
/// an invalid byte sequence counts as U+FFFD.

/// The text lower-cased by Unicode's full case mapping, independent of the process locale.
std::string lowercased(std::string_view text);

/// Only the letters and numbers of a text (general categories L and N), in order.
std::string lettersAndNumbers(std::string_view text);

/// The text without leading and trailing tabs and space separators (category Zs); line breaks stay.
std::string_view trimmingSpaces(std::string_view text);

/// The text without leading and trailing white space of any kind, line breaks included (the Unicode
/// White_Space property).
std::string_view trimmingWhitespace(std::string_view text);

}  // namespace quarrow::base
