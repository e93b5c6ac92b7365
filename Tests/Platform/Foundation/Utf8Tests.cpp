#include "Platform/Foundation/Utf8.h"

#include <gtest/gtest.h>

namespace quarrow::base {
namespace {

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

}  // namespace
}  // namespace quarrow::base
