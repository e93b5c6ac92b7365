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

/// The text in Unicode's canonical composition (NFC), so that canonically equivalent texts ("é" as one
/// character, or as "e" and a combining accent) are equal byte for byte.
std::string canonicallyComposed(std::string_view text);

/// The text as compared when letter case and diacritics do not matter: case-folded, with accents and other
/// combining marks taken off ("Café" and "CAFE" both give "cafe"). Independent of the process locale.
std::string foldedForMatching(std::string_view text);

}  // namespace quarrow::base
