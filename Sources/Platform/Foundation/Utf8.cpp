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

// The sequence at `pos`: its length when well-formed, else the length of its longest valid start (at
// least one byte), which is what one replacement character stands for.
struct Sequence {
    size_t length;
    bool valid;
};

Sequence sequenceAt(std::string_view bytes, size_t pos) {
    const auto byte = static_cast<std::uint8_t>(bytes[pos]);
    if (byte < 0x80) return {1, true};
    const Lead expected = lead(byte);
    if (expected.continuations < 0) return {1, false};
    size_t length = 1;
    for (int k = 0; k < expected.continuations; ++k) {
        if (pos + length >= bytes.size()) return {length, false};
        const auto next = static_cast<std::uint8_t>(bytes[pos + length]);
        const std::uint8_t low = k == 0 ? expected.firstLow : 0x80;
        const std::uint8_t high = k == 0 ? expected.firstHigh : 0xBF;
        if (next < low || next > high) return {length, false};
        ++length;
    }
    return {length, true};
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    for (size_t pos = 0; pos < bytes.size();) {
        const Sequence sequence = sequenceAt(bytes, pos);
        if (!sequence.valid) return false;
        pos += sequence.length;
    }
    return true;
}

std::string repairedUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (size_t pos = 0; pos < bytes.size();) {
        const Sequence sequence = sequenceAt(bytes, pos);
        if (sequence.valid) {
            text.append(bytes.substr(pos, sequence.length));
        } else {
            text += kReplacement;
        }
        pos += sequence.length;
    }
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
