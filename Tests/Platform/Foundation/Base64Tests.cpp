#include "Platform/Foundation/Base64.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    using namespace std::string_view_literals;
    // Whole groups of four around stray characters too: a lenient decoder skips white space, line ends and
    // "-" at the ends of its input, and reads "=" anywhere as zero bits.
    for (const std::string_view text :
         {"Zg"sv,         "Zg="sv,      "Z==="sv,           "Zm9v\n"sv,       " Zm9v"sv,
          "Zm-v"sv,       "Zm=v"sv,     "===="sv,           "Zg==Zg=="sv,     "    Zm9v"sv,
          "\tZm9vYmFy"sv, "Zm9v    "sv, "Zm9v\n\n\n\n"sv,   "Zm9v\r\n\r\n"sv, "Zm9v----"sv,
          "=Zm9"sv,       "Zm9vYm=y"sv, "Zm9v\xc3\xa9Zm"sv, "Zm9\0"sv,        "Zm9v Zm9"sv}) {
        EXPECT_EQ(base64Decoded(text), std::nullopt) << text;
    }
}

TEST(Base64, RoundTripsEveryLengthOfEveryByte) {
    std::vector<std::uint8_t> bytes(256);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 167 + 13);
    for (std::size_t length = 0; length <= 20; ++length) {
        const std::span<const std::uint8_t> prefix(bytes.data(), length);
        const std::string text = base64Encoded(prefix);
        ASSERT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(base64Decoded(text), std::vector<std::uint8_t>(prefix.begin(), prefix.end())) << text;
    }
    const std::string whole = base64Encoded(bytes);
    EXPECT_EQ(base64Decoded(whole), bytes);
    // Bits below the last byte of a padded group are not checked: "Zh==" is read as "Zg==".
    EXPECT_EQ(base64Decoded("Zh=="), bytesOf("f"));
}

}  // namespace
}  // namespace quarrow::base
