/*
 * Checks the fingerprints that Asset::open stores per track: a digest of the first sample, and a
 * count and digest of the first sample sizes. Expected values come from ffprobe and raw file
 * bytes, or from opening an original and a changed copy and comparing their tracks by format tag.
 * The changed copies come from ffmpeg commands run through the fixture cache, or from the box
 * helpers below, which walk an MP4's box tree and patch headers, sizes and chunk offsets in a
 * string. The tests cover which changes must keep a fingerprint, which recordings must differ, and
 * where a shortened file must yield none.
 */
#include "MediaFixtures.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Media/Asset.h"
#include "Support/FixtureCache.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::media {
namespace {

namespace fs = std::filesystem;

// Files as tools leave them are made from these by the `ffmpeg` command or by patching bytes the way metadata
// tools do: in place, moving what the change pushes along.

std::uint64_t be(const std::string& bytes, std::size_t at, int count) {
    // Each byte goes through uint8_t because a plain char may be signed, and a byte such as 0xA9
    // would otherwise smear ones over the higher bits. The bytes 00 00 01 2C give 300. The caller
    // keeps `at + count` inside the string and `count` at 8 or below.
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Overwrites `count` bytes in place, highest byte first, so the string's length and all other
// offsets stay as they were. 19 in four bytes becomes 00 00 00 13; bits above the field's width
// are dropped.
void putBE(std::string& bytes, std::size_t at, int count, std::uint64_t value) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (count - 1 - i)) & 0xff);
}

// Offsets count from the start of the file, not of the parent. `at` is the box's size field and
// `end` is one past its last byte, so a box fills [at, end).
struct Box {
    std::size_t at;
    std::string type;
    std::size_t end;
};

// Lists the sibling boxes between `begin` and `end` without descending into them. The walk stops
// quietly at the first box that can't be read, so callers get the boxes before it and must check
// for themselves that what they need was found.
std::vector<Box> boxesIn(const std::string& bytes, std::size_t begin, std::size_t end) {
    std::vector<Box> boxes;
    for (std::size_t at = begin; at + 8 <= end;) {
        std::size_t size = be(bytes, at, 4);
        // A size of 1 means that the real size follows the type as a 64-bit number; a size of 0
        // means that the box runs to the end of its surroundings.
        if (size == 1 && at + 16 <= end) size = be(bytes, at + 8, 8);
        if (size == 0) size = end - at;
        // A size under the 8-byte header would stall the walk or step inside the header. Comparing
        // with `end - at`, rather than adding to `at`, also keeps a huge 64-bit size from wrapping
        // around.
        if (size < 8 || size > end - at) break;
        boxes.push_back({at, bytes.substr(at + 4, 4), at + size});
        at += size;
    }
    return boxes;
}

// Every box at the end of `path` ("moov", "trak", "mdia", "mdhd"), each level entered at every box of its type.
std::vector<Box> boxesAt(const std::string& bytes, const std::vector<std::string>& path) {
    // A nameless box over the whole file stands in as the root. It has no header, so the first
    // level is read from 0, while deeper levels skip their parent's 8-byte header.
    std::vector<Box> level = {{0, "", bytes.size()}};
    for (std::size_t depth = 0; depth < path.size(); ++depth) {
        std::vector<Box> next;
        for (const Box& box : level) {
            for (const Box& child : boxesIn(bytes, depth == 0 ? 0 : box.at + 8, box.end))
                if (child.type == path[depth]) next.push_back(child);
        }
        level = std::move(next);
    }
    return level;
}

// Returns the path it was given, so that a call can be passed straight to Asset::open or returned
// from a tool.
fs::path written(const fs::path& file, const std::string& bytes) {
    base::writeFileAtomically(file, bytes);
    return file;
}

// The recording's clock set two hours on in the movie, track and media headers, as a metadata tool corrects it.
std::string clockMoved(std::string bytes) {
    constexpr std::uint64_t kTwoHours = 7200;
    int moved = 0;
    for (const auto& path : std::vector<std::vector<std::string>>{
             {"moov", "mvhd"}, {"moov", "trak", "tkhd"}, {"moov", "trak", "mdia", "mdhd"}}) {
        for (const Box& box : boxesAt(bytes, path)) {
            // The byte after the 8-byte box header is the version: 1 stores times in 8 bytes,
            // otherwise 4. Creation time starts at 12, past version and flags, and modification
            // time follows it: offsets 12 and 16 in version 0, 12 and 20 in version 1. The fields
            // keep their width, so nothing in the file moves.
            const int width = bytes[box.at + 8] == 1 ? 8 : 4;
            for (const std::size_t at : {box.at + 12, box.at + 12 + width})
                putBE(bytes, at, width, be(bytes, at, width) + kTwoHours);
            ++moved;
        }
    }
    if (moved < 3) throw std::runtime_error("no movie, track and media headers to move");
    return bytes;
}

// A title added to the movie's user data, the index lying before the media: the media move on by the box's
// length, and every chunk offset with them.
std::string titled(std::string bytes, const std::string& title) {
    // The title box is a 4-byte size, a 4-byte type, a 2-byte text length, a 2-byte language and
    // then the text. "Stelvio" has 7 bytes, so the box takes 19.
    std::string name(12, '\0');
    putBE(name, 0, 4, 12 + title.size());
    name.replace(4, 4, "\xA9nam");
    putBE(name, 8, 2, title.size());
    putBE(name, 10, 2, 0x55C4);  // "und"
    name += title;
    const auto moov = boxesAt(bytes, {"moov"});
    const auto mdat = boxesAt(bytes, {"mdat"});
    // Chunk offsets are raised by one fixed amount further down, which is right only if the media
    // lie behind the place of insertion. A file with its index at the end is therefore refused.
    if (moov.size() != 1 || mdat.empty() || mdat.front().at < moov.front().at)
        throw std::runtime_error("the index does not lie before the media");
    std::string added = name;
    std::size_t insertAt = moov.front().end;
    // An existing udta box takes the title as its last child and grows by it. Without one, the
    // title is wrapped in a new udta at the end of moov, which adds another 8 bytes: 27 instead of
    // 19 for "Stelvio". `added` holds whatever will be inserted, so the moov size and the chunk
    // offsets below use the right length in both cases.
    if (const auto udta = boxesAt(bytes, {"moov", "udta"}); !udta.empty()) {
        insertAt = udta.front().end;
        putBE(bytes, udta.front().at, 4, udta.front().end - udta.front().at + added.size());
    } else {
        std::string box(8, '\0');
        putBE(box, 0, 4, 8 + added.size());
        box.replace(4, 4, "udta");
        added = box + added;
    }
    putBE(bytes, moov.front().at, 4, moov.front().end - moov.front().at + added.size());
    // Chunk offsets count from the start of the file, so each must grow by the inserted length or
    // it would point before its chunk. Tables come with 4-byte entries (stco) or 8-byte ones
    // (co64); in both the entry count is at 12 and the entries start at 16.
    for (const auto& [type, width] : {std::pair<std::string, int>{"stco", 4}, {"co64", 8}}) {
        for (const Box& table : boxesAt(bytes, {"moov", "trak", "mdia", "minf", "stbl", type})) {
            const std::size_t count = be(bytes, table.at + 12, 4);
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t at = table.at + 16 + width * i;
                putBE(bytes, at, width, be(bytes, at, width) + added.size());
            }
        }
    }
    // Insertion comes last because the positions found above describe the bytes before they shift.
    bytes.insert(insertAt, added);
    return bytes;
}

// `options` go between the input and the output, so they act as output options. The result is
// cached under `name`, so different options need a different name.
fs::path remuxed(const fs::path& from, const std::string& name, const std::string& options) {
    return quarrow::testing::cachedFile(name, "ffmpeg -nostdin -v error -y -i \"$in1\" " + options + " \"$out\"",
                                        {from});
}

const fs::path& camera() {
    static const fs::path file = quarrow::testing::sharedFixture("camera/max-heromode.mp4");
    return file;
}

// Chapters that begin alike: one black picture, a sine and the real camera's telemetry track, with a camera's
// creation time and the index first. The telemetry is copied from its payload a second before `telemetryFrom`,
// as the `ffmpeg` command copies from a seek.
fs::path blackChapter(const std::string& name, int frequency, int telemetryFrom) {
    return quarrow::testing::cachedFile(
        name,
        "ffmpeg -nostdin -v error -y -f lavfi -i \"color=c=black:s=96x54:r=30000/1001:d=2\" "
        "-f lavfi -i \"sine=frequency=" +
            std::to_string(frequency) + ":sample_rate=48000:duration=2\" -ss " + std::to_string(telemetryFrom) +
            " -i \"$in1\" -map 0:v -map 1:a -map 2:3 -t 2 -c:v libx264 -preset ultrafast -g 30 -c:a aac "
            "-c:d copy -copy_unknown -metadata creation_time=2024-05-01T08:30:00Z -movflags +faststart \"$out\"",
        {camera()});
}

std::string fileDigest(const fs::path& file) {
    const std::string bytes = base::readFile(file);
    return base::digestHex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The pointer leads into the asset's own track list, so the asset must outlive it. If several
// tracks share a tag, the first is returned; if none has it, null.
const Track* trackTagged(const Asset& asset, const std::string& tag) {
    const auto& tracks = asset.tracks();
    const auto found = std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.formatTag == tag; });
    return found == tracks.end() ? nullptr : &*found;
}

// Keeps two cases apart: a missing track throws, while a track without a digest gives an empty
// optional. The result is a copy, so it may be used after the asset is gone.
std::optional<SampleDigest> firstSampleOf(const Asset& asset, const std::string& tag) {
    const Track* track = trackTagged(asset, tag);
    if (!track) throw std::runtime_error(asset.path().string() + " has no " + tag + " track");
    return track->firstSample;
}

// ffprobe's word on where each stream's first packet lies, read independently of the index the code walks.
struct Packet {
    std::size_t pos;
    std::size_t size;
};
Packet firstPacket(const fs::path& file, int stream) {
    const std::string text = testing::runCommand("ffprobe -v error -select_streams " + std::to_string(stream) +
                                                 " -read_intervals %+#1 -show_entries packet=pos,size -of csv=p=0 \"" +
                                                 file.string() + "\"");
    const auto comma = text.find(',');
    if (comma == std::string::npos) throw std::runtime_error("no packet in: " + text);
    // ffprobe prints fields in its own order, not the requested one: size comes first and pos
    // after the comma, so "1200,48" means 1200 bytes at offset 48.
    return {std::stoul(text.substr(comma + 1)), std::stoul(text.substr(0, comma))};
}

TEST(SampleDigest, IsOfTheFirstSampleBytesTheFileHoldsAtMost64KiB) {
    for (const fs::path& file : {camera(), blackChapter("black-440.mp4", 440, 0)}) {
        SCOPED_TRACE(file.filename().string());
        const auto asset = Asset::open(file);
        const std::string bytes = base::readFile(file);
        int digests = 0;
        for (std::size_t i = 0; i < asset->tracks().size(); ++i) {
            const Track& track = asset->tracks()[i];
            SCOPED_TRACE(track.formatTag);
            ASSERT_TRUE(track.firstSample);
            const Packet packet = firstPacket(file, static_cast<int>(i));
            // `bytes` is the sample's full size even where the digest covers only its beginning.
            // Tracks and ffprobe streams are paired by index, so both must list them in the same
            // order.
            EXPECT_EQ(track.firstSample->bytes, static_cast<std::int64_t>(packet.size));
            const std::string held = bytes.substr(packet.pos, std::min<std::size_t>(packet.size, kSampleDigestBytes));
            EXPECT_EQ(track.firstSample->digest,
                      base::digestHex({reinterpret_cast<const std::uint8_t*>(held.data()), held.size()}));
            ++digests;
        }
        EXPECT_GE(digests, 3);
    }
    // The camera's first picture is larger than what is read of it.
    EXPECT_GT(firstSampleOf(*Asset::open(camera()), "avc1")->bytes, kSampleDigestBytes);
}

// What a rider's tools do to a recording without touching its media: each keeps the first sample of every track
// the result still has.
TEST(SampleDigest, ToolsThatKeepTheMediaKeepEveryTracksFirstSample) {
    quarrow::testing::ScratchDirectory scratch;
    struct Original {
        fs::path file;
        std::string stem;
        std::string streams;  // picture, sound and telemetry, as `-map` options: MP4 takes no time code copied
    };
    const Original originals[] = {
        {camera(), "camera", "-map 0:v -map 0:a -map 0:3"},
        {blackChapter("black-440.mp4", 440, 0), "black", "-map 0:v -map 0:a -map 0:2"},
    };
    struct Tool {
        const char* name;
        std::function<fs::path(const Original&)> apply;
        std::vector<std::string> kept;  // the tracks the result has, by format
    };
    const std::vector<std::string> all = {"avc1", "mp4a", "gpmd"};
    const auto indexFirst = [](const Original& o) {
        return remuxed(o.file, o.stem + "-index-first.mp4", o.streams + " -c copy -copy_unknown -movflags +faststart");
    };
    // Each tool names the tracks to compare. A plain `-c copy` without `-map` lets ffmpeg choose
    // the streams, and it picks picture and sound but no data track, so those two rows leave out
    // gpmd.
    const Tool tools[] = {
        {"remuxed",
         [](const Original& o) { return remuxed(o.file, o.stem + "-remux.mp4", "-c copy"); },
         {"avc1", "mp4a"}},
        {"remuxed with its telemetry",
         [](const Original& o) {
             return remuxed(o.file, o.stem + "-remux-all.mp4", o.streams + " -c copy -copy_unknown");
         },
         all},
        {"remuxed without metadata",
         [](const Original& o) {
             return remuxed(o.file, o.stem + "-remux-bare.mp4", o.streams + " -c copy -copy_unknown -map_metadata -1");
         },
         all},
        {"its clock moved in place",
         [&](const Original& o) {
             return written(scratch / (o.stem + "-clock.mp4"), clockMoved(base::readFile(o.file)));
         },
         all},
        {"titled by a remux that puts the index first",
         [](const Original& o) {
             return remuxed(o.file, o.stem + "-titled.mp4", "-c copy -movflags +faststart -metadata title=Stelvio");
         },
         {"avc1", "mp4a"}},
        {"titled in place before its media",
         [&](const Original& o) {
             // `titled` needs the index ahead of the media, so it works on the index-first remux
             // and not on the original.
             return written(scratch / (o.stem + "-titled-in-place.mp4"),
                            titled(base::readFile(indexFirst(o)), "Stelvio"));
         },
         all},
        {"a copy cut short past its first samples",
         [&](const Original& o) {
             const std::string bytes = base::readFile(indexFirst(o));
             // With the index in front, the cut at six tenths removes only the tail of the media;
             // an index at the end would be lost with it.
             return written(scratch / (o.stem + "-cut.mp4"), bytes.substr(0, bytes.size() * 6 / 10));
         },
         all},
    };
    for (const Original& original : originals) {
        const auto before = Asset::open(original.file);
        for (const Tool& tool : tools) {
            SCOPED_TRACE(original.stem + " " + tool.name);
            const fs::path changed = tool.apply(original);
            // Guards against a tool that did nothing: an unchanged file would pass all the
            // comparisons below without proving anything.
            ASSERT_NE(fileDigest(changed), fileDigest(original.file));
            const auto after = Asset::open(changed);
            for (const std::string& tag : tool.kept) {
                SCOPED_TRACE(tag);
                const auto expected = firstSampleOf(*before, tag);
                ASSERT_TRUE(expected);
                EXPECT_EQ(firstSampleOf(*after, tag), expected);
                // The sizes that follow too; a remux may drop the last sample of a track shorter than they are.
                const auto& sizes = trackTagged(*before, tag)->firstSizes;
                const auto& kept = trackTagged(*after, tag)->firstSizes;
                ASSERT_TRUE(sizes && kept);
                // If the original filled the whole count, the result must match it exactly, and
                // likewise if both counts are equal. Only a track with fewer samples than that,
                // whose count changed, reaches the other branch, and there only telemetry is
                // accepted.
                if (sizes->count == kSampleSizesCount || kept->count == sizes->count)
                    EXPECT_EQ(*kept, *sizes);
                else
                    EXPECT_EQ(tag, "gpmd") << "only telemetry loses a last sample";
            }
        }
    }
}

TEST(SampleDigest, RecordingsThatBeginWithTheSamePictureDifferByTheirSoundOrTelemetry) {
    const auto first = Asset::open(blackChapter("black-440.mp4", 440, 0));
    const auto otherTelemetry = Asset::open(blackChapter("black-440-later.mp4", 440, 2));
    const auto otherSound = Asset::open(blackChapter("black-660.mp4", 660, 0));
    struct Case {
        const char* name;
        const Asset& other;
        bool samePicture, sameSound, sameTelemetry;
    };
    // Each case changes one track and expects the other two to stay equal, which shows that the
    // difference comes from that track alone.
    const Case cases[] = {
        {"telemetry from a later second", *otherTelemetry, true, true, false},
        {"another tone", *otherSound, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [tag, same] :
             {std::pair<std::string, bool>{"avc1", c.samePicture}, {"mp4a", c.sameSound}, {"gpmd", c.sameTelemetry}}) {
            SCOPED_TRACE(tag);
            const auto mine = firstSampleOf(*first, tag);
            const auto theirs = firstSampleOf(c.other, tag);
            ASSERT_TRUE(mine && theirs);
            EXPECT_EQ(*mine == *theirs, same);
        }
    }
}

// ffprobe's word on the sizes of a stream's first packets in decoding order.
std::vector<std::int64_t> firstPacketSizes(const fs::path& file, int stream, int count) {
    const std::string text =
        testing::runCommand("ffprobe -v error -select_streams " + std::to_string(stream) +
                            " -show_entries packet=dts,size -of csv=p=0 \"" + file.string() + "\"");
    std::vector<std::pair<std::int64_t, std::int64_t>> packets;  // decoding time, size
    std::size_t at = 0;
    while (at < text.size()) {
        // A last line without a newline ends at the end of the text; `at` then passes the size and
        // the loop stops.
        const auto end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        packets.emplace_back(std::stoll(line.substr(0, comma)), std::stoll(line.substr(comma + 1)));
    }
    std::stable_sort(packets.begin(), packets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::int64_t> sizes;
    for (std::size_t i = 0; i < packets.size() && i < static_cast<std::size_t>(count); ++i)
        sizes.push_back(packets[i].second);
    return sizes;
}

TEST(SampleSizes, AreOfTheFirstSamplesInDecodingOrderAsTheIndexListsThem) {
    for (const fs::path& file : {camera(), blackChapter("black-440.mp4", 440, 0)}) {
        SCOPED_TRACE(file.filename().string());
        const auto asset = Asset::open(file);
        int tracks = 0;
        for (std::size_t i = 0; i < asset->tracks().size(); ++i) {
            const Track& track = asset->tracks()[i];
            if (track.kind != TrackKind::video && track.kind != TrackKind::audio && track.kind != TrackKind::data)
                continue;
            SCOPED_TRACE(track.formatTag);
            const auto sizes = firstPacketSizes(file, static_cast<int>(i), kSampleSizesCount);
            std::string text;
            // The size digest is taken over text: each size in decimal followed by a newline.
            // Sizes 1200 and 87 are hashed as "1200\n87\n".
            for (const auto size : sizes) text += std::to_string(size) + "\n";
            ASSERT_TRUE(track.firstSizes);
            EXPECT_EQ(track.firstSizes->count, static_cast<int>(sizes.size()));
            EXPECT_EQ(track.firstSizes->digest,
                      base::digestHex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
            ++tracks;
        }
        EXPECT_GE(tracks, 3);
    }
    // The camera's picture and sound run past the sizes noted; its telemetry of a payload a second does not.
    const auto asset = Asset::open(camera());
    EXPECT_EQ(trackTagged(*asset, "avc1")->firstSizes->count, kSampleSizesCount);
    EXPECT_EQ(trackTagged(*asset, "mp4a")->firstSizes->count, kSampleSizesCount);
    EXPECT_LT(trackTagged(*asset, "gpmd")->firstSizes->count, kSampleSizesCount);
    EXPECT_FALSE(Asset::openWithoutSampleDigestsForTesting(camera())->tracks()[0].firstSizes);
}

// Two recordings of one encoder that open on half a second of black and silence share their first samples; the
// sizes of those that follow differ.
TEST(SampleSizes, TellRecordingsThatBeginAlikeApart) {
    // Both fades start at 0.5 s, so hue and tone have no effect before then. Length, frame rate
    // and sample rate are the same for all openings, which is why the test expects equal counts
    // but different size digests.
    const auto opening = [](const std::string& name, int look, int tone) {
        return quarrow::testing::cachedFile(
            name, "ffmpeg -nostdin -v error -y -f lavfi -i \"testsrc=s=96x54:r=25:d=3,hue=h=" + std::to_string(look) +
                      ",fade=t=in:st=0.5:d=0.001\" -f lavfi -i \"sine=frequency=" + std::to_string(tone) +
                      ":sample_rate=48000:duration=3,afade=t=in:st=0.5:d=0.001\" -map 0:v -map 1:a -c:v libx264 "
                      "-preset ultrafast -g 30 -c:a aac \"$out\"");
    };
    const auto first = Asset::open(opening("dark-0-440.mp4", 0, 440));
    const auto other = Asset::open(opening("dark-150-660.mp4", 150, 660));
    for (const char* tag : {"avc1", "mp4a"}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(firstSampleOf(*first, tag), firstSampleOf(*other, tag));
        const auto& mine = trackTagged(*first, tag)->firstSizes;
        const auto& theirs = trackTagged(*other, tag)->firstSizes;
        ASSERT_TRUE(mine && theirs);
        EXPECT_EQ(mine->count, theirs->count);
        EXPECT_NE(mine->digest, theirs->digest);
    }
}

TEST(SampleDigest, IsNoneWhereTheFileIsCutInsideTheBytesItWouldRead) {
    quarrow::testing::ScratchDirectory scratch;
    // Same name and options as the index-first remux of the camera in the tools test, so both ask
    // the cache for one file. The index must be in front, or each cut would remove it.
    const fs::path whole = remuxed(camera(), "camera-index-first.mp4",
                                   "-map 0:v -map 0:a -map 0:3 -c copy -copy_unknown -movflags +faststart");
    const std::string bytes = base::readFile(whole);
    // The picture's first sample comes first in the media, the sound's and the telemetry's after it.
    const Packet picture = firstPacket(whole, 0);
    const Packet sound = firstPacket(whole, 1);
    ASSERT_LT(picture.pos, sound.pos);
    struct Case {
        const char* name;
        std::size_t cut;
        bool picture, sound;
    };
    // The cuts sit on both sides of each limit. If the picture began at 50,000, a cut at 115,535
    // would miss the last of its 65,536 digested bytes and a cut at 115,536 would just hold it,
    // though the sample itself goes on. The sound's limit is the end of its whole first sample.
    const Case cases[] = {
        {"inside the picture's first 64 KiB", picture.pos + 1000, false, false},
        {"a byte short of the picture's first 64 KiB", picture.pos + kSampleDigestBytes - 1, false, false},
        {"past the picture's first 64 KiB, inside its sample", picture.pos + kSampleDigestBytes, true, false},
        {"a byte short of the sound's first sample", sound.pos + sound.size - 1, true, false},
        {"just past the sound's first sample", sound.pos + sound.size, true, true},
    };
    const auto asset = Asset::open(whole);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cut = Asset::open(written(scratch / "cut.mp4", bytes.substr(0, c.cut)));
        const auto expect = [&](const std::string& tag, bool held) {
            SCOPED_TRACE(tag);
            // Where the bytes are held, the digest must equal the whole file's; where they are
            // not, it must be absent, not a digest of the part that is left.
            EXPECT_EQ(firstSampleOf(*cut, tag), held ? firstSampleOf(*asset, tag) : std::nullopt);
        };
        expect("avc1", c.picture);
        expect("mp4a", c.sound);
    }
}

}  // namespace
}  // namespace quarrow::media
