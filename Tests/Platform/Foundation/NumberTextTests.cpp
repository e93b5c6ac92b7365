/*
 * Checks the conversion between numbers and text in two families. formatted, parseNumber and
 * shortestDecimal must use a point whatever locale the process is in, which CommaLocale puts to
 * the test by switching the whole process to a decimal comma. groupedInteger and groupedNumber
 * follow the locale named in the call instead.
 */
#include "Platform/Foundation/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace quarrow::base {
namespace {

// A locale whose decimal mark is a comma (scripts/deps generates de_DE.UTF-8), for the duration of a test.
class CommaLocale {
public:
    // setlocale returns null for a locale that is not installed, so the names are tried in turn
    // until one really gives a comma.
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
            if (std::setlocale(LC_ALL, name)) {
                active_ = *std::localeconv()->decimal_point == ',';
                if (active_) return;
            }
        }
        // Undoes a locale that could be set but has no decimal comma.
        std::setlocale(LC_ALL, "C");
    }
    // The C locale is the one a program starts in, so tests that run later see points again.
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
    bool active() const { return active_; }

private:
    bool active_ = false;
};

TEST(NumberText, FormatsAndParsesWithAPointWhateverTheLocale) {
    // The object needs a name: an unnamed temporary would restore the C locale at the end of this
    // line.
    const CommaLocale locale;
    if (!locale.active())
        GTEST_FAIL() << "no locale with a decimal comma is installed (scripts/deps makes de_DE.UTF-8)";
    // The process really writes commas now, so a point below comes from our own formatting.
    EXPECT_EQ(std::to_string(1.5).substr(0, 3), "1,5");
    EXPECT_EQ(formatted("%.1f km", 12.34), "12.3 km");
    EXPECT_EQ(formatted("%d:%02d", 7, 5), "7:05");
    // The double nearest to 0.005 lies slightly above it, so this is no tie and rounds away from
    // zero.
    EXPECT_EQ(formatted("%.2f", -0.005), "-0.01");
    EXPECT_EQ(parseNumber("1.5"), 1.5);
    EXPECT_EQ(parseNumber("1,5"), std::nullopt);
}

TEST(NumberText, GroupsIntegersAsTheLocaleDoes) {
    struct Case {
        double value;
        const char* locale;
        const char* text;
    };
    // Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    const Case cases[] = {
        {12345.6, "en_US", "12,346"}, {1234567, "de_DE", "1.234.567"},
        {-1234, "en_US", "-1,234"},   {999, "en_US", "999"},
        {2.5, "en_US", "2"},          {3.5, "en_US", "4"},
    };
    for (const auto& [value, locale, text] : cases) {
        EXPECT_EQ(groupedInteger(value, locale), text) << value << " " << locale;
    }
}

TEST(NumberText, WritesFixedFractionDigitsAsTheLocaleDoes) {
    struct Case {
        double value;
        int digits;
        const char* locale;
        const char* text;
    };
    // 0.25 is held exactly, so it is a true tie and goes to the even digit, 0.2. Rounding may add
    // a digit in front: 99.96 becomes 100.0.
    const Case cases[] = {
        {1234.56, 1, "en_US", "1,234.6"}, {1234.56, 1, "de_DE", "1.234,6"}, {99.96, 1, "en_US", "100.0"},
        {100, 0, "en_US", "100"},         {0.25, 1, "en_US", "0.2"},        {-9.84252, 0, "en_US", "-10"},
        {1, 2, "en_US", "1.00"},
    };
    for (const auto& [value, digits, locale, text] : cases) {
        EXPECT_EQ(groupedNumber(value, digits, locale), text) << value << " " << locale;
    }
}

TEST(NumberText, ParsesWholeTextsOnly) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"12", 12},
        {"-1.5", -1.5},
        {"+2", 2},
        {"2e3", 2000},
        {".5", 0.5},
        {"", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1,5", std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"+", std::nullopt},
        {"+-2", std::nullopt},
        {"0x1A", std::nullopt},  // decimal only
        {"0x1p3", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"1e999", std::nullopt},  // beyond a double's range
        {"-1e999", std::nullopt},
        {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(parseNumber(text), value) << '"' << text << '"';
    }
}

TEST(NumberText, WritesTheShortestDecimalThatReadsBack) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole numbers keep ".0" unless an exponent is written, and 0.1 + 0.2 needs 17 digits to be
    // told from 0.3.
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {90, "90.0"},
        {-2, "-2.0"},
        {0.1, "0.1"},
        {12.34, "12.34"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-4, "0.0001"},  // the smallest magnitude written without an exponent
        {1e-5, "1e-05"},
        {-2.5e-7, "-2.5e-07"},
        {9007199254740992.0, "9007199254740992.0"},  // 2^53 itself
        {1e16, "1e+16"},
        {NAN, "nan"},
        {-INFINITY, "-inf"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(shortestDecimal(value), text);
        // NaN equals nothing, itself included, and parseNumber refuses the names of NaN and
        // infinity, so only finite values are read back.
        if (std::isfinite(value)) {
            EXPECT_EQ(parseNumber(text), value);
        }
    }
}

}  // namespace
}  // namespace quarrow::base
