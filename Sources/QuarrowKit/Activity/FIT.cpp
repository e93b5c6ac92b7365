/*
 * Walks the bytes of one or more chained FIT files and hands each decoded data message to a
 * callback. Within a file, definition records fill sixteen local slots, and a later data record is
 * decoded by the slot its header names, so records must be read strictly in order. One Message is
 * reused for the whole walk, and its texts are views into the input. Damaged records end that
 * file's walk quietly, while a bad first header throws.
 */
#include "QuarrowKit/Activity/FIT.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Foundation/Utf8.h"
#include "QuarrowKit/Core/QuarrowError.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quarrow::FIT {
namespace {

constexpr std::size_t kMinHeaderSize = 12;
constexpr std::size_t kCRCSize = 2;

// Copies a T out of the bytes and swaps it only when the stored order differs from the machine's.
// The bytes 01 02 give 258 as a big-endian uint16 and 513 as a little-endian one.
template <class T>
T load(const std::uint8_t* p, bool bigEndian) {
    T v;
    std::memcpy(&v, p, sizeof v);  // fields are packed, so most of them are not aligned
    if (bigEndian != (std::endian::native == std::endian::big)) {
        if constexpr (sizeof(T) == 2) v = static_cast<T>(__builtin_bswap16(static_cast<std::uint16_t>(v)));
        if constexpr (sizeof(T) == 4) v = static_cast<T>(__builtin_bswap32(static_cast<std::uint32_t>(v)));
        if constexpr (sizeof(T) == 8) v = static_cast<T>(__builtin_bswap64(static_cast<std::uint64_t>(v)));
    }
    return v;
}

// Stores an integer field's value unless the field is too small for its type or holds the type's
// invalid value; tells whether it stored one.
template <class T>
bool integerField(const std::uint8_t* p, const FieldDef& field, bool bigEndian, T invalid, Message& message) {
    // When the field is larger than T, only its first element is read: a uint8 field of size 4
    // yields its first byte.
    if (field.size < static_cast<int>(sizeof(T))) return false;
    const T v = load<T>(p, bigEndian);
    if (v == invalid) return false;
    message.setValue(field.number, static_cast<double>(v));
    return true;
}

// Compares raw bits with the all-ones invalid pattern, because that pattern is a NaN and would
// never equal itself as a float. Other NaNs and infinities are stored, so callers must test for
// finite values before converting.
template <class Bits, class Float>
bool floatField(const std::uint8_t* p, const FieldDef& field, bool bigEndian, Message& message) {
    if (field.size < static_cast<int>(sizeof(Bits))) return false;
    const Bits bits = load<Bits>(p, bigEndian);
    if (bits == static_cast<Bits>(~Bits{0})) return false;
    message.setValue(field.number, static_cast<double>(std::bit_cast<Float>(bits)));
    return true;
}

void stringField(const std::uint8_t* p, const FieldDef& field, Message& message) {
    std::string_view text(reinterpret_cast<const char*>(p), static_cast<std::size_t>(field.size));
    text = text.substr(0, text.find('\0'));
    if (!base::isValidUtf8(text)) return;
    message.setString(field.number, base::trimmed(text, base::Blanks::spacesAndTabs));
}

constexpr std::uint8_t kTimestampField = 253;

// Stores one field in the message; tells whether it held a valid number.
bool decodeField(const std::uint8_t* p, const FieldDef& field, bool big, Message& message) {
    // Bits above the low five are dropped, so a stored 0x84 and a plain 0x04 both decode as
    // uint16.
    switch (field.baseType & 0x1F) {
    case 0:  // enum
    case 2:  // uint8
        return integerField<std::uint8_t>(p, field, big, 0xFF, message);
    case 13:  // byte
        // The raw bytes are kept even when the first one is 0xFF and no number is stored, since
        // packed fields such as compressed speed and distance need all of them.
        message.setBytes(field.number,
                         std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(field.size)));
        return integerField<std::uint8_t>(p, field, big, 0xFF, message);
    case 1:
        return integerField<std::int8_t>(p, field, big, 0x7F, message);
    case 3:
        return integerField<std::int16_t>(p, field, big, 0x7FFF, message);
    case 4:
        return integerField<std::uint16_t>(p, field, big, 0xFFFF, message);
    case 5:
        return integerField<std::int32_t>(p, field, big, 0x7FFFFFFF, message);
    case 6:
        return integerField<std::uint32_t>(p, field, big, 0xFFFFFFFF, message);
    case 7:
        stringField(p, field, message);
        return false;
    case 8:
        return floatField<std::uint32_t, float>(p, field, big, message);
    case 9:
        return floatField<std::uint64_t, double>(p, field, big, message);
    // Types 10, 11, 12 and 16 use zero as their invalid value instead of the largest one, so a
    // stored 0 counts as absent.
    case 10:
        return integerField<std::uint8_t>(p, field, big, 0, message);
    case 11:
        return integerField<std::uint16_t>(p, field, big, 0, message);
    case 12:
        return integerField<std::uint32_t>(p, field, big, 0, message);
    case 14:
        return integerField<std::int64_t>(p, field, big, 0x7FFFFFFFFFFFFFFF, message);
    case 15:
        return integerField<std::uint64_t>(p, field, big, ~std::uint64_t{0}, message);
    case 16:
        return integerField<std::uint64_t>(p, field, big, 0, message);
    default:
        return false;  // unknown base types are skipped
    }
}

// Decodes the fields in definition order. No bounds are tested here, so the caller must have
// checked that bodySize bytes are readable; it also steps over the developer bytes.
void decodeBody(const std::uint8_t* body, const MessageDef& def, Message& message) {
    message.reset(def.global);
    const std::uint8_t* p = body;
    for (const FieldDef& field : def.fields) {
        const bool stored = decodeField(p, field, def.bigEndian, message);
        if (stored && field.number == kTimestampField) {
            // Only the uint16, uint32 and uint32z types hold a timestamp, so the value is whole and in range.
            const int type = field.baseType & 0x1F;
            if (type == 4 || type == 6 || type == 12) {
                message.timestamp = base::clampedCast<std::uint32_t>(*message.value(kTimestampField));
            }
        }
        // The step is the declared size, even for a skipped or unknown field, so the next field
        // starts in the right place.
        p += field.size;
    }
}

// Reads the records of one file from `q` up to `limit`, stopping at the first one that cannot be read.
void walkRecords(const std::uint8_t* bytes, std::size_t q, std::size_t limit,
                 const std::function<void(const Message&)>& body, Message& message) {
    // Slots, definition flags and the time base live for one call, so a chained file cannot use
    // definitions from the file before it.
    std::array<MessageDef, 16> defs;
    std::array<bool, 16> defined{};
    std::uint32_t lastTimestamp = 0;
    while (q < limit) {
        const std::uint8_t header = bytes[q];
        if (header & 0x80) {
            // Compressed timestamp: five bits of offset on the last full timestamp.
            const std::uint32_t offset = header & 0x1F;
            const unsigned local = (header >> 5) & 3;
            // The offset replaces the low five bits of the last time, and a smaller offset means
            // the 32-second window rolled over. From 59 (32 + 27), offset 30 gives 62, while
            // offset 2 gives 34 and then 66.
            std::uint32_t timestamp = (lastTimestamp & ~std::uint32_t{0x1F}) | offset;
            if ((lastTimestamp & 0x1F) > offset) timestamp += 32;
            lastTimestamp = timestamp;
            if (!defined[local]) return;
            const MessageDef& def = defs[local];
            if (static_cast<std::size_t>(def.bodySize) > limit - q - 1) return;
            decodeBody(bytes + q + 1, def, message);
            if (!message.timestamp) message.timestamp = timestamp;
            body(message);
            q += 1 + static_cast<std::size_t>(def.bodySize);
        } else if (header & 0x40) {
            if (limit - q < 6) return;
            const bool big = bytes[q + 2] == 1;
            MessageDef& def = defs[header & 0x0F];
            defined[header & 0x0F] = false;
            def.global = load<std::uint16_t>(bytes + q + 3, big);
            def.bigEndian = big;
            def.fields.clear();
            def.bodySize = 0;
            def.developerBytes = 0;
            const std::size_t count = bytes[q + 5];
            std::size_t r = q + 6;
            if (3 * count > limit - r) return;
            for (std::size_t i = 0; i < count; ++i, r += 3) {
                def.add({bytes[r], bytes[r + 1], bytes[r + 2]});
            }
            if (header & 0x20) {
                if (r >= limit) return;
                const std::size_t developerCount = bytes[r++];
                if (3 * developerCount > limit - r) return;
                // Each developer entry is three bytes with the size in the second. Only the sum is
                // kept, so that the walk can step over that data.
                for (std::size_t i = 0; i < developerCount; ++i, r += 3) def.developerBytes += bytes[r + 1];
                def.bodySize += def.developerBytes;
            }
            defined[header & 0x0F] = true;
            q = r;
        } else {
            const unsigned local = header & 0x0F;
            if (!defined[local]) return;
            const MessageDef& def = defs[local];
            if (static_cast<std::size_t>(def.bodySize) > limit - q - 1) return;
            decodeBody(bytes + q + 1, def, message);
            if (message.timestamp) lastTimestamp = *message.timestamp;
            body(message);
            q += 1 + static_cast<std::size_t>(def.bodySize);
        }
    }
}

}  // namespace

void Message::reset(std::uint16_t globalNumber) {
    global = globalNumber;
    timestamp.reset();
    // Clearing the presence bits is enough: old numbers stay in values_ but cannot be read without
    // their bit.
    present_ = {};
    strings_.clear();
    bytes_.clear();
}

std::optional<std::string_view> Message::find(const Texts& list, std::uint8_t number) {
    for (const auto& [n, text] : list) {
        if (n == number) return text;
    }
    return std::nullopt;
}

void Message::put(Texts& list, std::uint8_t number, std::string_view text) {
    // A repeated field number overwrites the earlier entry, as setValue does for numbers, so find
    // meets at most one entry per number.
    for (auto& [n, existing] : list) {
        if (n == number) {
            existing = text;
            return;
        }
    }
    list.emplace_back(number, text);
}

void forEachMessage(std::string_view data, const std::function<void(const Message&)>& body) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::size_t size = data.size();
    Message message;
    bool accepted = false;
    std::size_t p = 0;
    while (p < size && size - p >= kMinHeaderSize) {
        const std::size_t headerSize = bytes[p];
        if (headerSize < kMinHeaderSize || headerSize > size - p || std::memcmp(bytes + p + 8, ".FIT", 4) != 0) {
            if (!accepted) throw QuarrowError::invalidFile(std::nullopt, "not a FIT file");
            return;
        }
        // Summed in 64 bits so that a huge declared data size cannot wrap where size_t has 32; the
        // minimum with size then lets a truncated file be read as far as it goes.
        const std::uint64_t end = std::uint64_t{p} + headerSize + load<std::uint32_t>(bytes + p + 4, false);
        walkRecords(bytes, p + headerSize, static_cast<std::size_t>(std::min<std::uint64_t>(end, size)), body, message);
        accepted = true;
        if (end + kCRCSize >= size) return;
        p = static_cast<std::size_t>(end + kCRCSize);
    }
    // Reached with nothing accepted only when fewer than 12 bytes came in; empty input returns
    // without a call or an exception.
    if (!accepted && size > 0) throw QuarrowError::invalidFile(std::nullopt, "it is too short to be a FIT file");
}

// The result's texts and byte fields are views, so it must not outlive the bytes.
Message readData(std::string_view bytes, std::size_t offset, const MessageDef& def) {
    Message message;
    decodeBody(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset, def, message);
    return message;
}

std::string manufacturerName(int manufacturer, std::optional<int>) {
    switch (manufacturer) {
    case 1:
        return "Garmin";
    case 23:
        return "Suunto";
    case 32:
        return "Wahoo";
    case 123:
        return "Polar";
    case 260:
        return "Zwift";
    case 265:
        return "Strava";
    case 267:
        return "Bryton";
    case 289:
        return "Hammerhead";
    case 294:
        return "COROS";
    default:
        return "Device " + std::to_string(manufacturer);
    }
}

std::optional<std::string> sportName(int sport) {
    switch (sport) {
    case 1:
        return "Running";
    case 2:
        return "Cycling";
    case 5:
        return "Swimming";
    case 11:
        return "Walking";
    case 13:
        return "Alpine skiing";
    case 17:
        return "Hiking";
    case 21:
        return "E-biking";
    case 22:
        return "Motorcycling";
    // An unnamed sport gives nothing, which lets the activity collector try a later session
    // message.
    default:
        return std::nullopt;
    }
}

}  // namespace quarrow::FIT
