#include "Platform/Foundation/UnicodeText.h"

#include <gtest/gtest.h>

namespace quarrow::base {
namespace {

TEST(UnicodeText, ChangesCaseInEveryScript) {
    EXPECT_EQ(lowercased("KTM 300 XC-W"), "ktm 300 xc-w");
    EXPECT_EQ(lowercased("ÖHLINS Ελλάδα"), "öhlins ελλάδα");
    EXPECT_EQ(lowercased(""), "");
    EXPECT_EQ(uppercased("Heart rate · Z3"), "HEART RATE · Z3");
    EXPECT_EQ(uppercased("straße öhlins"), "STRASSE ÖHLINS");  // full mapping: one letter may become two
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

TEST(UnicodeText, TrimsTheBlanksAskedFor) {
    using enum Blanks;
    struct Case {
        std::string_view text;
        Blanks blanks;
        std::string_view trimmed;
    };
    const Case cases[] = {
        {" \t14:47\u00a0\u2009", unicodeSpaces, "14:47"},
        {"14 : 47", unicodeSpaces, "14 : 47"},
        {"\n2.807\n", unicodeSpaces, "\n2.807\n"},  // line breaks stay
        {" \u3000 ", unicodeSpaces, ""},
        {"", unicodeSpaces, ""},
        {"\n\t 12.5 \r\n\v\f", asciiWhiteSpace, "12.5"},
        {" \u00a0x\u00a0 ", asciiWhiteSpace, "\u00a0x\u00a0"},  // a no-break space is no ASCII white space
        {"\t Edge 530 \t", spacesAndTabs, "Edge 530"},
        {"\nEdge\n", spacesAndTabs, "\nEdge\n"},
        {"   ", spacesAndTabs, ""},
        {" \xff ", spacesAndTabs, "\xff"},         // a broken byte is kept
        {"\xe2\x80 ", unicodeSpaces, "\xe2\x80"},  // so is a cut sequence, even one that begins like a space
        {"\r\n Canon EOS 40D\u00a0\n\t", unicodeWhiteSpace, "Canon EOS 40D"},
        {"SM G930F", unicodeWhiteSpace, "SM G930F"},
        {" \u2028\u3000\v\u0085 ", unicodeWhiteSpace, ""},
    };
    for (const auto& [text, blanks, expected] : cases) {
        EXPECT_EQ(trimmed(text, blanks), expected) << testing::PrintToString(std::string(text));
    }
}

TEST(UnicodeText, LowerCasesOnlyAsciiLettersForAsciiNames) {
    EXPECT_EQ(asciiLowercased("TrackPointExtension:Speed"), "trackpointextension:speed");
    EXPECT_EQ(asciiLowercased("GPX"), "gpx");
    EXPECT_EQ(asciiLowercased("ÖL@[`{"), "Öl@[`{");  // only A to Z change
    EXPECT_EQ(asciiLowercased(""), "");
}

}  // namespace
}  // namespace quarrow::base
