#pragma once

// One typed test for every enumeration stored in files: each test program instantiates it once for the
// stored enumerations of its area,
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Telemetry, StoredEnumTable,
//                                    ::testing::Types<testing::StoredCases<UnitSystem, UnitSystem::metric>>);
//
// naming each enumeration with its last case, so that a case missing from the table is found.

#include "Platform/Foundation/StoredEnum.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quarrow::testing {

/// A stored enumeration and its last case. Its cases are 0 … `last`, as an enumeration without explicit
/// values numbers them.
template <base::StoredEnum E, E Last>
struct StoredCases {
    using Enum = E;
    static constexpr E last = Last;
};

template <class Cases>
class StoredEnumTable : public ::testing::Test {};

TYPED_TEST_SUITE_P(StoredEnumTable);

TYPED_TEST_P(StoredEnumTable, ListsEveryCaseOnceWithATextOfItsOwn) {
    using E = typename TypeParam::Enum;
    const auto count = static_cast<std::size_t>(TypeParam::last) + 1;
    const auto cases = base::casesOf<E>();
    ASSERT_EQ(cases.size(), count) << "the table does not list each of the enumeration's cases once";
    std::vector<bool> listed(count, false);
    std::set<std::string_view> texts;
    for (const auto& entry : cases) {
        const auto index = static_cast<std::size_t>(entry.value);
        ASSERT_LT(index, count) << "a value beyond the last case";
        EXPECT_FALSE(listed[index]) << "case " << index << " listed twice";
        listed[index] = true;
        EXPECT_FALSE(entry.text.empty()) << "case " << index << " stores no text";
        EXPECT_TRUE(texts.insert(entry.text).second) << "\"" << entry.text << "\" stored for two cases";
        EXPECT_EQ(base::fromStoredText<E>(entry.text), entry.value) << entry.text;
    }
}

REGISTER_TYPED_TEST_SUITE_P(StoredEnumTable, ListsEveryCaseOnceWithATextOfItsOwn);

}  // namespace quarrow::testing
