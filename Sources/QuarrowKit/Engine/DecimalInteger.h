#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace quarrow::detail {

/// The whole text as a decimal integer: an optional "+" or "-", then ASCII digits only; nothing for any
/// other text or a value outside the range of int.
inline std::optional<int> decimalInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace quarrow::detail
