#include "QuarrowKit/Telemetry/GoProTelemetry.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/InputFile.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Telemetry/MP4Reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarrow::GoProTelemetry {
namespace {

// A fix number that is not a whole number within an integer's range is read as no fix at all rather
// than clamped into a value that might pass for a usable one.
std::optional<int> fixValue(double value) {
    const double whole = std::trunc(value);
    if (!std::isfinite(whole) || whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(whole);
}

std::optional<double> firstNumber(const GPMFNode& node) {
    const auto numbers = node.numbers();
    if (numbers.empty()) return std::nullopt;
    return numbers.front();
}

bool isDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// What the stream's earlier records said; each applies to the data records after it.
struct StreamState {
    std::vector<double> scale{1};
    std::optional<std::string> typeDescriptor;
    std::optional<int> fix;
    std::optional<double> precision;
    std::optional<base::Date> gpsDate;
};

void appendGPS5(const GPMFRows& rows, const StreamState& state, double start, double duration, Telemetry& into) {
    const size_t count = rows.count();
    if (count == 0) return;
    if (!into.utcAtZero && state.gpsDate && (!state.fix || *state.fix > 1)) into.utcAtZero = *state.gpsDate - start;
    if (rows.width < 5) return;
    for (size_t j = 0; j < count; ++j) {
        const auto row = rows[j];
        const double time = start + duration * static_cast<double>(j) / static_cast<double>(count);
        into.gps.push_back({time, row[0], row[1], row[2], row[3], state.fix, state.precision});
    }
}

// Camera payloads are alike, so the first one with rows foretells the length of the lists: its rows per
// second of its duration, over the track's time still to read. Reserving that once spares the copies and
// fresh pages of growing hour-long lists step by step. The time left is the sample table's, but at most
// the remaining payloads of the first one's length, so that no damaged size or duration reserves more
// than like payloads would fill.
void reserveForLikePayloads(Telemetry& telemetry, const std::vector<MP4Sample>& samples, size_t first) {
    const MP4Sample& sample = samples[first];
    if (!(sample.duration > 0)) return;
    const MP4Sample& last = samples.back();
    const double payloadsLeft = static_cast<double>(samples.size() - first - 1);
    const double secondsLeft =
        std::min(last.time + last.duration - (sample.time + sample.duration), payloadsLeft * sample.duration);
    if (!(secondsLeft > 0)) return;
    const auto reserve = [&](auto& list) {
        const double rowsPerSecond = static_cast<double>(list.size()) / sample.duration;
        list.reserve(list.size() + base::clampedCast<size_t>(rowsPerSecond * secondsLeft));
    };
    reserve(telemetry.gps);
    reserve(telemetry.accel);
    reserve(telemetry.gyro);
}

}  // namespace

std::optional<base::Date> parseGPSU(std::string_view text) {
    text = base::trimmed(text, base::Blanks::spacesAndTabs);
    if (text.size() < 12) return std::nullopt;
    const bool withFraction = text.find('.') != std::string_view::npos;
    text = text.substr(0, 16);

    const std::string_view digits = text.substr(0, 12);
    std::string_view fraction;
    if (withFraction) {
        if (text.size() < 14 || text[12] != '.') return std::nullopt;
        fraction = text.substr(13);
    } else if (text.size() != 12) {
        return std::nullopt;
    }
    if (!isDigits(digits) || !isDigits(fraction)) return std::nullopt;
    // Two-digit years from 50 are read as 19xx, the rest as 20xx. The calendar checks are those of the
    // ISO 8601 reader, given the same fields.
    const int year = (digits[0] - '0') * 10 + (digits[1] - '0');
    const std::string iso = fmt::format(
        "{}-{}-{}T{}:{}:{}{}{}Z", year >= 50 ? 1900 + year : 2000 + year, digits.substr(2, 2), digits.substr(4, 2),
        digits.substr(6, 2), digits.substr(8, 2), digits.substr(10, 2), fraction.empty() ? "" : ".", fraction);
    return base::parseISO8601(iso, base::Fraction::allowed);
}

GPMFRows scaled(GPMFRows rows, const std::vector<double>& scale) {
    if (rows.width == 0 || scale.empty()) return rows;
    if (scale.size() == 1) {
        if (scale[0] != 0) {
            for (double& value : rows.values) value /= scale[0];
        }
        return rows;
    }
    const size_t columns = std::min(scale.size(), rows.width);
    for (size_t row = 0; row < rows.count(); ++row) {
        double* values = rows.values.data() + row * rows.width;
        for (size_t k = 0; k < columns; ++k) {
            if (scale[k] != 0) values[k] /= scale[k];
        }
    }
    return rows;
}

void appendGPS9(const GPMFRows& rows, double start, double duration, Telemetry& into) {
    const size_t count = rows.count();
    if (rows.width < 9) return;
    for (size_t j = 0; j < count; ++j) {
        const auto row = rows[j];
        const auto fix = fixValue(row[8]);
        const double time = start + duration * static_cast<double>(j) / static_cast<double>(count);
        if (!into.utcAtZero && fix && *fix > 1 && row[5] > 0) {
            // A day or second that is no finite number (a float row of a damaged payload) would reach every
            // date and offset taken from the ride's clock, and from there the files they are stored in.
            const base::Date anchor = gps9Epoch + (row[5] * 86400 + row[6] - time);
            if (std::isfinite(anchor.secondsSince1970)) into.utcAtZero = anchor;
        }
        into.gps.push_back({time, row[0], row[1], row[2], row[3], fix, row[7]});
    }
}

std::vector<MotionSample> motion(const GPMFRows& rows, double start, double duration) {
    std::vector<MotionSample> samples;
    const size_t count = rows.count();
    if (rows.width < 3) return samples;
    samples.reserve(count);
    for (size_t j = 0; j < count; ++j) {
        const auto row = rows[j];
        samples.push_back(
            {start + duration * static_cast<double>(j) / static_cast<double>(count), row[0], row[1], row[2]});
    }
    return samples;
}

void decodeStream(const GPMFNode& stream, double start, double duration, Telemetry& into) {
    StreamState state;
    for (const GPMFNode& record : stream.children) {
        const std::string_view key = record.key;
        if (key == "SCAL") {
            auto numbers = record.numbers();
            if (!numbers.empty()) state.scale = std::move(numbers);
        } else if (key == "TYPE") {
            state.typeDescriptor = record.string();
        } else if (key == "GPSF") {
            const auto number = firstNumber(record);
            state.fix = number ? fixValue(*number) : std::nullopt;
        } else if (key == "GPSP") {
            const auto number = firstNumber(record);
            state.precision = number ? std::optional(*number / 100) : std::nullopt;
        } else if (key == "GPSU") {
            state.gpsDate = parseGPSU(record.string());
        } else if (key == "ORIN") {
            if (!into.accelAxisOrder) into.accelAxisOrder = record.string();
        } else if (key == "GPS5") {
            appendGPS5(scaled(record.numericRows(), state.scale), state, start, duration, into);
        } else if (key == "GPS9") {
            const std::string_view descriptor =
                state.typeDescriptor ? std::string_view(*state.typeDescriptor) : std::string_view("lllllllSS");
            appendGPS9(scaled(record.numericRows(descriptor), state.scale), start, duration, into);
        } else if (key == "ACCL" || key == "GYRO") {
            const auto samples = motion(scaled(record.numericRows(), state.scale), start, duration);
            auto& list = key == "ACCL" ? into.accel : into.gyro;
            list.insert(list.end(), samples.begin(), samples.end());
        }
    }
}

void decode(std::span<const std::uint8_t> payload, double start, double duration, Telemetry& into) {
    for (const GPMFNode& device : GPMF::parse(payload)) {
        if (device.key != "DEVC") continue;
        if (!into.deviceName) {
            if (const GPMFNode* name = device.first("DVNM")) {
                if (auto text = name->string(); !text.empty()) into.deviceName = std::move(text);
            }
        }
        for (const GPMFNode& stream : device.children) {
            if (stream.key == "STRM") decodeStream(stream, start, duration, into);
        }
    }
}

std::optional<Telemetry> extract(const std::filesystem::path& file, double timeOffset) {
    const auto movie = MP4Reader::movie(file, "gpmd");
    const auto& tracks = movie.tracks;
    if (tracks.empty()) return std::nullopt;
    const base::InputFile input(file);
    Telemetry telemetry;
    telemetry.source = Telemetry::Source::gopro;
    telemetry.recordingIDs = movie.ids;
    const auto& samples = tracks.front().samples;
    bool reserved = false;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].size == 0) continue;
        const auto payload = MP4Reader::read(samples[i], input);
        decode(payload, timeOffset + samples[i].time, samples[i].duration, telemetry);
        if (!reserved && !payload.empty() &&
            (telemetry.hasGPS() || !telemetry.accel.empty() || !telemetry.gyro.empty())) {
            reserveForLikePayloads(telemetry, samples, i);
            reserved = true;
        }
    }
    return telemetry;
}

}  // namespace quarrow::GoProTelemetry
