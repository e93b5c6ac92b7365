// The activity decoder of the FIT reader: picks the few messages and fields an activity needs.
#include "QuarrowKit/Activity/FIT.h"

#include "Platform/Foundation/CheckedCast.h"

#include <climits>
#include <cmath>

namespace quarrow::FIT {
namespace {

namespace Global {
constexpr std::uint16_t fileId = 0;
constexpr std::uint16_t session = 18;
constexpr std::uint16_t lap = 19;
constexpr std::uint16_t record = 20;
constexpr std::uint16_t deviceInfo = 23;
}  // namespace Global

constexpr double kDegreesPerSemicircle = 180.0 / 2147483648.0;

// A field that the profile defines as a whole number. A file can declare it with a floating-point
// base type; a value that is not finite or does not fit an int is ignored rather than converted.
std::optional<int> wholeNumber(const Message& message, std::uint8_t number) {
    const auto value = message.value(number);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    const double whole = std::trunc(*value);
    if (whole < INT_MIN || whole > INT_MAX) return std::nullopt;
    return base::clampedCast<int>(whole);
}

class Collector {
public:
    std::vector<Activity::Sample> samples;
    std::size_t untimed = 0;  // records without a timestamp
    std::vector<base::Date> laps;
    std::optional<int> manufacturer;
    std::optional<int> product;
    std::optional<std::string> deviceName;
    std::optional<std::string> sport;
    std::optional<std::int64_t> serial;
    std::optional<base::Date> created;

    void take(const Message& message) {
        switch (message.global) {
        case Global::fileId:
            if (!manufacturer) manufacturer = wholeNumber(message, 1);
            if (!product) product = wholeNumber(message, 2);
            // The first file's id is the file's: a chained file's names the one appended.
            if (!serial && !created) {
                if (const auto number = message.value(3); number && *number > 0 && *number <= UINT32_MAX)
                    serial = static_cast<std::int64_t>(*number);
                if (const auto time = message.value(4); time && std::isfinite(*time))
                    created = base::Date{std::trunc(*time) + kEpochOffset};
            }
            break;
        case Global::session:
            if (!sport) {
                if (const auto number = wholeNumber(message, 5)) sport = sportName(*number);
            }
            break;
        case Global::lap:
            if (const auto start = message.value(2); start && std::isfinite(*start)) {
                laps.push_back(base::Date{std::trunc(*start) + kEpochOffset});
            }
            break;
        case Global::record:
            takeRecord(message);
            break;
        case Global::deviceInfo:
            // Device index 0 is the creator; the others are sensors.
            if (const auto index = message.value(0); index && *index != 0) break;
            if (const auto productName = message.string(27); productName && !productName->empty() && !deviceName) {
                deviceName = std::string(*productName);
            }
            if (!manufacturer) manufacturer = wholeNumber(message, 2);
            break;
        default:
            break;
        }
    }

private:
    // The running total of the 12-bit distance of compressed_speed_distance, in sixteenths of a metre.
    std::uint64_t compressedDistanceTotal_ = 0;
    std::uint32_t compressedDistanceLast_ = 0;

    void takeRecord(const Message& message) {
        const auto compressed = compressedSpeedDistance(message);
        if (!message.timestamp) {
            ++untimed;
            return;
        }
        Activity::Sample sample(base::Date{static_cast<double>(*message.timestamp) + kEpochOffset});
        const auto latitude = message.value(0);
        const auto longitude = message.value(1);
        if (latitude && longitude) {
            sample.lat = *latitude * kDegreesPerSemicircle;
            sample.lon = *longitude * kDegreesPerSemicircle;
        }
        const auto first = [&](std::uint8_t preferred, std::uint8_t fallback) {
            const auto v = message.value(preferred);
            return v ? v : message.value(fallback);
        };
        if (const auto v = first(78, 2)) sample.set(ActivityMetric::altitude, *v / 5 - 500);
        if (const auto v = first(73, 6)) {
            sample.set(ActivityMetric::speed, *v / 1000);
        } else if (compressed) {
            sample.set(ActivityMetric::speed, compressed->first);
        }
        if (const auto v = message.value(5)) {
            sample.set(ActivityMetric::distance, *v / 100);
        } else if (compressed) {
            sample.set(ActivityMetric::distance, compressed->second);
        }
        if (const auto v = message.value(3)) sample.set(ActivityMetric::heartRate, *v);
        if (const auto v = message.value(4))
            sample.set(ActivityMetric::cadence, *v + message.value(53).value_or(0) / 128);
        if (const auto v = message.value(7)) sample.set(ActivityMetric::power, *v);
        if (const auto v = message.value(9)) sample.set(ActivityMetric::grade, *v / 100);
        if (const auto v = message.value(13)) sample.set(ActivityMetric::temperature, *v);
        samples.push_back(sample);
    }

    // Speed (m/s) and distance (m) from compressed_speed_distance (field 8), the three bytes that
    // foot pods and speed sensors write in place of the speed and distance fields: 12 bits of speed in
    // hundredths of a metre per second, then 12 bits of distance in sixteenths of a metre that roll over
    // and add up from record to record, in file order.
    std::optional<std::pair<double, double>> compressedSpeedDistance(const Message& message) {
        const auto raw = message.bytes(8);
        if (!raw || raw->size() < 3) return std::nullopt;
        const auto* b = reinterpret_cast<const std::uint8_t*>(raw->data());
        if (b[0] == 0xFF && b[1] == 0xFF && b[2] == 0xFF) return std::nullopt;
        const std::uint32_t packed = b[0] | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16);
        const std::uint32_t speed = packed & 0xFFF;
        const std::uint32_t distance = packed >> 12;
        compressedDistanceTotal_ += (distance - compressedDistanceLast_) & 0xFFF;
        compressedDistanceLast_ = distance;
        return std::pair(speed / 100.0, static_cast<double>(compressedDistanceTotal_) / 16.0);
    }
};

}  // namespace

std::optional<Activity> decode(std::string_view bytes, std::string name, PointTally* tally) {
    Collector collector;
    forEachMessage(bytes, [&](const Message& message) { collector.take(message); });
    if (tally) *tally = PointTally::of(collector.samples, collector.untimed);
    std::optional<std::string> device = collector.deviceName;
    if (!device && collector.manufacturer) device = manufacturerName(*collector.manufacturer, collector.product);
    auto activity = Activity::build(std::move(name), std::move(collector.samples), collector.laps, std::move(device),
                                    std::move(collector.sport));
    if (activity) {
        activity->fileSerial = collector.serial;
        activity->fileCreated = collector.created;
    }
    return activity;
}

}  // namespace quarrow::FIT
