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

TEST(UnicodeText, ComposesCanonicallyEquivalentTexts) {
    EXPECT_EQ(canonicallyComposed("Cafe\u0301"), "Caf\u00e9");
    EXPECT_EQ(canonicallyComposed("Caf\u00e9"), "Caf\u00e9");
    EXPECT_EQ(canonicallyComposed("/media/Ride 1"), "/media/Ride 1");
    EXPECT_NE(canonicallyComposed("\u212b"), canonicallyComposed("A"));  // the angstrom sign is Å, not A
}

TEST(UnicodeText, FoldsCaseAndDiacriticsForMatching) {
    EXPECT_EQ(foldedForMatching("Caf\u00e9"), "cafe");
    EXPECT_EQ(foldedForMatching("CAFE"), "cafe");
    EXPECT_EQ(foldedForMatching("Cafe\u0301"), "cafe");
    EXPECT_EQ(foldedForMatching("Stra\u00dfe"), foldedForMatching("STRASSE"));
    EXPECT_EQ(foldedForMatching("\u00c5ngstr\u00f6m"), "angstrom");
    EXPECT_EQ(foldedForMatching(""), "");
}

}  // namespace
}  // namespace quarrow::base
