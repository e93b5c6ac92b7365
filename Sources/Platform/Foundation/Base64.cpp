#include "Platform/Foundation/Base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace quarrow::base {
namespace {

// OpenSSL counts in int: longer inputs go through in pieces of whole groups (3 bytes, 4 characters).
constexpr std::size_t kBytesPerPiece = std::size_t{3} << 28;
constexpr std::size_t kCharactersPerPiece = kBytesPerPiece / 3 * 4;

bool isBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string base64Encoded(std::span<const std::uint8_t> bytes) {
    std::string text((bytes.size() + 2) / 3 * 4, '\0');
    auto* out = reinterpret_cast<unsigned char*>(text.data());
    for (std::size_t at = 0; at < bytes.size(); at += kBytesPerPiece) {
        const std::size_t count = std::min(kBytesPerPiece, bytes.size() - at);
        // Writes a terminating zero after the text, which lands on the next piece's first character or on
        // the string's own terminator.
        out += EVP_EncodeBlock(out, bytes.data() + at, static_cast<int>(count));
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> base64Decoded(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // EVP_DecodeBlock reads "=" anywhere as zero bits and skips white space, line ends and "-" at either end
    // of its input; all of that is refused here before it looks. It rejects every other stray character.
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    const std::string_view groups = text.substr(0, text.size() - padding);
    if (groups.find('=') != std::string_view::npos) return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    std::uint8_t* out = bytes.data();
    for (std::size_t at = 0; at < text.size(); at += kCharactersPerPiece) {
        const std::string_view piece = text.substr(at, kCharactersPerPiece);
        if (!isBase64Character(piece.front()) || !(isBase64Character(piece.back()) || piece.back() == '=')) {
            return std::nullopt;
        }
        const int written =
            EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(piece.data()), static_cast<int>(piece.size()));
        if (written < 0) return std::nullopt;
        out += written;
    }
    // The padding characters were decoded as zero bytes that the data does not have.
    bytes.resize(bytes.size() - padding);
    return bytes;
}

}  // namespace quarrow::base
