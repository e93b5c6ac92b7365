#pragma once

#include "QuarrowKit/Telemetry/SensorStream.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrow {

struct GPMFNode;

/// Every sensor stream of a camera recording's metadata track, kept generically so that nothing the camera
/// records is lost: the inspector's readouts and CSV export, the data lanes and the horizon read it. A
/// plain value, immutable once read and safe to share between threads; it has no stored form and is read
/// again from the camera files when needed.
struct SensorData {
    /// One GPMF payload with its start and duration in seconds on the ride's clock.
    struct Payload {
        std::span<const std::uint8_t> bytes;
        double start = 0;
        double duration = 0;
    };

    class Builder;

    std::optional<std::string> device;  // the camera's name, from the first non-empty "DVNM"
    std::vector<SensorStream> streams;  // every stream with rows, in the order they were first met
    double duration = 0;                // seconds of recording the table covers

    bool isEmpty() const { return streams.empty(); }
    /// The first stream with the key ("GRAV"), or null.
    const SensorStream* operator[](std::string_view key) const;

    /// One camera file; `duration` is the largest sample end of its metadata track, 0 without one. Throws
    /// what reading the file throws (`base::FileError`, `QuarrowError::invalidFile` "no moov box"); a file
    /// without a metadata track gives an empty table.
    static SensorData read(const std::filesystem::path& url);
    /// Payloads in order; `duration` is the last one's end, 0 for none. Never fails.
    static SensorData decode(std::span<const Payload> payloads);
};

/// Gathers the streams of one or more chapter files, payload after payload, for one read, then hands them
/// over with `finish`. A ride is read chapter by chapter with `read(url, offset)` at each chapter's start.
/// Not thread-safe; a builder lives for one read.
class SensorData::Builder {
public:
    /// When a sample of a record starts, from its index and the record's sample count.
    using RowTime = std::function<double(std::size_t, std::size_t)>;

    std::optional<std::string> device;
    std::vector<std::string> order;  // keys in the order their streams were created
    std::map<std::string, SensorStream, std::less<>> streams;

    /// Adds one file's metadata track with its times shifted by `offset` seconds; returns the file's
    /// largest sample end (0 without a metadata track). Throws what reading the file throws.
    double read(const std::filesystem::path& url, double offset);
    /// Adds one payload. Malformed bytes add what could be parsed and never fail.
    void decode(std::span<const std::uint8_t> payload, double start, double duration);
    /// Adds one "STRM" record of a payload.
    void decodeStream(const GPMFNode& stream, double start, double duration);
    /// The streams in the order they were created, leaving out those without rows.
    std::vector<SensorStream> finish();

    /// One unit text per column, from a "SIUN" or "UNIT" record (UTF-8, else Latin-1).
    static std::vector<std::string> units(const GPMFNode* record, std::size_t width);
    /// The parts of a column list split at top-level commas, trimmed, without "..." parts.
    static std::vector<std::string> splitTopLevel(std::string_view text);
    /// The display name and column names of a stream from its "STNM" text.
    static std::pair<std::string, std::vector<std::string>> parseName(std::string_view stnm, std::string_view key,
                                                                      std::size_t width,
                                                                      std::optional<std::string_view> orin);

    /// One type character per column of a record; empty when the record cannot be read.
    static std::string elementTypes(const GPMFNode& record, std::optional<std::string_view> typeDescriptor);
    /// Adds a record's samples to `stream`; with a `rowTime` each sample closes a row at its time, without
    /// one the caller closes the row. Samples are cut at the end of the payload, never read past it.
    static void appendRows(const GPMFNode& record, std::string_view types, std::span<const double> scale,
                           SensorStream& stream, const RowTime& rowTime);
};

}  // namespace quarrow
