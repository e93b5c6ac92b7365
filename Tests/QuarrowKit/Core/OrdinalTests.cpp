/*
 * Checks the English ordinal text of whole numbers, including negative ones.
 */
#include "QuarrowKit/Core/Ordinal.h"

#include <gtest/gtest.h>

#include <limits>

namespace quarrow {
namespace {

TEST(Ordinal, EnglishSuffixes) {
    // Numbers ending in 11 to 13 take "th" despite their last digit, and so do negative ones. The
    // smallest int has no positive counterpart, so it can't simply be negated.
    const std::pair<int, const char*> cases[] = {
        {0, "0th"},   {1, "1st"},     {2, "2nd"},
        {3, "3rd"},   {4, "4th"},     {11, "11th"},
        {12, "12th"}, {13, "13th"},   {21, "21st"},
        {22, "22nd"}, {102, "102nd"}, {111, "111th"},
        {-1, "-1th"}, {-22, "-22th"}, {std::numeric_limits<int>::min(), "-2147483648th"},
    };
    for (const auto& [number, text] : cases) EXPECT_EQ(ordinal(number), text) << number;
}

}  // namespace
}  // namespace quarrow
