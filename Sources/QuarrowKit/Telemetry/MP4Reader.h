#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::base {
class InputFile;
}

namespace quarrow {

/// One sample of a track: where its bytes lie in the file and when it is decoded.
struct MP4Sample {
    std::uint64_t offset = 0;  // absolute byte position in the file
    std::uint32_t size = 0;    // bytes
    double time = 0;           // seconds from the track's start, the sum of the earlier samples' durations
    double duration = 0;       // seconds

    bool operator==(const MP4Sample&) const = default;
};

/// One track of an MPEG-4 or QuickTime file with its sample tables expanded.
struct MP4Track {
    std::uint32_t trackID = 0;
    std::string handler;             // the handler type, "vide", "soun", "meta"
    std::string format;              // the first sample entry's code ("gpmd" for camera metadata); empty without one
    std::uint32_t timescale = 1;     // ticks per second, never 0
    std::vector<MP4Sample> samples;  // in decoding order
};

/// Finds the tracks of an MPEG-4 or QuickTime file by walking its boxes, without a media framework. Outside
/// `moov` only the 16-byte headers of the top-level boxes are read, so files of many gigabytes cost a
/// handful of small reads; media data is read only on request, one sample at a time. All functions are
/// synchronous and share no state.
namespace MP4Reader {

/// Half-open byte positions within the buffer that was walked.
struct ByteRange {
    size_t begin = 0;
    size_t end = 0;

    size_t size() const { return end - begin; }
    bool operator==(const ByteRange&) const = default;
};

/// One box found by a walk: its four type bytes (invalid UTF-8 replaced) and its contents after the header.
struct Box {
    std::string type;
    ByteRange body;

    bool operator==(const Box&) const = default;
};

/// The camera's own ids of the recording a file is a chapter of, from its `moov`/`udta` box ("MUID", 32 bytes, and
/// "GUMI", 16 bytes), as lowercase hex: no copy, re-save or viewer changes them. Each is absent where the box is
/// missing, shorter than its id or all zeros.
struct RecordingIDs {
    std::optional<std::string> muid;
    std::optional<std::string> gumi;

    bool operator==(const RecordingIDs&) const = default;
};

/// A file's tracks, as `tracks` gives them, and its recording ids, from one read of its `moov`.
struct Movie {
    std::vector<MP4Track> tracks;
    RecordingIDs ids;
};

/// The tracks of a file in the order of their `trak` boxes; with a `format`, only the tracks whose first
/// sample entry has that code ("gpmd"), so that the tables of the others are never expanded. Tracks that
/// lack a header, handler or sample-table box, or whose time scale is 0, are left out. Throws
/// `base::FileError` when the file cannot be opened or read, `QuarrowError::invalidFile` with "no moov
/// box" when no whole `moov` header is found, and with "moov box of N MB is too large" for one of more
/// than 128 MB (a recording's index takes a few).
std::vector<MP4Track> tracks(const std::filesystem::path& file, std::string_view format = {});
/// The same, with the recording ids of the file; throws as `tracks` does.
Movie movie(const std::filesystem::path& file, std::string_view format = {});

/// The bytes of one sample, fewer when the file ends early and none when it starts past the end. Throws
/// `base::FileError` when the read fails.
std::vector<std::uint8_t> read(const MP4Sample& sample, const base::InputFile& file);

/// The boxes of `range` in order. A malformed box (a header cut short, a size below its header or past the
/// range's end) ends the walk and keeps the boxes before it.
std::vector<Box> boxes(std::span<const std::uint8_t> data, ByteRange range);

/// The body of the first box along a path of types ("minf", "stbl"), or nothing.
std::optional<ByteRange> child(std::span<const std::uint8_t> data, ByteRange range,
                               std::initializer_list<std::string_view> path);

/// All usable tracks of a `moov` body. Every entry table is cut at the end of its box; the one count that
/// no box bounds, that of a uniform sample size, is cut to the samples that fit in `fileSize` bytes and
/// that the chunk tables place and the time-to-sample table (when it has entries) times.
std::vector<MP4Track> parseMoov(std::span<const std::uint8_t> moov, std::uint64_t fileSize,
                                std::string_view format = {});

/// The recording ids of a `moov` body.
RecordingIDs recordingIDs(std::span<const std::uint8_t> moov);

/// One track from a `trak` body, or nothing when it is unusable or its format differs from `format`.
/// Fixed fields are read only where their box holds them, and entry tables are cut at the end of their box.
std::optional<MP4Track> parseTrak(std::span<const std::uint8_t> moov, ByteRange trak, std::uint64_t fileSize,
                                  std::string_view format = {});

}  // namespace MP4Reader
}  // namespace quarrow
