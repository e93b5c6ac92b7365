/*
 * Checks that an enum converts to its stored text and back through its enumCases table, and that
 * other texts are refused.
 */
#include "Platform/Foundation/StoredEnum.h"

#include <gtest/gtest.h>

namespace quarrow::base {
namespace {

enum class Layout { auto_, sideBySide, stacked };
constexpr std::array<EnumCase<Layout>, 3> enumCases(Layout) {
    return {{{Layout::auto_, "Auto", "Auto"},
             {Layout::sideBySide, "Side by side", "Side by side"},
             {Layout::stacked, "Stacked", "Stacked"}}};
}

TEST(StoredEnum, ConvertsThroughOneTableInBothDirections) {
    for (const auto value : allCases<Layout>()) {
        EXPECT_EQ(fromStoredText<Layout>(storedText(value)), value);
    }
    // The cases come in the order of the table.
    EXPECT_EQ(allCases<Layout>(), (std::vector{Layout::auto_, Layout::sideBySide, Layout::stacked}));
    EXPECT_EQ(storedText(Layout::sideBySide), "Side by side");
    EXPECT_EQ(title(Layout::stacked), "Stacked");
}

TEST(StoredEnum, RefusesTextsOutsideTheTable) {
    // Matching is exact: a difference in case or a trailing space is enough to refuse a text.
    for (const char* text : {"", "auto", "Side By Side", "Stacked "}) {
        EXPECT_FALSE(fromStoredText<Layout>(text)) << text;
    }
}

}  // namespace
}  // namespace quarrow::base
