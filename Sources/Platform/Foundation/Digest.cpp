#include "Platform/Foundation/Digest.h"

#include <openssl/evp.h>

#include <array>
#include <new>
#include <stdexcept>

namespace quarrow::base {

std::string digestHex(std::span<const std::uint8_t> bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        // The one way it fails with a built-in algorithm is memory for its context.
        throw std::bad_alloc();
    }
    // Half of it: 128 bits keep chance meetings out of reach for any number of files a rider has.
    constexpr std::size_t kBytes = 16;
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * kBytes);
    for (std::size_t i = 0; i < kBytes; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0xf];
    }
    return text;
}

}  // namespace quarrow::base
