#include "Platform/Foundation/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace quarrow::base {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encoded(bytesOf(plain)), encoded);
        EXPECT_EQ(base64Decoded(encoded), bytesOf(plain)) << encoded;
    }
    const std::vector<std::uint8_t> high = {0xFB, 0xFF, 0x00, 0x80};
    EXPECT_EQ(base64Encoded(high), "+/8AgA==");
    EXPECT_EQ(base64Decoded("+/8AgA=="), high);
}

TEST(Base64, RefusesTextThatIsNotPaddedBase64) {
    for (const char* text : {"Zg", "Zg=", "Z===", "Zm9v\n", " Zm9v", "Zm-v", "Zm=v", "====", "Zg==Zg=="}) {
        EXPECT_EQ(base64Decoded(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace quarrow::base
