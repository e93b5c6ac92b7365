#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

/// Rows of numbers read from one record, all of the same width, kept flat (row after row) so that a
/// stream of thousands of samples costs one allocation rather than one per row.
struct GPMFRows {
    size_t width = 0;
    std::vector<double> values;

    size_t count() const { return width == 0 ? 0 : values.size() / width; }
    bool empty() const { return values.empty(); }
    std::span<const double> operator[](size_t row) const { return {values.data() + row * width, width}; }
    std::span<double> operator[](size_t row) { return {values.data() + row * width, width}; }
    bool operator==(const GPMFRows&) const = default;
};

/// One key-length-value record of a camera's GPMF metadata: a leaf with its payload, or a nested record
/// with its children. A plain value; queries never fail.
struct GPMFNode {
    std::string key;                    // the four key bytes, invalid UTF-8 replaced
    std::uint8_t type = 0;              // element type character; 0 for a nested record
    int structSize = 0;                 // bytes per sample
    int repeatCount = 0;                // samples
    std::vector<std::uint8_t> payload;  // a leaf's structSize × repeatCount bytes, without the fill
    std::vector<GPMFNode> children;     // a nested record's records, in order

    bool isNested() const { return type == 0; }

    /// The first direct child with the key, or null.
    const GPMFNode* first(std::string_view childKey) const;
    /// Every direct child with the key, in order.
    std::vector<const GPMFNode*> all(std::string_view childKey) const;

    /// The payload with its zero bytes removed, as UTF-8 with invalid bytes replaced.
    std::string string() const;
    /// One text per sample, each as `string` makes it; stops at the end of the payload.
    std::vector<std::string> strings() const;

    /// One row per sample, one value per element. A complex ("?") record needs its type descriptor (the
    /// stream's "TYPE" text) and gives no rows without it; a type without a size gives no rows.
    GPMFRows numericRows(std::optional<std::string_view> typeDescriptor = std::nullopt) const;
    /// Every value of every row, without a descriptor.
    std::vector<double> numbers() const;

    bool operator==(const GPMFNode&) const = default;
};

/// The GPMF record format: parsing, element types and big-endian numbers.
namespace GPMF {

/// Nested records deeper than this keep no children. Cameras nest three levels (device, stream, data); a
/// bound keeps a crafted payload of nested headers from exhausting the stack.
inline constexpr int kMaxDepth = 16;

/// The records of a whole payload. Never fails: a record cut short or longer than its parent ends its list
/// (the records before it remain), and a key of four zero bytes ends a list.
std::vector<GPMFNode> parse(std::span<const std::uint8_t> bytes);
/// The records of the bytes from `begin` up to `end`.
std::vector<GPMFNode> parse(std::span<const std::uint8_t> bytes, size_t begin, size_t end);

/// Bytes per element of a type character ('l' → 4), or nothing for a character outside the table.
std::optional<int> elementSize(char type);

/// The element of `type` at `position` as a double; not-a-number for types without a numeric reading
/// ('G', 'U', unknown ones) and for bytes that end before the element does.
double readNumber(char type, std::span<const std::uint8_t> bytes, size_t position);

/// Bytes of a text element or record: zero bytes removed, as UTF-8 with invalid bytes replaced.
std::string text(std::span<const std::uint8_t> bytes);

/// One type character per element: "f[3]L" gives "fffL"; a zero byte ends the descriptor. A descriptor
/// whose repeat counts overflow, or that expands to more than `kMaxDescriptorElements`, gives nothing.
std::string expandTypeDescriptor(std::string_view descriptor);

/// No real structure comes near this (a structure is at most 255 bytes); a bound keeps a crafted count
/// from allocating without limit.
inline constexpr size_t kMaxDescriptorElements = 65535;

}  // namespace GPMF

/// Writes GPMF records in the form that `GPMF::parse` reads. Every function throws `std::invalid_argument`
/// rather than write a record whose header disagrees with its payload: keys must be four ASCII characters,
/// sizes must fit their fields, and numbers must fit their type.
namespace GPMFEncoder {

/// A leaf of numbers: `elementsPerSample` values per sample (below 1 counts as 1), of a type that
/// `encodeNumber` writes (b B s S l L f j J d).
std::vector<std::uint8_t> leaf(std::string_view key, char type, int elementsPerSample, std::span<const double> values);
/// A text record: type 'U' takes a 16-byte date text as one sample; any other type writes one sample per
/// byte.
std::vector<std::uint8_t> string(std::string_view key, std::string_view value, char type = 'c');
/// A record holding the given encoded records.
std::vector<std::uint8_t> nested(std::string_view key, std::span<const std::vector<std::uint8_t>> records);
/// The 8 header bytes alone.
std::vector<std::uint8_t> header(std::string_view key, std::uint8_t type, int size, int repeat);
/// The bytes followed by zero bytes up to the next multiple of 4.
std::vector<std::uint8_t> pad(std::vector<std::uint8_t> bytes);
/// One element, big-endian. Types without a writer (c F q Q G U and unknown ones) give no bytes.
std::vector<std::uint8_t> encodeNumber(char type, double value);

}  // namespace GPMFEncoder
}  // namespace quarrow
