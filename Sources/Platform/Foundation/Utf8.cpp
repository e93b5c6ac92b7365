#include "Platform/Foundation/Utf8.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace quarrow::base {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Calls `visit(begin, end, valid)` for each code point of `bytes` in order. ICU's U8_NEXT takes an invalid
// sequence as the longest start of a valid one, or a single stray byte, which is what one replacement
// character stands for.
template <class Visit>
void eachSequence(std::string_view bytes, Visit visit) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int64_t>(bytes.size());
    for (std::int64_t pos = 0; pos < length;) {
        const std::int64_t begin = pos;
        UChar32 c;
        U8_NEXT(data, pos, length, c);
        if (!visit(static_cast<size_t>(begin), static_cast<size_t>(pos), c >= 0)) return;
    }
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    bool valid = true;
    eachSequence(bytes, [&](size_t, size_t, bool sequenceValid) { return valid = sequenceValid; });
    return valid;
}

std::string repairedUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    eachSequence(bytes, [&](size_t begin, size_t end, bool valid) {
        if (valid) {
            text.append(bytes.substr(begin, end - begin));
        } else {
            text += kReplacement;
        }
        return true;
    });
    return text;
}

std::string utf8FromLatin1(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

}  // namespace quarrow::base
