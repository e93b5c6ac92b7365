#include "Platform/Foundation/Utf8.h"

#include <cstdint>

namespace quarrow::base {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Continuation bytes of a sequence that starts with `lead`: how many, and the range the first one must
// lie in (narrower than 80-BF for leads whose sequences could be overlong, surrogates or beyond U+10FFFF).
struct Lead {
    int continuations = -1;
    std::uint8_t firstLow = 0x80;
    std::uint8_t firstHigh = 0xBF;
};

Lead lead(std::uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {1};
    if (byte == 0xE0) return {2, 0xA0, 0xBF};
    if (byte == 0xED) return {2, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {2};
    if (byte == 0xF0) return {3, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {3};
    if (byte == 0xF4) return {3, 0x80, 0x8F};
    return {};
}

}  // namespace

std::string repairedUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
        const auto byte = static_cast<std::uint8_t>(bytes[pos]);
        if (byte < 0x80) {
            text += static_cast<char>(byte);
            ++pos;
            continue;
        }
        const Lead expected = lead(byte);
        size_t length = 1;
        bool complete = expected.continuations > 0;
        for (int k = 0; complete && k < expected.continuations; ++k) {
            if (pos + length >= bytes.size()) {
                complete = false;
                break;
            }
            const auto next = static_cast<std::uint8_t>(bytes[pos + length]);
            const std::uint8_t low = k == 0 ? expected.firstLow : 0x80;
            const std::uint8_t high = k == 0 ? expected.firstHigh : 0xBF;
            if (next < low || next > high) {
                complete = false;
                break;
            }
            ++length;
        }
        if (complete) {
            text.append(bytes.substr(pos, length));
        } else {
            text += kReplacement;
        }
        pos += length;
    }
    return text;
}

}  // namespace quarrow::base
