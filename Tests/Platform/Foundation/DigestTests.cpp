#include "Platform/Foundation/Digest.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace quarrow::base {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Project files keep these texts, so they must be SHA-256's own (FIPS 180-2 vectors), cut to 128 bits.
TEST(Digest, IsTheFirstHalfOfSHA256InLowercaseHex) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb924"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039"},
    };
    for (const auto& [text, digest] : cases) EXPECT_EQ(digestHex(bytesOf(text)), digest) << text;
    // Zero bytes are data like any other, not the end of the input.
    EXPECT_NE(digestHex(std::vector<std::uint8_t>{0}), digestHex(std::vector<std::uint8_t>{}));
    EXPECT_NE(digestHex(std::vector<std::uint8_t>{0, 0}), digestHex(std::vector<std::uint8_t>{0}));
}

}  // namespace
}  // namespace quarrow::base
