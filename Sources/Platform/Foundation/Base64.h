#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::base {

/// Bytes as standard Base64 text (RFC 4648 alphabet with "+" and "/", padded with "="), the form in which
/// JSON files carry binary data.
std::string base64Encoded(std::span<const std::uint8_t> bytes);

/// The bytes of standard padded Base64 text; nothing for any other text, white space included.
std::optional<std::vector<std::uint8_t>> base64Decoded(std::string_view text);

}  // namespace quarrow::base
