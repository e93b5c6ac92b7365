#pragma once

#include "QuarrowKit/Activity/Activity.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Reads FIT activity files (the binary format of GPS bike computers, watches and training apps). The
/// reader is tolerant: it walks what it can, ignores what it does not use, never checks CRCs, and
/// fails only when the very first file header is not a FIT header. Pure functions over bytes, safe
/// from any thread.
namespace quarrow::FIT {

/// Seconds from the Unix epoch to the FIT epoch, 1989-12-31 00:00:00 UTC.
inline constexpr double kEpochOffset = 631065600;

/// One field of a definition message.
struct FieldDef {
    std::uint8_t number = 0;
    int size = 0;               // bytes
    std::uint8_t baseType = 0;  // as stored; only the low five bits are used
};

/// A definition message, as remembered for one local message type.
struct MessageDef {
    std::uint16_t global = 0;
    bool bigEndian = false;
    std::vector<FieldDef> fields;  // in stored order
    int developerBytes = 0;        // developer data after the fields of each data message, skipped
    int bodySize = 0;              // the fields' sizes plus `developerBytes`

    void add(FieldDef field) {
        fields.push_back(field);
        bodySize += field.size;
    }
};

/// One decoded data message. Its tables are flat and reused by the walker from one message to the next,
/// so a data message costs no allocation; texts and byte fields point into the file's bytes. A
/// message is valid while those bytes live, and `forEachMessage` hands each one over only for the
/// duration of the call.
class Message {
public:
    std::uint16_t global = 0;
    /// Seconds since the FIT epoch: field 253, or the time a compressed-timestamp header implies.
    std::optional<std::uint32_t> timestamp;

    /// The unscaled value of a numeric field that holds a valid value.
    std::optional<double> value(std::uint8_t number) const {
        if (!(present_[number >> 6] >> (number & 63) & 1)) return std::nullopt;
        return values_[number];
    }
    /// A text field that decodes as UTF-8, trimmed of spaces and tabs.
    std::optional<std::string_view> string(std::uint8_t number) const { return find(strings_, number); }
    /// The whole bytes of a field of base type byte, whose parts the profile gives meanings to.
    std::optional<std::string_view> bytes(std::uint8_t number) const { return find(bytes_, number); }

    void reset(std::uint16_t globalNumber);
    void setValue(std::uint8_t number, double value) {
        values_[number] = value;
        present_[number >> 6] |= std::uint64_t{1} << (number & 63);
    }
    void setString(std::uint8_t number, std::string_view text) { put(strings_, number, text); }
    void setBytes(std::uint8_t number, std::string_view raw) { put(bytes_, number, raw); }

private:
    using Texts = std::vector<std::pair<std::uint8_t, std::string_view>>;
    static std::optional<std::string_view> find(const Texts& list, std::uint8_t number);
    static void put(Texts& list, std::uint8_t number, std::string_view text);

    std::array<double, 256> values_{};
    std::array<std::uint64_t, 4> present_{};
    Texts strings_;
    Texts bytes_;
};

/// Calls `body` with every data message that can be decoded, in file order, across all chained files.
/// Throws `QuarrowError::invalidFile` ("not a FIT file") when the first header is not a FIT header, and when
/// the bytes are fewer than a header ("it is too short to be a FIT file"); a
/// later file whose header fails ends the walk, and a file whose records break off is left at that point.
void forEachMessage(std::string_view bytes, const std::function<void(const Message&)>& body);

/// Decodes one data message body that starts at `offset`. The caller has checked that the whole body
/// lies inside `bytes`.
Message readData(std::string_view bytes, std::size_t offset, const MessageDef& def);

/// The activity of a FIT file, named `name` (FIT files carry no name); nothing when no record message
/// has a timestamp. Throws as `forEachMessage` does. `tally`, when given, receives the records met.
std::optional<Activity> decode(std::string_view bytes, std::string name, PointTally* tally = nullptr);

/// The maker's name for a FIT manufacturer number ("Garmin"), else "Device " and the number. The
/// product number does not change it.
std::string manufacturerName(int manufacturer, std::optional<int> product = std::nullopt);

/// The sport's name for a FIT sport number ("Cycling"), or nothing for one without a name here.
std::optional<std::string> sportName(int sport);

}  // namespace quarrow::FIT
