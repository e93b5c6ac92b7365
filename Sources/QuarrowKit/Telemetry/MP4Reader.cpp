/*
 * Turns the nested boxes of an MPEG-4 or QuickTime file into flat lists of sample positions, sizes
 * and times. `movie` steps over the top-level headers until it meets `moov`, loads that body whole
 * and hands it to `parseMoov` and `recordingIDs`, which work on the buffer with positions relative
 * to its start. `parseTrak` then joins a track's tables: chunk offsets and samples per chunk say
 * where samples lie, sizes step from one to the next within a chunk, and time runs give each its
 * start and duration. Sample offsets stay absolute positions in the file, for `read` to use later.
 */
#include "QuarrowKit/Telemetry/MP4Reader.h"

#include "Platform/Foundation/InputFile.h"
#include "Platform/Foundation/Utf8.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Telemetry/BigEndian.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace quarrow::MP4Reader {
namespace {

using Bytes = std::span<const std::uint8_t>;
using detail::be32;
using detail::be64;

// Reads four bytes without a check, so callers first make sure that the box holds them.
std::string fourCC(const std::uint8_t* p) {
    return base::repairedUtf8(std::string_view(reinterpret_cast<const char*>(p), 4));
}

// One box header at `pos`, with at most `available` bytes from there: the whole box length and the
// header length, or nothing when the header is malformed. A size field of 0 runs to `available`.
struct Header {
    // Counts the header too and is never below `headerLength`, since both callers have at least 8
    // bytes left; `movie` and `boxes` rely on this when they work out the body.
    std::uint64_t size;
    std::uint64_t headerLength;
};

// `available` is what is left of the file or range, `readable` how many bytes `p` really points
// to. They differ in `movie`, which has loaded 16 bytes at most of a box that may be gigabytes
// long.
std::optional<Header> header(const std::uint8_t* p, std::uint64_t available, std::uint64_t readable) {
    const std::uint32_t size = be32(p);
    if (size == 0) return Header{available, 8};
    // A size field of 1 means that the real size follows the type as 64 bits, which makes the
    // header 16 bytes long: a stored 24 leaves a body of 8.
    if (size == 1) {
        if (readable < 16) return std::nullopt;
        const std::uint64_t large = be64(p + 8);
        if (large < 16) return std::nullopt;
        return Header{large, 16};
    }
    if (size < 8) return std::nullopt;
    return Header{size, 8};
}

// A sample table's fixed fields and entries, cut at the end of its box.
class Table {
public:
    // A missing box becomes an empty range, for which `holds` fails, so callers need no separate
    // test for it.
    Table(Bytes data, std::optional<ByteRange> body) : data_(data), body_(body.value_or(ByteRange{})) {}

    // The offset is compared before it is subtracted, as the unsigned difference would otherwise
    // wrap to a huge length. The readers below check nothing themselves: call this or `entries`
    // first.
    bool holds(size_t offset, size_t length) const { return body_.size() >= offset && body_.size() - offset >= length; }
    std::uint8_t u8(size_t offset) const { return data_[body_.begin + offset]; }
    std::uint16_t u16(size_t offset) const { return detail::be16(data_.data() + body_.begin + offset); }
    std::uint32_t u32(size_t offset) const { return be32(data_.data() + body_.begin + offset); }
    std::uint64_t u64(size_t offset) const { return be64(data_.data() + body_.begin + offset); }

    // How many entries of `entrySize` bytes from `first` the box holds, at most `declared`.
    size_t entries(size_t first, size_t entrySize, std::uint64_t declared) const {
        if (body_.size() < first) return 0;
        return static_cast<size_t>(std::min<std::uint64_t>(declared, (body_.size() - first) / entrySize));
    }

private:
    Bytes data_;
    ByteRange body_;
};

// `described` is how many samples the other tables place and time: a uniform size is one number for
// every sample, so nothing in its own box bounds its count, and a damaged count must not ask for billions.
std::vector<std::uint32_t> sampleSizes(Bytes data, ByteRange stbl, std::uint64_t fileSize, std::uint64_t described) {
    std::vector<std::uint32_t> sizes;
    if (const auto stsz = child(data, stbl, {"stsz"})) {
        const Table table(data, stsz);
        if (!table.holds(0, 12)) return sizes;
        const std::uint32_t uniform = table.u32(4);
        const std::uint32_t count = table.u32(8);
        // With a uniform size of 1000, a declared count of 4 billion, a file of 5,000,000 bytes
        // and 300 described samples, the limits are 4 billion, 5000 and 300, so 300 entries are
        // made.
        if (uniform != 0) {
            // The samples must also fit in the file.
            sizes.assign(static_cast<size_t>(std::min({std::uint64_t{count}, fileSize / uniform, described})), uniform);
            return sizes;
        }
        sizes.resize(table.entries(12, 4, count));
        for (size_t i = 0; i < sizes.size(); ++i) sizes[i] = table.u32(12 + 4 * i);
        return sizes;
    }
    if (const auto stz2 = child(data, stbl, {"stz2"})) {
        const Table table(data, stz2);
        if (!table.holds(0, 12)) return sizes;
        const std::uint8_t fieldSize = table.u8(7);
        const std::uint32_t count = table.u32(8);
        if (fieldSize == 8) {
            sizes.resize(table.entries(12, 1, count));
            for (size_t i = 0; i < sizes.size(); ++i) sizes[i] = table.u8(12 + i);
        } else if (fieldSize == 16) {
            sizes.resize(table.entries(12, 2, count));
            for (size_t i = 0; i < sizes.size(); ++i) sizes[i] = table.u16(12 + 2 * i);
        } else {
            // Any other field size is read as 4 bits, two entries per byte.
            const std::uint64_t bytes = table.entries(12, 1, UINT64_MAX);
            sizes.resize(static_cast<size_t>(std::min<std::uint64_t>(count, bytes * 2)));
            for (size_t i = 0; i < sizes.size(); ++i) {
                const std::uint8_t byte = table.u8(12 + i / 2);
                // The high half comes first: a byte 0x5A gives the sizes 5 and 10.
                sizes[i] = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
            }
        }
    }
    return sizes;
}

// The 32-bit table wins when both are there; the 64-bit one is looked for only in its absence.
std::vector<std::uint64_t> chunkOffsets(Bytes data, ByteRange stbl) {
    std::vector<std::uint64_t> offsets;
    if (const auto stco = child(data, stbl, {"stco"})) {
        const Table table(data, stco);
        if (!table.holds(0, 8)) return offsets;
        offsets.resize(table.entries(8, 4, table.u32(4)));
        for (size_t i = 0; i < offsets.size(); ++i) offsets[i] = table.u32(8 + 4 * i);
    } else if (const auto co64 = child(data, stbl, {"co64"})) {
        const Table table(data, co64);
        if (!table.holds(0, 8)) return offsets;
        offsets.resize(table.entries(8, 8, table.u32(4)));
        for (size_t i = 0; i < offsets.size(); ++i) offsets[i] = table.u64(8 + 8 * i);
    }
    return offsets;
}

struct ChunkRun {
    std::uint32_t firstChunk;
    std::uint32_t samplesPerChunk;
};

std::vector<ChunkRun> sampleToChunk(Bytes data, ByteRange stbl) {
    std::vector<ChunkRun> runs;
    const Table table(data, child(data, stbl, {"stsc"}));
    if (!table.holds(0, 8)) return runs;
    runs.resize(table.entries(8, 12, table.u32(4)));
    // Entries are 12 bytes apart, but only the first two of their three fields are kept; the third
    // is the sample description index.
    for (size_t i = 0; i < runs.size(); ++i) runs[i] = {table.u32(8 + 12 * i), table.u32(12 + 12 * i)};
    return runs;
}

struct TimeRun {
    std::uint32_t count;
    std::uint32_t delta;
};

std::vector<TimeRun> timeToSample(Bytes data, ByteRange stbl) {
    std::vector<TimeRun> runs;
    const Table table(data, child(data, stbl, {"stts"}));
    if (!table.holds(0, 8)) return runs;
    runs.resize(table.entries(8, 8, table.u32(4)));
    for (size_t i = 0; i < runs.size(); ++i) runs[i] = {table.u32(8 + 8 * i), table.u32(12 + 8 * i)};
    return runs;
}

// How many samples each of `chunkCount` chunks holds: its run's number (the first run also covers the
// chunks before it starts); none without runs.
std::vector<std::uint32_t> samplesPerChunk(size_t chunkCount, const std::vector<ChunkRun>& runs) {
    std::vector<std::uint32_t> counts;
    if (runs.empty()) return counts;
    counts.resize(chunkCount);
    // Only moves forward, so chunks and runs are each passed once. Chunk numbers in the table
    // count from 1, hence the `c + 1` below.
    size_t run = 0;
    for (size_t c = 0; c < chunkCount; ++c) {
        const std::uint64_t chunkNumber = c + 1;
        while (run + 1 < runs.size() && runs[run + 1].firstChunk <= chunkNumber) ++run;
        counts[c] = runs[run].samplesPerChunk;
    }
    return counts;
}

// Sample offsets chunk by chunk: a chunk holds its number of samples, back to back from the chunk's
// offset, but never more samples than there are sizes.
std::vector<std::uint64_t> sampleOffsets(const std::vector<std::uint64_t>& chunks,
                                         const std::vector<std::uint32_t>& perChunk,
                                         const std::vector<std::uint32_t>& sizes) {
    std::vector<std::uint64_t> offsets;
    offsets.reserve(sizes.size());
    // `perChunk` is either empty or as long as `chunks`, so it bounds the index into both.
    for (size_t c = 0; c < perChunk.size() && offsets.size() < sizes.size(); ++c) {
        std::uint64_t offset = chunks[c];
        for (std::uint32_t k = 0; k < perChunk[c] && offsets.size() < sizes.size(); ++k) {
            offsets.push_back(offset);
            // The offset has just been pushed, so the last index is this sample's own. Chunks at
            // 100 and 500 holding 2 and 1 samples of sizes 10, 20 and 30 give 100, 110 and 500.
            offset += sizes[offsets.size() - 1];
        }
    }
    return offsets;
}

// The number of samples the chunk tables place and, when it has entries, the time-to-sample table times.
std::uint64_t describedSamples(const std::vector<std::uint32_t>& perChunk, const std::vector<TimeRun>& times) {
    // Adds up to the largest 64-bit value and stays there, since a wrapped total would be a small,
    // wrong limit.
    const auto sum = [](std::uint64_t total, std::uint32_t count) {
        return total + std::min<std::uint64_t>(count, UINT64_MAX - total);
    };
    std::uint64_t placed = 0;
    for (const std::uint32_t count : perChunk) placed = sum(placed, count);
    if (times.empty()) return placed;
    std::uint64_t timed = 0;
    for (const TimeRun& run : times) timed = sum(timed, run.count);
    return std::min(placed, timed);
}

// The track id in "tkhd" and the time scale in "mdhd" both follow the version word and two dates.
// The dates take 4 bytes each in version 0 and 8 in version 1, so the field lies at 4 + 4 + 4 = 12
// or 4 + 8 + 8 = 20.
std::optional<std::uint32_t> versionedField(Bytes data, ByteRange box) {
    const Table table(data, box);
    if (!table.holds(0, 1)) return std::nullopt;
    const size_t offset = table.u8(0) == 1 ? 20 : 12;
    if (!table.holds(offset, 4)) return std::nullopt;
    return table.u32(offset);
}

// Camera chapters of many gigabytes index their samples in a few megabytes; a larger moov is damage.
constexpr std::uint64_t kMaxMoovBytes = std::uint64_t{128} << 20;

// Being `noreturn`, it lets `movie` use the header after the failed case and end without a return
// value.
[[noreturn]] void noMoov(const std::filesystem::path& file) { throw QuarrowError::invalidFile(file, "no moov box"); }

}  // namespace

std::vector<Box> boxes(Bytes data, ByteRange range) {
    std::vector<Box> found;
    const size_t end = std::min(range.end, data.size());
    size_t pos = range.begin;
    // The first test also ends the walk for a range that begins past the data, where the
    // subtraction would wrap.
    while (pos <= end && end - pos >= 8) {
        const std::uint64_t available = end - pos;
        const auto box = header(data.data() + pos, available, available);
        // A size past the range also covers 64-bit sizes too large for any signed position.
        if (!box || box->size > available) break;
        found.push_back({fourCC(data.data() + pos + 4),
                         {pos + static_cast<size_t>(box->headerLength), pos + static_cast<size_t>(box->size)}});
        // The size is at least 8 here, so the walk always moves on; a box with a size field of 0
        // takes the rest and is the last.
        pos += static_cast<size_t>(box->size);
    }
    return found;
}

// Only the first match at each level is followed: if the first "minf" has no "stbl", a second one
// is not tried. An empty path gives back `range` itself.
std::optional<ByteRange> child(Bytes data, ByteRange range, std::initializer_list<std::string_view> path) {
    for (const std::string_view type : path) {
        const auto all = boxes(data, range);
        const auto match = std::find_if(all.begin(), all.end(), [&](const Box& box) { return box.type == type; });
        if (match == all.end()) return std::nullopt;
        range = match->body;
    }
    return range;
}

std::optional<MP4Track> parseTrak(Bytes data, ByteRange trak, std::uint64_t fileSize, std::string_view format) {
    const auto tkhd = child(data, trak, {"tkhd"});
    const auto mdia = child(data, trak, {"mdia"});
    if (!tkhd || !mdia) return std::nullopt;
    const auto mdhd = child(data, *mdia, {"mdhd"});
    const auto hdlr = child(data, *mdia, {"hdlr"});
    const auto stbl = child(data, *mdia, {"minf", "stbl"});
    if (!mdhd || !hdlr || !stbl) return std::nullopt;

    MP4Track track;
    const auto trackID = versionedField(data, *tkhd);
    const auto timescale = versionedField(data, *mdhd);
    const Table handler(data, hdlr);
    if (!trackID || !timescale || *timescale == 0 || !handler.holds(8, 4)) return std::nullopt;
    track.trackID = *trackID;
    track.timescale = *timescale;
    track.handler = fourCC(data.data() + hdlr->begin + 8);
    // The first entry follows the version word and entry count, 8 bytes in all; its own size takes
    // 4 more, so its code is at 12.
    if (const auto stsd = child(data, *stbl, {"stsd"}); stsd && Table(data, stsd).holds(0, 16)) {
        track.format = fourCC(data.data() + stsd->begin + 12);
    }
    if (!format.empty() && track.format != format) return std::nullopt;

    const auto chunks = chunkOffsets(data, *stbl);
    const auto perChunk = samplesPerChunk(chunks.size(), sampleToChunk(data, *stbl));
    const auto times = timeToSample(data, *stbl);
    // Must come after the chunk and time tables, because what they describe limits a uniform
    // size's count.
    const auto sizes = sampleSizes(data, *stbl, fileSize, describedSamples(perChunk, times));
    const auto offsets = sampleOffsets(chunks, perChunk, sizes);

    // Ticks are summed as integers so that hours of samples carry no rounding drift.
    track.samples.resize(offsets.size());
    const double scale = track.timescale;
    std::uint64_t ticks = 0;
    std::uint32_t lastDelta = 0;
    size_t run = 0;
    std::uint32_t usedInRun = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        // A loop rather than a single step, so that runs with a count of 0 are skipped.
        while (run < times.size() && usedInRun >= times[run].count) {
            ++run;
            usedInRun = 0;
        }
        if (run < times.size()) {
            // Kept outside the loop so that samples beyond the last run go on with its delta. At
            // 1000 ticks per second, runs {2, 1001} and {1, 500} give the times 0, 1.001 and
            // 2.002, and a fourth sample starts at 2.502, again lasting 0.5. Without runs every
            // time and duration is 0.
            lastDelta = times[run].delta;
            ++usedInRun;
        }
        track.samples[i] = {offsets[i], sizes[i], static_cast<double>(ticks) / scale, lastDelta / scale};
        ticks += lastDelta;
    }
    return track;
}

std::vector<MP4Track> parseMoov(Bytes moov, std::uint64_t fileSize, std::string_view format) {
    std::vector<MP4Track> tracks;
    for (const Box& box : boxes(moov, {0, moov.size()})) {
        if (box.type != "trak") continue;
        if (auto track = parseTrak(moov, box.body, fileSize, format)) tracks.push_back(std::move(*track));
    }
    return tracks;
}

RecordingIDs recordingIDs(Bytes moov) {
    const auto id = [&](std::string_view type, size_t length) -> std::optional<std::string> {
        const auto body = child(moov, {0, moov.size()}, {"udta", type});
        if (!body || body->size() < length) return std::nullopt;
        // A longer box is allowed, but only its first `length` bytes count.
        const auto bytes = moov.subspan(body->begin, length);
        if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) return std::nullopt;
        std::string hex;
        // Two digits per byte keep leading zeros (10 becomes "0a"), so the texts are always 64 and
        // 32 characters long.
        for (const std::uint8_t b : bytes) hex += fmt::format("{:02x}", b);
        return hex;
    };
    return {id("MUID", 32), id("GUMI", 16)};
}

std::vector<MP4Track> tracks(const std::filesystem::path& file, std::string_view format) {
    return movie(file, format).tracks;
}

Movie movie(const std::filesystem::path& file, std::string_view format) {
    const base::InputFile input(file);
    const std::uint64_t size = input.size();
    std::uint64_t pos = 0;
    // `pos` never passes `size`, as a box reaching beyond the file ends the search before it is
    // added; the subtraction cannot wrap.
    while (size - pos >= 8) {
        // A last box of 8 to 15 bytes gives a shorter read, which is why `header` is told how many
        // bytes there are.
        const auto head = input.read(pos, 16);
        if (head.size() < 8) noMoov(file);
        const auto box = header(head.data(), size - pos, head.size());
        if (!box) noMoov(file);
        if (std::memcmp(head.data() + 4, "moov", 4) == 0) {
            // A size beyond the file (a cut recording, a damaged field) reads what the file holds.
            const std::uint64_t bodyLength = std::min(box->size - box->headerLength, size - pos - box->headerLength);
            if (bodyLength > kMaxMoovBytes) {
                // Rounded up, so that a body one byte over the limit is reported as 129 MB and not
                // as 128.
                throw QuarrowError::invalidFile(
                    file, fmt::format("moov box of {} MB is too large", (bodyLength + (1 << 20) - 1) >> 20));
            }
            const auto body = input.read(pos + box->headerLength, bodyLength);
            if (body.empty()) noMoov(file);
            return {parseMoov(body, size, format), recordingIDs(body)};
        }
        if (box->size > size - pos) break;
        pos += box->size;
    }
    noMoov(file);
}

std::vector<std::uint8_t> read(const MP4Sample& sample, const base::InputFile& file) {
    return file.read(sample.offset, sample.size);
}

}  // namespace quarrow::MP4Reader
