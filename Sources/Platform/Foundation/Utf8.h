#pragma once

#include <string>
#include <string_view>

namespace quarrow::base {

/// Whether the bytes are well-formed UTF-8: no stray continuation bytes, no overlong forms, no
/// surrogates and nothing past U+10FFFF.
bool isValidUtf8(std::string_view bytes);

/// The bytes as UTF-8 text, each invalid sequence (the longest start of a valid one, or a single stray
/// byte) replaced by U+FFFD, so that texts taken from binary files can be shown and stored as they are.
std::string repairedUtf8(std::string_view bytes);

/// ISO Latin-1 bytes as UTF-8 text: every byte is the code point of its value, so nothing can fail.
std::string utf8FromLatin1(std::string_view bytes);

}  // namespace quarrow::base
