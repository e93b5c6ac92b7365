/*
 * Checks the helpers that change the case of UTF-8 text, filter it, trim it, split it and classify
 * it. Single strings are compared directly, larger sets run through tables whose rows pair an
 * input with its expected result. Broken bytes turn up in several tests because the helpers treat
 * them differently: lettersAndNumbers drops them, while trimmed and characters keep them.
 */
#include "Platform/Foundation/UnicodeText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::base {
namespace {

TEST(UnicodeText, LowerCasesEveryScript) {
    EXPECT_EQ(lowercased("KTM 300 XC-W"), "ktm 300 xc-w");
    EXPECT_EQ(lowercased("ÖHLINS Ελλάδα"), "öhlins ελλάδα");
    EXPECT_EQ(lowercased(""), "");
}

TEST(UnicodeText, UpperCasesByFullCaseMapping) {
    EXPECT_EQ(uppercased("Set in YouTube Studio"), "SET IN YOUTUBE STUDIO");
    // The ß becomes two letters, so a result can hold more characters than its input: six in
    // straße, seven in STRASSE.
    EXPECT_EQ(uppercased("straße ελλάδα"), "STRASSE ΕΛΛΆΔΑ");
    EXPECT_EQ(uppercased("istanbul"), "ISTANBUL");  // no Turkish dotted capital whatever the process locale
}

TEST(UnicodeText, KeepsOnlyLettersAndNumbers) {
    EXPECT_EQ(lettersAndNumbers("xc-w"), "xcw");
    EXPECT_EQ(lettersAndNumbers("2-stroke"), "2stroke");
    EXPECT_EQ(lettersAndNumbers("xc\u2013w ü½"), "xcwü½");  // an en dash goes, a fraction is a number
    EXPECT_EQ(lettersAndNumbers(" - , "), "");
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the b would belong to the escape.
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
    // Blanks inside a text stay, as in "14 : 47". The sets differ in what they take from the ends:
    // unicodeSpaces leaves line breaks alone, unicodeWhiteSpace takes them too, and spacesAndTabs
    // takes neither line breaks nor broken bytes.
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
    // The third binding is called expected because a local named trimmed would hide the function
    // under test.
    for (const auto& [text, blanks, expected] : cases) {
        EXPECT_EQ(trimmed(text, blanks), expected) << testing::PrintToString(std::string(text));
    }
}

TEST(UnicodeText, LowerCasesOnlyAsciiLettersForAsciiNames) {
    EXPECT_EQ(asciiLowercased("TrackPointExtension:Speed"), "trackpointextension:speed");
    EXPECT_EQ(asciiLowercased("GPX"), "gpx");
    // In ASCII, @ and [ stand just before A and just after Z, and ` and { stand around a to z, so
    // a range one too wide at either end would change this text.
    EXPECT_EQ(asciiLowercased("ÖL@[`{"), "Öl@[`{");  // only A to Z change
    EXPECT_EQ(asciiLowercased(""), "");
}

TEST(UnicodeText, SplitsIntoUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::vector<std::string> characters;
    };
    const Case cases[] = {
        {"", {}},
        {"ab", {"a", "b"}},
        {"a\xff\xe2\x82"
         "b",
         {"a", "\xff", "\xe2\x82", "b"}},                                // broken bytes stand alone, nothing is lost
        {"Cafe\u0301!", {"C", "a", "f", "e\u0301", "!"}},                // a combining accent joins its letter
        {"\U0001F1E9\U0001F1EA\r\n", {"\U0001F1E9\U0001F1EA", "\r\n"}},  // a flag; CR LF is one
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467x", {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "x"}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto found = characters(text);
        // The pieces are copied into strings so that they compare by content with the expected
        // list.
        EXPECT_EQ(std::vector<std::string>(found.begin(), found.end()), expected);
        // The count has to agree with the split: the family followed by x is six code points but
        // two characters.
        EXPECT_EQ(characterCount(text), expected.size());
    }
}

TEST(UnicodeText, TellsLettersNumbersAndWhitespaceByTheFirstCodePoint) {
    struct Case {
        const char* character;
        bool letter;
        bool number;
        bool whitespace;
    };
    // The flags are independent: the Roman numeral U+2163 is both a letter and a number. The
    // keycap counts as a number because its first code point is 1, and an empty text or a broken
    // byte is none of the three.
    const Case cases[] = {
        {"a", true, false, false},
        {"e\u0301", true, false, false},
        {"\u00e9", true, false, false},
        {"\u6f22", true, false, false},
        {"7", false, true, false},
        {"\u00bd", false, true, false},
        {"\u2163", true, true, false},
        {"_", false, false, false},
        {"-", false, false, false},
        {"\U0001F600", false, false, false},
        {"1\uFE0F\u20E3", false, true, false},
        {" ", false, false, true},
        {"\r\n", false, false, true},
        {"\u2029", false, false, true},
        {"", false, false, false},
        {"\xff", false, false, false},
    };
    for (const auto& [character, letter, number, whitespace] : cases) {
        SCOPED_TRACE(character);
        EXPECT_EQ(isLetter(character), letter);
        EXPECT_EQ(isNumber(character), number);
        EXPECT_EQ(isWhitespace(character), whitespace);
    }
}

}  // namespace
}  // namespace quarrow::base
