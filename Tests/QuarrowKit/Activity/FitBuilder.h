#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::testing {

/// Little- or big-endian bytes of an integer, for field values.
std::string le(std::uint64_t value, int bytes);
std::string be(std::uint64_t value, int bytes);

/// Writes small FIT files for tests, record by record, so that each test shows the bytes it is about.
class FitBuilder {
public:
    struct Field {
        std::uint8_t number;
        std::uint8_t size;
        std::uint8_t baseType;
    };

    /// A definition message for `local`; developer fields are given by their sizes.
    FitBuilder& define(std::uint8_t local, std::uint16_t global, const std::vector<Field>& fields,
                       const std::vector<std::uint8_t>& developerSizes = {}, bool bigEndian = false);
    /// A data message whose body is `body`.
    FitBuilder& data(std::uint8_t local, const std::string& body);
    /// A compressed-timestamp data message (local types 0 to 3, time offset 0 to 31).
    FitBuilder& compressed(std::uint8_t local, std::uint8_t timeOffset, const std::string& body);
    /// Bytes as they stand.
    FitBuilder& raw(const std::string& bytes);

    /// The records.
    const std::string& records() const { return records_; }
    /// A whole file: header (12 or 14 bytes, or any size ≥ 12 with padding), the records and a zero CRC.
    /// `dataSize` overrides the size written in the header.
    std::string file(std::uint8_t headerSize = 14, std::optional<std::uint32_t> dataSize = std::nullopt) const;

private:
    std::string records_;
};

/// FIT base types used by the tests.
namespace FitType {
inline constexpr std::uint8_t enum_ = 0x00;
inline constexpr std::uint8_t sint8 = 0x01;
inline constexpr std::uint8_t uint8 = 0x02;
inline constexpr std::uint8_t sint16 = 0x83;
inline constexpr std::uint8_t uint16 = 0x84;
inline constexpr std::uint8_t sint32 = 0x85;
inline constexpr std::uint8_t uint32 = 0x86;
inline constexpr std::uint8_t string = 0x07;
inline constexpr std::uint8_t float32 = 0x88;
inline constexpr std::uint8_t float64 = 0x89;
inline constexpr std::uint8_t uint8z = 0x0A;
inline constexpr std::uint8_t uint16z = 0x8B;
inline constexpr std::uint8_t uint32z = 0x8C;
inline constexpr std::uint8_t byte = 0x0D;
inline constexpr std::uint8_t sint64 = 0x8E;
inline constexpr std::uint8_t uint64 = 0x8F;
inline constexpr std::uint8_t uint64z = 0x90;
}  // namespace FitType

}  // namespace quarrow::testing
