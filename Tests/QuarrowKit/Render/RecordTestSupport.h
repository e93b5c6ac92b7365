#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/Json.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace quarrow::testing {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

/// The keys a record writes, in the sorted order they are stored in.
inline std::vector<std::string> storedKeys(const base::Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

/// The compact text of a stored value, as the project file would hold it (apart from layout).
inline std::string storedText(const base::Json& value) {
    return base::writeJson(value, base::Layout::compact, base::Slashes::plain);
}

inline void expectNear(const base::Rect& actual, const base::Rect& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

}  // namespace quarrow::testing
