#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quarrow::base {

/// A fingerprint of bytes: the first 128 bits of their SHA-256, as 32 lowercase hex digits. The same on every
/// machine and in every version, since project files keep it to know their media by.
std::string digestHex(std::span<const std::uint8_t> bytes);

}  // namespace quarrow::base
