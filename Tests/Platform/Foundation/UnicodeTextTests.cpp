#include "Platform/Foundation/UnicodeText.h"

#include <gtest/gtest.h>

namespace quarrow::base {
namespace {

TEST(UnicodeText, LowerCasesEveryScript) {
    EXPECT_EQ(lowercased("KTM 300 XC-W"), "ktm 300 xc-w");
    EXPECT_EQ(lowercased("ÖHLINS Ελλάδα"), "öhlins ελλάδα");
    EXPECT_EQ(lowercased(""), "");
}

TEST(UnicodeText, KeepsOnlyLettersAndNumbers) {
    EXPECT_EQ(lettersAndNumbers("xc-w"), "xcw");
    EXPECT_EQ(lettersAndNumbers("2-stroke"), "2stroke");
    EXPECT_EQ(lettersAndNumbers("xc\u2013w ü½"), "xcwü½");  // an en dash goes, a fraction is a number
    EXPECT_EQ(lettersAndNumbers(" - , "), "");
    EXPECT_EQ(lettersAndNumbers("a\xff"
                                "b"),
              "ab");  // a broken byte is dropped
}

TEST(UnicodeText, TrimsSpacesButNotLineBreaks) {
    EXPECT_EQ(trimmingSpaces(" \t14:47\u00a0\u2009"), "14:47");
    EXPECT_EQ(trimmingSpaces("14 : 47"), "14 : 47");
    EXPECT_EQ(trimmingSpaces("\n2.807\n"), "\n2.807\n");
    EXPECT_EQ(trimmingSpaces(" \u3000 "), "");
    EXPECT_EQ(trimmingSpaces(""), "");
}

TEST(UnicodeText, TrimsWhitespaceAndLineBreaks) {
    EXPECT_EQ(trimmingWhitespace("\r\n Canon EOS 40D\u00a0\n\t"), "Canon EOS 40D");
    EXPECT_EQ(trimmingWhitespace("SM G930F"), "SM G930F");
    EXPECT_EQ(trimmingWhitespace(" \u2028\u3000\v "), "");
}

}  // namespace
}  // namespace quarrow::base
