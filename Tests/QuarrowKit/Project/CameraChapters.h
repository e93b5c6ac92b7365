#pragma once

// Camera chapter files made for the ride tests and bench-project: picture and sound from the `ffmpeg`
// command (testsrc and a sine, H.264 and AAC), and a `gpmd` telemetry track whose GPMF payloads (one a
// second: GPS5 at 18 Hz, accelerometer at 200 Hz) the telemetry tests' MP4 box writer lays out, muxed in by
// the same command. Header-only, so that the benchmarks can use it without the test libraries (they link only
// the fixture cache, which makes each chapter once per build tree).

#include "QuarrowKit/Telemetry/GPMF.h"
#include "QuarrowKit/Telemetry/MP4BoxWriter.h"
#include "Support/FixtureCache.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow::testing {

struct CameraChapter {
    double seconds = 2;  // of picture and sound
    std::string rate = "30000/1001";
    int width = 96;
    int height = 54;
    bool sound = true;
    bool metadata = true;                       // false: no telemetry track at all
    bool gps = true;                            // false: the payloads carry motion only
    int payloads = -1;                          // telemetry payloads of one second each; -1: one per second of picture
    int rotation = 0;                           // degrees clockwise the picture is shown turned
    bool indexFirst = false;                    // the index before the media, as re-muxed and downloaded clips have it
    std::optional<std::string> creationTime;    // "2024-05-01T08:30:00Z"
    double latitude = 46.05;                    // where the first fix lies; each later one 1.1 m north
    int firstSecondOfDay = 8 * 3600 + 30 * 60;  // UTC of the first payload on 2024-05-01
    int look = 0;        // degrees the picture's hue is turned: another scene, as another recording of the camera shows
    double black = 0;    // seconds the picture opens on black, as a camera that starts in the dark or a drone does
    double silence = 0;  // seconds the sound opens silent, as a camera that mutes its first frames does
    int tone = 440;      // the sound's frequency, Hz
};

namespace detail {

inline std::vector<std::uint8_t> telemetryPayload(const CameraChapter& chapter, int index) {
    using Bytes = std::vector<std::uint8_t>;
    constexpr int kGPSRows = 18;
    constexpr int kMotionRows = 200;
    std::vector<Bytes> streams;
    if (chapter.gps) {
        std::vector<double> rows;
        for (int j = 0; j < kGPSRows; ++j) {
            const double latitude = chapter.latitude + 1e-5 * (index * kGPSRows + j);
            for (const double v : {std::round(latitude * 1e7), 145000000.0, 300000.0, 20000.0, 20000.0}) {
                rows.push_back(v);
            }
        }
        const int second = chapter.firstSecondOfDay + index;
        const std::string gpsu =
            fmt::format("240501{:02d}{:02d}{:02d}.000", second / 3600 % 24, second / 60 % 60, second % 60);
        const Bytes records[] = {GPMFEncoder::leaf("GPSF", 'L', 1, std::vector<double>{3}),
                                 GPMFEncoder::string("GPSU", gpsu, 'U'),
                                 GPMFEncoder::leaf("GPSP", 'S', 1, std::vector<double>{150}),
                                 GPMFEncoder::leaf("SCAL", 'l', 1, std::vector<double>{1e7, 1e7, 1000, 1000, 1000}),
                                 GPMFEncoder::leaf("GPS5", 'l', 5, rows)};
        streams.push_back(GPMFEncoder::nested("STRM", records));
    }
    std::vector<double> motion;
    for (int j = 0; j < kMotionRows; ++j) {
        for (const double v : {100.0 + j, -200.0, 981.0}) motion.push_back(v);
    }
    const Bytes accel[] = {GPMFEncoder::leaf("SCAL", 's', 1, std::vector<double>{100}),
                           GPMFEncoder::leaf("ACCL", 's', 3, motion)};
    streams.push_back(GPMFEncoder::nested("STRM", accel));
    std::vector<Bytes> device = {GPMFEncoder::string("DVNM", "HERO11 Black")};
    device.insert(device.end(), streams.begin(), streams.end());
    return GPMFEncoder::nested("DEVC", device);
}

}  // namespace detail

/// Writes the chapter to `file` (an ".mp4"), a copy of the one the build tree's fixture cache keeps for
/// its recipe; the telemetry track goes beside it while it is made, and is removed.
inline void writeCameraChapter(const std::filesystem::path& file, const CameraChapter& chapter) {
    const std::filesystem::path telemetry = file.string() + ".gpmd.mp4";
    std::string inputs = fmt::format(
        "-f lavfi -i \"testsrc=size={}x{}:rate={}:duration={}{}{}\"", chapter.width, chapter.height, chapter.rate,
        chapter.seconds, chapter.look ? fmt::format(",hue=h={}", chapter.look) : std::string(),
        chapter.black > 0 ? fmt::format(",fade=t=in:st={}:d=0.001", chapter.black) : std::string());
    std::string maps = " -map 0:v";
    int next = 1;
    if (chapter.sound) {
        inputs += fmt::format(
            " -f lavfi -i \"sine=frequency={}:sample_rate=48000:duration={}{}\"", chapter.tone, chapter.seconds,
            chapter.silence > 0 ? fmt::format(",afade=t=in:st={}:d=0.001", chapter.silence) : std::string());
        maps += fmt::format(" -map {}:a", next++);
    }
    std::vector<std::filesystem::path> files;
    if (chapter.metadata) {
        const int count = chapter.payloads >= 0 ? chapter.payloads : static_cast<int>(std::ceil(chapter.seconds));
        mp4::ChapterFile track;
        track.payloadCount = static_cast<size_t>(count);
        track.payload = [&chapter](size_t i) { return detail::telemetryPayload(chapter, static_cast<int>(i)); };
        mp4::writeChapter(telemetry, track);
        files.push_back(telemetry);
        inputs += " -i \"$in1\"";
        maps += fmt::format(" -map {}:d", next++);
    }
    const std::string date = chapter.creationTime ? " -metadata creation_time=" + *chapter.creationTime : "";
    const std::string encode = "ffmpeg -nostdin -v error -y " + inputs + maps +
                               " -c:v libx264 -preset ultrafast -g 30 -c:a aac -c:d copy -copy_unknown" + date +
                               " \"$out\"";
    if (chapter.rotation || chapter.indexFirst) {
        // FFmpeg 5.1 writes a display matrix only when copying, and counts its angle counter-clockwise.
        const std::string turn =
            chapter.rotation ? fmt::format(" -metadata:s:v:0 rotate={}", (360 - chapter.rotation) % 360) : "";
        const std::string index = chapter.indexFirst ? " -movflags +faststart" : "";
        copyCachedFile(
            file,
            "ffmpeg -nostdin -v error -y -i \"$in1\" -map 0 -c copy -copy_unknown" + turn + index + date + " \"$out\"",
            {cachedFile("unturned.mp4", encode, files)});
    } else {
        copyCachedFile(file, encode, files);
    }
    std::filesystem::remove(telemetry);
}

namespace detail {

inline std::uint32_t be32At(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

inline void putBE32(std::string& bytes, std::size_t at, std::uint64_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (3 - i)) & 0xff);
}

/// The boxes directly inside [begin, end): where each starts, its type and its end.
struct BoxAt {
    std::size_t at;
    std::string type;
    std::size_t end;
};
inline std::vector<BoxAt> boxesIn(const std::string& bytes, std::size_t begin, std::size_t end) {
    std::vector<BoxAt> boxes;
    for (std::size_t at = begin; at + 8 <= end;) {
        const std::size_t size = be32At(bytes, at);
        if (size < 8 || at + size > end) break;
        boxes.push_back({at, bytes.substr(at + 4, 4), at + size});
        at += size;
    }
    return boxes;
}

}  // namespace detail

/// Gives the recording in `file` (a chapter written above) the ids a camera writes into its `moov`/`udta` box: a
/// "MUID" of 32 bytes and a "GUMI" of 16, each byte `seed` plus its place. Where the index lies before the media,
/// the chunk offsets move with it.
inline void writeRecordingIDs(const std::filesystem::path& file, std::uint8_t seed) {
    using detail::boxesIn;
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto idBox = [&](const char* type, std::size_t length) {
        std::string box(8 + length, '\0');
        detail::putBE32(box, 0, box.size());
        box.replace(4, 4, type);
        for (std::size_t i = 0; i < length; ++i) box[8 + i] = static_cast<char>(seed + i);
        return box;
    };
    const auto top = boxesIn(bytes, 0, bytes.size());
    const auto moov = std::find_if(top.begin(), top.end(), [](const auto& box) { return box.type == "moov"; });
    const auto mdat = std::find_if(top.begin(), top.end(), [](const auto& box) { return box.type == "mdat"; });
    if (moov == top.end() || mdat == top.end()) throw std::runtime_error("no moov or mdat in " + file.string());
    const auto inMoov = boxesIn(bytes, moov->at + 8, moov->end);
    const auto udta = std::find_if(inMoov.begin(), inMoov.end(), [](const auto& box) { return box.type == "udta"; });
    std::string added = idBox("MUID", 32) + idBox("GUMI", 16);
    std::size_t insertAt = moov->end;
    if (udta != inMoov.end()) {
        insertAt = udta->end;
        detail::putBE32(bytes, udta->at, udta->end - udta->at + added.size());
    } else {
        std::string box(8, '\0');
        detail::putBE32(box, 0, 8 + added.size());
        box.replace(4, 4, "udta");
        added = box + added;
    }
    detail::putBE32(bytes, moov->at, moov->end - moov->at + added.size());
    if (moov->at < mdat->at) {
        // Every chunk offset of every track: moov/trak/mdia/minf/stbl/stco.
        std::vector<detail::BoxAt> level = {*moov};
        for (const char* type : {"trak", "mdia", "minf", "stbl", "stco"}) {
            std::vector<detail::BoxAt> next;
            for (const auto& box : level)
                for (const auto& child : boxesIn(bytes, box.at + 8, box.end))
                    if (child.type == type) next.push_back(child);
            level = std::move(next);
        }
        for (const auto& table : level) {
            const std::size_t count = detail::be32At(bytes, table.at + 12);
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t at = table.at + 16 + 4 * i;
                detail::putBE32(bytes, at, detail::be32At(bytes, at) + added.size());
            }
        }
    }
    bytes.insert(insertAt, added);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Moves the creation and modification times of the movie, its tracks and their media on by `seconds` in the file
/// itself, as a metadata tool that fixes a camera's clock does: no box changes its size, no sample moves.
inline void shiftCreationTime(const std::filesystem::path& file, std::int64_t seconds) {
    using detail::boxesIn;
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto shift = [&](const detail::BoxAt& header) {
        // Version 0 holds 32-bit seconds since 1904 after the version and flags; version 1, 64-bit ones.
        const bool wide = bytes[header.at + 8] == 1;
        for (int field = 0; field < 2; ++field) {
            const std::size_t at = header.at + 12 + static_cast<std::size_t>(field) * (wide ? 8 : 4);
            if (wide) {
                const std::uint64_t value =
                    std::uint64_t{detail::be32At(bytes, at)} << 32 | detail::be32At(bytes, at + 4);
                const std::uint64_t moved = value + static_cast<std::uint64_t>(seconds);
                detail::putBE32(bytes, at, moved >> 32);
                detail::putBE32(bytes, at + 4, moved & 0xffffffff);
            } else {
                detail::putBE32(bytes, at, detail::be32At(bytes, at) + static_cast<std::uint64_t>(seconds));
            }
        }
    };
    const auto top = boxesIn(bytes, 0, bytes.size());
    const auto moov = std::find_if(top.begin(), top.end(), [](const auto& box) { return box.type == "moov"; });
    if (moov == top.end()) throw std::runtime_error("no moov in " + file.string());
    for (const auto& box : boxesIn(bytes, moov->at + 8, moov->end)) {
        if (box.type == "mvhd") shift(box);
        if (box.type != "trak") continue;
        for (const auto& part : boxesIn(bytes, box.at + 8, box.end)) {
            if (part.type == "tkhd") shift(part);
            if (part.type != "mdia") continue;
            for (const auto& media : boxesIn(bytes, part.at + 8, part.end))
                if (media.type == "mdhd") shift(media);
        }
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// A copy of `whole` (written with `indexFirst`) at `file`, broken off as an interrupted copy leaves it: after
/// `share` of its bytes, or with `share` 0 just after its media data begins, before any picture is whole.
inline void writeBrokenCopy(const std::filesystem::path& whole, const std::filesystem::path& file, double share) {
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t cut =
        share > 0 ? static_cast<std::size_t>(static_cast<double>(bytes.size()) * share) : bytes.find("mdat") + 64;
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(cut));
}

/// Writes another recording over `file` in place, as `cp other.mp4 ride.mp4` does: a generated chapter of
/// `seconds` at 25 fps, which no camera file shares a picture with.
inline void overwriteWithAnotherRecording(const std::filesystem::path& file, double seconds) {
    CameraChapter other;
    other.seconds = seconds;
    other.rate = "25";
    const auto made = file.parent_path() / ("another-" + file.filename().string());
    writeCameraChapter(made, other);
    std::filesystem::copy_file(made, file, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(made);
}

/// Writes another scene of the camera that made `file` from `made` over it in place, as `cp other.mp4 ride.mp4` does:
/// `made` with its picture's hue turned and its clock ten minutes on, which shares no picture with it.
inline void overwriteWithAnotherScene(const std::filesystem::path& file, CameraChapter made) {
    made.look = (made.look + 150) % 360;
    made.firstSecondOfDay += 600;
    const auto other = file.parent_path() / ("another-" + file.filename().string());
    writeCameraChapter(other, made);
    std::filesystem::copy_file(other, file, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(other);
}

}  // namespace quarrow::testing
