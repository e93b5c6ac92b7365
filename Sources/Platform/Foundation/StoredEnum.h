#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace quarrow::base {

/// One case of an enumeration stored in files: its value, the text stored for it and its display title
/// (empty where the type has none).
template <class E>
struct EnumCase {
    E value;
    std::string_view text;
    std::string_view title = {};
};

/// Every stored enumeration declares, in its own namespace, one table in the order of its cases:
///
///     constexpr std::array<base::EnumCase<Fruit>, 2> enumCases(Fruit) {
///         return {{{Fruit::apple, "apple", "Apple"}, {Fruit::pear, "pear", "Pear"}}};
///     }
///
/// and the functions below find it by argument-dependent lookup, so that text and case convert through
/// one table in both directions.
template <class E>
concept StoredEnum = std::is_enum_v<E> && requires(E e) {
    enumCases(e)[0].text;
};

template <StoredEnum E>
constexpr auto casesOf() {
    return enumCases(E{});
}

template <StoredEnum E>
constexpr std::string_view storedText(E value) {
    for (const auto& entry : casesOf<E>()) {
        if (entry.value == value) return entry.text;
    }
    return {};
}

template <StoredEnum E>
constexpr std::string_view title(E value) {
    for (const auto& entry : casesOf<E>()) {
        if (entry.value == value) return entry.title;
    }
    return {};
}

/// The case stored as `text`, compared exactly; nothing for any other text.
template <StoredEnum E>
constexpr std::optional<E> fromStoredText(std::string_view text) {
    for (const auto& entry : casesOf<E>()) {
        if (entry.text == text) return entry.value;
    }
    return std::nullopt;
}

/// Every case in the table's order.
template <StoredEnum E>
std::vector<E> allCases() {
    std::vector<E> cases;
    for (const auto& entry : casesOf<E>()) cases.push_back(entry.value);
    return cases;
}

}  // namespace quarrow::base
