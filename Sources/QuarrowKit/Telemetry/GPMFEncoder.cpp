/*
 * Builds big-endian GPMF records as byte vectors, from single numbers up to records that hold
 * other records. Each record starts with the same eight header bytes, made by one function that
 * checks the key and the field ranges. Leaves and texts add their payload and zero fill to it,
 * while nested records join records that are already encoded, so a tree is built from the inside
 * out. The functions share no state, and a failure throws before any bytes are returned.
 */
#include "QuarrowKit/Telemetry/GPMF.h"

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace quarrow::GPMFEncoder {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the lowest `size` bytes, highest first: 0x1234 with size 2 gives 12 34. Higher bits are
// dropped silently, so callers must check or narrow the value beforehand.
void append(Bytes& bytes, std::uint64_t value, int size) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void checkKey(std::string_view key) {
    // The key's bytes go straight into the header, so any other length would shift the type, size
    // and repeat fields.
    if (key.size() != 4) throw std::invalid_argument("GPMF key \"" + std::string(key) + "\" is not four characters");
    for (const char c : key) {
        // The cast matters where `char` is signed: bytes above 0x7F would be negative there and
        // pass the comparison.
        if (static_cast<unsigned char>(c) > 0x7F) {
            throw std::invalid_argument("GPMF key \"" + std::string(key) + "\" is not ASCII");
        }
    }
}

// The value truncated toward zero, when it lies strictly between the bounds.
double truncatedWithin(double value, double below, double above, char type) {
    const double whole = std::trunc(value);
    // The bounds are exclusive and apply after truncation, so type 'B' with -1 and 256 takes 255.9
    // as 255 and -0.5 as 0. The negated form also rejects not-a-number, for which both comparisons
    // are false.
    if (!(whole > below && whole < above)) {
        throw std::invalid_argument("GPMF value " + std::to_string(value) + " does not fit type " + type);
    }
    return whole;
}

// Writes are limited to the types that `encodeNumber` writes, so that the payload matches the header.
bool writable(char type) { return std::string_view("bBsSlLfjJd").find(type) != std::string_view::npos; }

}  // namespace

Bytes encodeNumber(char type, double value) {
    Bytes bytes;
    constexpr double two32 = 4294967296.0;
    constexpr double two63 = 9223372036854775808.0;
    constexpr double two64 = 18446744073709551616.0;
    switch (type) {
    case 'B':
        append(bytes, static_cast<std::uint8_t>(truncatedWithin(value, -1, 256, type)), 1);
        break;
    case 'b':
        // Going through the signed type first keeps two's complement: -2 becomes FE. Converting a
        // negative double directly to an unsigned type would be undefined.
        append(bytes, static_cast<std::uint8_t>(static_cast<std::int8_t>(truncatedWithin(value, -129, 128, type))), 1);
        break;
    case 'S':
        append(bytes, static_cast<std::uint16_t>(truncatedWithin(value, -1, 65536, type)), 2);
        break;
    case 's':
        append(bytes,
               static_cast<std::uint16_t>(static_cast<std::int16_t>(truncatedWithin(value, -32769, 32768, type))), 2);
        break;
    case 'L':
        append(bytes, static_cast<std::uint32_t>(truncatedWithin(value, -1, two32, type)), 4);
        break;
    case 'l':
        append(bytes,
               static_cast<std::uint32_t>(
                   static_cast<std::int32_t>(truncatedWithin(value, -2147483649.0, 2147483648.0, type))),
               4);
        break;
    case 'J':
        append(bytes, static_cast<std::uint64_t>(truncatedWithin(value, -1, two64, type)), 8);
        break;
    case 'j': {
        // The shared helper cannot serve here: -2^63 - 1 has no double of its own and rounds to
        // -2^63, so an exclusive lower bound would refuse the smallest valid value. Hence the
        // inclusive comparison.
        const double whole = std::trunc(value);
        if (!(whole >= -two63 && whole < two63)) {
            throw std::invalid_argument("GPMF value " + std::to_string(value) + " does not fit type j");
        }
        append(bytes, static_cast<std::uint64_t>(static_cast<std::int64_t>(whole)), 8);
        break;
    }
    case 'f': {
        // Beyond a float's range the value becomes an infinity, as an IEEE conversion would round it.
        constexpr double largest = std::numeric_limits<float>::max();
        // The range is tested before the cast because converting a double outside a float's range
        // is undefined behaviour.
        const float single = std::isnan(value)  ? std::numeric_limits<float>::quiet_NaN()
                             : value > largest  ? std::numeric_limits<float>::infinity()
                             : value < -largest ? -std::numeric_limits<float>::infinity()
                                                : static_cast<float>(value);
        append(bytes, std::bit_cast<std::uint32_t>(single), 4);
        break;
    }
    case 'd':
        append(bytes, std::bit_cast<std::uint64_t>(value), 8);
        break;
    default:
        break;
    }
    return bytes;
}

// Size times repeat is the payload length without fill. Key "ACCL", type 's', size 6 and repeat
// 200 give 41 43 43 4C 73 06 00 C8.
Bytes header(std::string_view key, std::uint8_t type, int size, int repeat) {
    checkKey(key);
    if (size < 0 || size > 255)
        throw std::invalid_argument("GPMF structure size " + std::to_string(size) + " is out of range");
    if (repeat < 0 || repeat > 65535)
        throw std::invalid_argument("GPMF repeat " + std::to_string(repeat) + " is out of range");
    Bytes bytes(key.begin(), key.end());
    bytes.push_back(type);
    bytes.push_back(static_cast<std::uint8_t>(size));
    append(bytes, static_cast<std::uint16_t>(repeat), 2);
    return bytes;
}

Bytes pad(Bytes bytes) {
    // Rounds up to whole groups of four: 13 bytes become 16, while 16 or none stay as they are.
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
    return bytes;
}

Bytes leaf(std::string_view key, char type, int elementsPerSample, std::span<const double> values) {
    if (!writable(type))
        throw std::invalid_argument(std::string("GPMF type ") + type + " cannot be written as numbers");
    const size_t perSample = static_cast<size_t>(std::max(elementsPerSample, 1));
    // An empty list passes and gives a record of zero samples, just the header. Six values at
    // three per sample of type 's' give size 6, repeat 2 and 20 bytes in all.
    if (values.size() % perSample != 0) {
        throw std::invalid_argument("GPMF values do not fill whole samples of " + std::to_string(perSample));
    }
    // The dereference relies on each type that `writable` accepts having an entry in
    // `GPMF::elementSize`; a type added to one must be in the other.
    const size_t structSize = perSample * static_cast<size_t>(*GPMF::elementSize(type));
    // The size field is one byte, so a sample holds at most 31 eight-byte values (248 bytes).
    if (structSize > 255) throw std::invalid_argument("GPMF structure of " + std::to_string(structSize) + " bytes");
    if (values.size() / perSample > 65535) throw std::invalid_argument("GPMF record of more than 65535 samples");
    Bytes bytes = header(key, static_cast<std::uint8_t>(type), static_cast<int>(structSize),
                         static_cast<int>(values.size() / perSample));
    for (const double value : values) {
        const Bytes element = encodeNumber(type, value);
        bytes.insert(bytes.end(), element.begin(), element.end());
    }
    return pad(std::move(bytes));
}

Bytes string(std::string_view key, std::string_view value, char type) {
    // Type 0 marks a nested record, so the parser would read the text's bytes as child records.
    if (type == '\0' || static_cast<unsigned char>(type) > 0x7F) {
        throw std::invalid_argument("GPMF text records need an ASCII type other than 0");
    }
    if (type == 'U' && value.size() != 16) throw std::invalid_argument("GPMF date texts are 16 bytes");
    if (value.size() > 65535) throw std::invalid_argument("GPMF text of more than 65535 bytes");
    // A five-byte text of type 'c' has size 1 and repeat 5, followed by three fill bytes that the
    // header does not count.
    Bytes bytes = type == 'U' ? header(key, 'U', 16, 1)
                              : header(key, static_cast<std::uint8_t>(type), 1, static_cast<int>(value.size()));
    bytes.insert(bytes.end(), value.begin(), value.end());
    return pad(std::move(bytes));
}

Bytes nested(std::string_view key, std::span<const Bytes> records) {
    Bytes body;
    for (const Bytes& record : records) body.insert(body.end(), record.begin(), record.end());
    // The parser steps to the next multiple of 4 after a record, so a body of any other length would
    // misplace the records that follow it.
    if (body.size() % 4 != 0) throw std::invalid_argument("GPMF nested body is not a multiple of 4 bytes");
    // With size 1 the repeat field is the body length itself, as long as it fits 16 bits.
    if (body.size() <= 65535) {
        Bytes bytes = header(key, 0, 1, static_cast<int>(body.size()));
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }
    if (body.size() / 4 > 65535) {
        throw std::invalid_argument("GPMF nested body of " + std::to_string(body.size()) + " bytes cannot be written");
    }
    // Larger bodies are counted in units of four bytes, which the multiple-of-4 check makes exact:
    // 70000 bytes become size 4 and repeat 17500. This reaches up to 262140 bytes.
    Bytes bytes = header(key, 0, 4, static_cast<int>(body.size() / 4));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

}  // namespace quarrow::GPMFEncoder
