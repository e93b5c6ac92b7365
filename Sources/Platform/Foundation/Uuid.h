#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow::base {

/// A 128-bit identifier, written as upper-case hyphenated hex ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    /// A random version 4 identifier. Safe to call from any thread.
    static Uuid random();

    /// Reads the hyphenated 8-4-4-4-12 hex form, in either case; nothing for any other text.
    static std::optional<Uuid> parse(std::string_view text);

    std::string text() const;

    auto operator<=>(const Uuid&) const = default;
};

}  // namespace quarrow::base

template <>
struct std::hash<quarrow::base::Uuid> {
    size_t operator()(const quarrow::base::Uuid& id) const noexcept;
};
