/*
 * Checks that Uuid makes distinct random identifiers, reads either letter case, writes upper case
 * and refuses any text here that departs from the hyphenated form.
 */
#include "Platform/Foundation/Uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <unordered_set>

namespace quarrow::base {
namespace {

TEST(Uuid, RandomIdentifiersAreVersionFourUpperCaseAndDistinct) {
    // The third group must open with the version, 4, and the fourth with the variant, one of 8, 9,
    // A or B.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const auto id = Uuid::random();
        ASSERT_TRUE(std::regex_match(id.text(), form)) << id.text();
        // insert reports false for an identifier already seen, so a repeat ends the test.
        ASSERT_TRUE(seen.insert(id).second);
    }
}

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase) {
    const auto id = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(Uuid::parse(id->text()), id);
}

TEST(Uuid, RefusesMalformedTexts) {
    for (const char* text : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                             "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                             "E621E1F8+C36C-495A-93FC-0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"}) {
        EXPECT_FALSE(Uuid::parse(text)) << text;
    }
}

}  // namespace
}  // namespace quarrow::base
