#include "Platform/Foundation/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace quarrow::base {
namespace {

TEST(Utf8, TellsWellFormedTextFromBrokenBytes) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"Edge 530", true},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         true},                       // two-byte forms
        {"\xE2\x88\x92", true},       // U+2212, three bytes
        {"\xF0\x9F\x9A\xB4", true},   // U+1F6B4, four bytes
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF, the last code point
        {"\x80", false},              // a continuation byte alone
        {"\xC3", false},              // cut short
        {"\xE2\x88", false},          // cut short
        {"\xC0\xAF", false},          // overlong "/"
        {"\xE0\x80\xAF", false},      // overlong, three bytes
        {"\xED\xA0\x80", false},      // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xF5\x80\x80\x80", false},  // lead byte never used
        {"\xFF", false},
        {"ok\xE2\x28\xA1", false},  // bad continuation
    };
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(isValidUtf8(bytes), valid) << testing::PrintToString(bytes);
}

TEST(Utf8, ValidTextPassesAndEachInvalidSequenceBecomesOneReplacement) {
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    const Case cases[] = {
        {"GPS5", "GPS5"},
        {"m/s\xC2\xB2", "m/s\xC2\xB2"},                            // ² as written by cameras that use UTF-8
        {"m/s\xB2", "m/s\xEF\xBF\xBD"},                            // the same in Latin-1: a stray byte
        {"\xF0\x9F\x9A\xB2!", "\xF0\x9F\x9A\xB2!"},                // a four-byte sequence
        {"a\xE2\x82z", "a\xEF\xBF\xBDz"},                          // a cut sequence is one replacement
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong form: two stray bytes
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
        {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
        {"\xE2\x82", "\xEF\xBF\xBD"},  // cut at the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(repairedUtf8(c.bytes), c.text);
    }
}

TEST(Utf8, Latin1BytesBecomeTheirCodePoints) {
    EXPECT_EQ(utf8FromLatin1("m/s\xB2"), "m/s\xC2\xB2");
    EXPECT_EQ(utf8FromLatin1("\xB0"
                             "C \xFF\x80"),
              "\xC2\xB0"
              "C \xC3\xBF\xC2\x80");
    EXPECT_EQ(utf8FromLatin1(""), "");
}

}  // namespace
}  // namespace quarrow::base
