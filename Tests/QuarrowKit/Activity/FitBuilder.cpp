/*
 * Assembles FIT bytes by appending to one string, so the order of the calls is the order of the
 * records. The appending methods return the builder for chaining, and file() wraps a copy of the
 * records without changing them. Nothing is checked against earlier definitions, which lets tests
 * write malformed files on purpose.
 */
#include "FitBuilder.h"

namespace quarrow::testing {

// The shift binds tighter than the mask, so each turn isolates one byte, lowest first: le(0x0102,
// 2) gives 02 01. At most 8 bytes may be asked for.
std::string le(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

std::string be(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

FitBuilder& FitBuilder::define(std::uint8_t local, std::uint16_t global, const std::vector<Field>& fields,
                               const std::vector<std::uint8_t>& developerSizes, bool bigEndian) {
    // For example, local type 1 with developer fields gives 0x40 | 0x20 | 1 = 0x61.
    records_ += static_cast<char>(0x40 | (developerSizes.empty() ? 0 : 0x20) | (local & 0x0F));
    records_ += '\0';
    records_ += static_cast<char>(bigEndian ? 1 : 0);
    records_ += bigEndian ? be(global, 2) : le(global, 2);
    records_ += static_cast<char>(fields.size());
    for (const auto& field : fields) {
        records_ += static_cast<char>(field.number);
        records_ += static_cast<char>(field.size);
        records_ += static_cast<char>(field.baseType);
    }
    if (!developerSizes.empty()) {
        records_ += static_cast<char>(developerSizes.size());
        std::uint8_t number = 0;
        for (const auto size : developerSizes) {
            records_ += static_cast<char>(number++);
            records_ += static_cast<char>(size);
            records_ += '\0';  // developer data index
        }
    }
    return *this;
}

FitBuilder& FitBuilder::data(std::uint8_t local, const std::string& body) {
    records_ += static_cast<char>(local & 0x0F);
    records_ += body;
    return *this;
}

FitBuilder& FitBuilder::compressed(std::uint8_t local, std::uint8_t timeOffset, const std::string& body) {
    // Local type 1 with offset 10 gives 0x80 | 0x20 | 0x0A = 0xAA.
    records_ += static_cast<char>(0x80 | (local & 3) << 5 | (timeOffset & 0x1F));
    records_ += body;
    return *this;
}

FitBuilder& FitBuilder::raw(const std::string& bytes) {
    records_ += bytes;
    return *this;
}

std::string FitBuilder::file(std::uint8_t headerSize, std::optional<std::uint32_t> dataSize) const {
    std::string out;
    out += static_cast<char>(headerSize);
    out += static_cast<char>(0x20);  // protocol version 2.0
    out += le(2100, 2);              // profile version
    // The size covers the records alone, without header or CRC.
    out += le(dataSize.value_or(static_cast<std::uint32_t>(records_.size())), 4);
    out += ".FIT";
    out.resize(headerSize, '\0');  // header CRC and any padding, never checked
    out += records_;
    out += le(0, 2);  // file CRC, never checked
    return out;
}

}  // namespace quarrow::testing
