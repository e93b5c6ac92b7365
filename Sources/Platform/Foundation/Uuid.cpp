/*
 * Creates, reads, writes and hashes 16-byte identifiers. `parse` and `text` mirror each other:
 * what `text` writes, `parse` turns back into the same bytes, and lower-case input comes out in
 * upper case.
 */
#include "Platform/Foundation/Uuid.h"

#include <random>
#include <string_view>

namespace quarrow::base {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// Where the hyphens stand in the 36-character text.
constexpr bool isHyphenPosition(size_t index) { return index == 8 || index == 13 || index == 18 || index == 23; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Uuid Uuid::random() {
    // random_device draws from the kernel's generator, so identifiers made in parallel never repeat.
    thread_local std::random_device device;
    Uuid id;
    for (size_t i = 0; i < id.bytes.size(); i += 4) {
        const std::uint32_t word = device();
        // Each 32-bit draw fills four bytes, lowest first, so four draws fill the identifier.
        for (size_t k = 0; k < 4; ++k) id.bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    // These two lines fix six bits and leave 122 random. In the text, index 14 is then "4" and
    // index 19 one of 8, 9, A or B.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return id;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid id;
    size_t nibble = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0) return std::nullopt;
        auto& byte = id.bytes[nibble / 2];
        // The first digit of a pair overwrites the byte, the second joins it: "E6" gives 14 << 4 =
        // 224, then 224 | 6 = 230.
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? value << 4 : byte | value);
        ++nibble;
    }
    return id;
}

std::string Uuid::text() const {
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHexDigits[bytes[i] >> 4];
        text += kHexDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace quarrow::base

size_t std::hash<quarrow::base::Uuid>::operator()(const quarrow::base::Uuid& id) const noexcept {
    size_t hash = 0;
    // Unsigned overflow wraps, so equal identifiers give equal hashes.
    for (const auto byte : id.bytes) hash = hash * 131 + byte;
    return hash;
}
