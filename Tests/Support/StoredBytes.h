#pragma once

#include "Platform/Foundation/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quarrow::testing {

/// The compact text of a stored value, slashes as they stand: the bytes a record decides, apart from the
/// layout and slash escaping that the file it sits in chooses.
inline std::string compactText(const base::Json& value) {
    return base::writeJson(value, base::Layout::compact, base::Slashes::plain);
}

/// The compact text of a whole file's bytes: what its records wrote, without the file's layout and with
/// slashes as they stand, to pin the records' bytes in a form short enough to read.
inline std::string compactForm(std::string_view fileBytes) { return compactText(base::parseJson(fileBytes)); }

/// Pins a record's stored form byte for byte: it writes exactly `expected`, and reading `expected` gives a
/// record that writes the same bytes again. Returns what was read, for callers to compare with `record`
/// where a record reads back equal (some take fresh ids on every read).
template <class T>
T expectStoredBytes(const T& record, std::string_view expected) {
    SCOPED_TRACE(std::string(expected));
    EXPECT_EQ(compactText(record.toJson()), expected);
    T read = T::fromJson(base::parseJson(expected));
    EXPECT_EQ(compactText(read.toJson()), expected);
    return read;
}

/// Checks the values a stored file holds at some places: `expected` is an object of JSON pointers
/// ("/links/0/icon") to the value there, null for nothing there, "*" for anything.
inline void expectValuesAt(const base::Json& stored, std::string_view expected) {
    const auto places = base::parseJson(expected);
    for (const auto& [pointer, value] : places.items()) {
        const base::Json::json_pointer at(pointer);
        if (value.is_null()) {
            EXPECT_FALSE(stored.contains(at)) << pointer;
        } else if (value == "*") {
            EXPECT_TRUE(stored.contains(at)) << pointer;
        } else {
            EXPECT_EQ(stored.contains(at) ? stored.at(at) : base::Json(), value) << pointer;
        }
    }
}

}  // namespace quarrow::testing
