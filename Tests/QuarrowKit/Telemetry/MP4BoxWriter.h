#pragma once

// Builds MPEG-4 boxes and whole camera chapter files for tests and benchmarks: a `gpmd` metadata track
// whose samples are given GPMF payloads, and optionally the sample tables of video and audio tracks whose
// media bytes are left as holes in a sparse file.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrow::testing::mp4 {

using Bytes = std::vector<std::uint8_t>;

/// `size` big-endian bytes of `value`; sizes beyond 8 are zero-filled in front.
inline void put(Bytes& bytes, std::uint64_t value, int size) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
        bytes.push_back(shift >= 64 ? 0 : static_cast<std::uint8_t>(value >> shift));
    }
}

inline void put(Bytes& bytes, std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

/// A box with a 32-bit size.
inline Bytes box(std::string_view type, const Bytes& body) {
    Bytes bytes;
    put(bytes, 8 + body.size(), 4);
    put(bytes, type);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

/// A box with size field 1 and a 64-bit size after its type.
inline Bytes largeBox(std::string_view type, const Bytes& body) {
    Bytes bytes;
    put(bytes, 1, 4);
    put(bytes, type);
    put(bytes, 16 + body.size(), 8);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

/// A track header whose identifier sits at body offset 12 (version 0) or 20 (version 1).
inline Bytes tkhd(std::uint32_t trackID, int version = 0) {
    Bytes body;
    put(body, static_cast<std::uint64_t>(version) << 24, 4);  // version and flags
    put(body, 0, version == 1 ? 16 : 8);                      // creation and modification times
    put(body, trackID, 4);
    put(body, 0, version == 1 ? 68 : 64);  // the rest of a real header
    return box("tkhd", body);
}

inline Bytes mdhd(std::uint32_t timescale, int version = 0) {
    Bytes body;
    put(body, static_cast<std::uint64_t>(version) << 24, 4);
    put(body, 0, version == 1 ? 16 : 8);
    put(body, timescale, 4);
    put(body, 0, version == 1 ? 12 : 8);  // duration, language, quality
    return box("mdhd", body);
}

inline Bytes hdlr(std::string_view handler) {
    Bytes body;
    put(body, 0, 8);
    put(body, handler);
    put(body, 0, 12);
    put(body, "GoPro MET");
    body.push_back(0);
    return box("hdlr", body);
}

/// A sample description with one entry of the given format.
inline Bytes stsd(std::string_view format) {
    Bytes body;
    put(body, 0, 4);
    put(body, 1, 4);
    put(body, 16, 4);
    put(body, format);
    put(body, 0, 8);
    return box("stsd", body);
}

inline Bytes stsz(std::uint32_t uniform, std::uint32_t count, const std::vector<std::uint32_t>& sizes = {}) {
    Bytes body;
    put(body, 0, 4);
    put(body, uniform, 4);
    put(body, count, 4);
    for (const auto size : sizes) put(body, size, 4);
    return box("stsz", body);
}

inline Bytes stz2(std::uint8_t fieldSize, std::uint32_t count, const Bytes& entries) {
    Bytes body;
    put(body, 0, 4);
    put(body, fieldSize, 4);  // three reserved bytes, then the field size
    put(body, count, 4);
    body.insert(body.end(), entries.begin(), entries.end());
    return box("stz2", body);
}

inline Bytes stco(const std::vector<std::uint64_t>& offsets, std::optional<std::uint32_t> count = std::nullopt) {
    Bytes body;
    put(body, 0, 4);
    put(body, count.value_or(static_cast<std::uint32_t>(offsets.size())), 4);
    for (const auto offset : offsets) {
        if (offset > UINT32_MAX) throw std::invalid_argument("stco offset beyond 32 bits");
        put(body, offset, 4);
    }
    return box("stco", body);
}

inline Bytes co64(const std::vector<std::uint64_t>& offsets) {
    Bytes body;
    put(body, 0, 4);
    put(body, offsets.size(), 4);
    for (const auto offset : offsets) put(body, offset, 8);
    return box("co64", body);
}

/// Sample-to-chunk runs: (first chunk, samples per chunk); the description index is always 1.
inline Bytes stsc(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs) {
    Bytes body;
    put(body, 0, 4);
    put(body, runs.size(), 4);
    for (const auto& [first, perChunk] : runs) {
        put(body, first, 4);
        put(body, perChunk, 4);
        put(body, 1, 4);
    }
    return box("stsc", body);
}

/// Time-to-sample runs: (sample count, delta).
inline Bytes stts(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs) {
    Bytes body;
    put(body, 0, 4);
    put(body, runs.size(), 4);
    for (const auto& [count, delta] : runs) {
        put(body, count, 4);
        put(body, delta, 4);
    }
    return box("stts", body);
}

/// A track from its headers and the boxes of its sample table.
inline Bytes trak(const Bytes& trackHeader, const Bytes& mediaHeader, const Bytes& handler, const Bytes& stblBoxes) {
    return box("trak",
               join({trackHeader, box("mdia", join({mediaHeader, handler, box("minf", box("stbl", stblBoxes))}))}));
}

/// A media track whose samples sit in the holes between metadata payloads: `perPayload` samples of
/// `sampleSize` bytes, each its own chunk, before every payload.
struct MediaTrack {
    std::string handler;  // "vide", "soun"
    std::string format;   // "hvc1", "mp4a"
    std::uint32_t timescale = 0;
    std::uint32_t delta = 0;
    std::uint32_t perPayload = 0;
    std::uint32_t sampleSize = 0;
};

/// A camera chapter file: ftyp, mdat (media holes and the payloads), then moov.
struct ChapterFile {
    size_t payloadCount = 0;
    std::function<Bytes(size_t)> payload;  // the GPMF payload of sample i; an empty one makes a sample of size 0
    std::uint32_t timescale = 1000;
    std::uint32_t delta = 1001;  // ticks per payload
    bool largeSizes = false;     // a 64-bit mdat size and co64 chunk offsets
    std::vector<MediaTrack> media;
    std::optional<size_t> moovCut;                 // the file ends this many bytes into moov's declared length
    bool metadataTrack = true;                     // false leaves the gpmd track out of moov
    std::map<size_t, std::uint32_t> claimedSizes;  // payload index → the size stsz states instead (damage)

    static ChapterFile of(std::vector<Bytes> payloads) {
        ChapterFile file;
        file.payloadCount = payloads.size();
        file.payload = [all = std::move(payloads)](size_t i) { return all[i]; };
        return file;
    }

    /// One hour of a camera recording: 3600 payloads of 1.001 s beside the sample tables of 59.94 fps video
    /// and 48 kHz audio, with 64-bit sizes (the file is sparse, about 4 GB long).
    static ChapterFile hour(std::function<Bytes(size_t)> payload) {
        ChapterFile file;
        file.payloadCount = 3600;
        file.payload = std::move(payload);
        file.largeSizes = true;
        file.media = {{"vide", "hvc1", 60000, 1001, 60, 20000}, {"soun", "mp4a", 48000, 1024, 47, 372}};
        return file;
    }
};

inline Bytes chunkTable(bool large, const std::vector<std::uint64_t>& offsets) {
    return large ? co64(offsets) : stco(offsets);
}

/// Writes the chapter and returns the size of its mdat box.
inline std::uint64_t writeChapter(const std::filesystem::path& path, const ChapterFile& chapter) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const Bytes ftyp = box("ftyp", join({{'m', 'p', '4', '1'}, {0, 0, 0, 0}, {'m', 'p', '4', '1'}}));
    out.write(reinterpret_cast<const char*>(ftyp.data()), static_cast<std::streamsize>(ftyp.size()));
    const std::uint64_t mdatStart = ftyp.size();
    const std::uint64_t headerLength = chapter.largeSizes ? 16 : 8;
    std::uint64_t position = mdatStart + headerLength;

    std::vector<std::uint64_t> payloadOffsets;
    std::vector<std::uint32_t> payloadSizes;
    std::vector<std::vector<std::uint64_t>> mediaOffsets(chapter.media.size());
    for (size_t i = 0; i < chapter.payloadCount; ++i) {
        for (size_t m = 0; m < chapter.media.size(); ++m) {
            for (std::uint32_t k = 0; k < chapter.media[m].perPayload; ++k) {
                mediaOffsets[m].push_back(position);
                position += chapter.media[m].sampleSize;
            }
        }
        const Bytes bytes = chapter.payload(i);
        payloadOffsets.push_back(position);
        const auto claimed = chapter.claimedSizes.find(i);
        payloadSizes.push_back(claimed != chapter.claimedSizes.end() ? claimed->second
                                                                     : static_cast<std::uint32_t>(bytes.size()));
        out.seekp(static_cast<std::streamoff>(position));  // skipping media bytes leaves a hole
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        position += bytes.size();
    }
    const std::uint64_t mdatSize = position - mdatStart;
    Bytes mdatHeader;
    if (chapter.largeSizes) {
        put(mdatHeader, 1, 4);
        put(mdatHeader, "mdat");
        put(mdatHeader, mdatSize, 8);
    } else {
        if (mdatSize > UINT32_MAX) throw std::invalid_argument("mdat beyond 32 bits needs largeSizes");
        put(mdatHeader, mdatSize, 4);
        put(mdatHeader, "mdat");
    }
    out.seekp(static_cast<std::streamoff>(mdatStart));
    out.write(reinterpret_cast<const char*>(mdatHeader.data()), static_cast<std::streamsize>(mdatHeader.size()));

    Bytes tracks;
    for (size_t m = 0; m < chapter.media.size(); ++m) {
        const MediaTrack& media = chapter.media[m];
        const auto count = static_cast<std::uint32_t>(mediaOffsets[m].size());
        const Bytes track =
            trak(tkhd(static_cast<std::uint32_t>(m + 1)), mdhd(media.timescale), hdlr(media.handler),
                 join({stsd(media.format), stts({{count, media.delta}}), stsc({{1, 1}}), stsz(media.sampleSize, count),
                       chunkTable(chapter.largeSizes, mediaOffsets[m])}));
        tracks.insert(tracks.end(), track.begin(), track.end());
    }
    const auto count = static_cast<std::uint32_t>(payloadSizes.size());
    const Bytes metadata =
        trak(tkhd(static_cast<std::uint32_t>(chapter.media.size() + 1)), mdhd(chapter.timescale), hdlr("meta"),
             join({stsd("gpmd"), stts({{count, chapter.delta}}), stsc({{1, 1}}), stsz(0, count, payloadSizes),
                   chunkTable(chapter.largeSizes, payloadOffsets)}));
    if (chapter.metadataTrack) tracks.insert(tracks.end(), metadata.begin(), metadata.end());
    Bytes moov = box("moov", tracks);
    if (chapter.moovCut) moov.resize(8 + *chapter.moovCut);
    out.seekp(static_cast<std::streamoff>(position));
    out.write(reinterpret_cast<const char*>(moov.data()), static_cast<std::streamsize>(moov.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
    return mdatSize;
}

}  // namespace quarrow::testing::mp4
