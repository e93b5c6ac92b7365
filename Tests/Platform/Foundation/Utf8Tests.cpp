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

}  // namespace
}  // namespace quarrow::base
