/*
 * Checks how MP4Reader turns box bytes into tracks and placed, timed samples, and how it treats
 * damaged input. The in-memory tests join boxes from the builders in MP4BoxWriter.h and hand them
 * to parseTrak, parseMoov, boxes or child, with `parsed` wrapping bare sample tables in a complete
 * track. The MP4File tests write whole files into a scratch directory and go through
 * MP4Reader::tracks, which finds moov itself. Throughout, damage inside a track shortens its
 * samples or drops that track, while a file without a usable moov raises an error. Byte ranges are
 * half-open positions in the buffer passed in, not relative to the enclosing box.
 */
#include "QuarrowKit/Telemetry/MP4Reader.h"

#include "MP4BoxWriter.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/InputFile.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace quarrow {
namespace {

using namespace testing::mp4;
using MP4Reader::ByteRange;

// 2^40 bytes, larger than any offset or sample total in the tables that use this default, so the
// file size does not limit their sample counts.
constexpr std::uint64_t kLargeFile = std::uint64_t{1} << 40;

// The track parsed from a `trak` box built around the given sample-table boxes.
std::optional<MP4Track> parsed(const Bytes& stblBoxes, std::uint32_t timescale = 1000,
                               std::uint64_t fileSize = kLargeFile) {
    // `stsd` always comes first, so callers pass only the size, offset and time tables. A case may
    // still append further boxes of its own.
    const Bytes bytes = trak(tkhd(7), mdhd(timescale), hdlr("meta"), join({stsd("gpmd"), stblBoxes}));
    // parseTrak takes the range of the box body, so the range starts at 8, past the 32-bit size
    // and the type.
    return MP4Reader::parseTrak(bytes, {8, bytes.size()}, fileSize);
}

// Where a sample lies, without its time and duration, so that placement cases need no `stts`
// table.
struct Layout {
    std::uint64_t offset;
    std::uint32_t size;
};

std::vector<Layout> layout(const MP4Track& track) {
    std::vector<Layout> result;
    for (const auto& sample : track.samples) result.push_back({sample.offset, sample.size});
    return result;
}

// Needed by EXPECT_EQ on vectors of Layout. It must stay in the same namespace as Layout, because
// the comparison inside the library finds it by argument-dependent lookup.
bool operator==(const Layout& a, const Layout& b) { return a.offset == b.offset && a.size == b.size; }

// GoogleTest finds this by name in Layout's namespace and uses it for failure messages, which
// would otherwise show the raw bytes of the struct.
void PrintTo(const Layout& layout, std::ostream* out) { *out << "{" << layout.offset << ", " << layout.size << "}"; }

// A sample's offset is its chunk's offset plus the sizes of the samples before it in that chunk. A
// run applies from its first chunk until the next run begins, and the last run continues to the
// last chunk.
TEST(MP4Reader, ExpandsSizesChunksAndSampleToChunkRuns) {
    struct Case {
        const char* name;
        Bytes tables;
        std::vector<Layout> samples;
    };
    // Three 4-bit sizes, high half first: 1, 2, 3. The low half of the second byte is padding,
    // which the count of 3 leaves unread.
    const Bytes nibbles = {0x12, 0x30};
    // In the runs case, chunks 1 and 2 hold two samples each and chunks 3 and 4 one each, 2 + 2 +
    // 1 + 1 = 6, so the second sample lies at 100 + 10 = 110. When both size tables are present,
    // the single 4-byte sample of `stsz` wins over `stz2`. The last three cases each lack one
    // required table and expect a track with no samples, not a missing track.
    const std::vector<Case> cases = {
        {"uniform size, one chunk",
         join({stsz(1024, 3), stco({1000}), stsc({{1, 3}})}),
         {{1000, 1024}, {2024, 1024}, {3048, 1024}}},
        {"runs (1, 2) and (3, 1) over four chunks",
         join({stsz(0, 6, {10, 20, 30, 40, 50, 60}), stco({100, 200, 300, 400}), stsc({{1, 2}, {3, 1}})}),
         {{100, 10}, {110, 20}, {200, 30}, {230, 40}, {300, 50}, {400, 60}}},
        {"chunk capacity beyond the sizes",
         join({stsz(0, 3, {5, 6, 7}), stco({100, 200}), stsc({{1, 5}})}),
         {{100, 5}, {105, 6}, {111, 7}}},
        {"a first run that starts late applies to chunk 1",
         join({stsz(8, 2), stco({100, 200}), stsc({{2, 1}})}),
         {{100, 8}, {200, 8}}},
        {"stz2 with 4-bit fields", join({stz2(4, 3, nibbles), stco({0}), stsc({{1, 3}})}), {{0, 1}, {1, 2}, {3, 3}}},
        {"stz2 with 8-bit fields", join({stz2(8, 2, {200, 7}), stco({50}), stsc({{1, 2}})}), {{50, 200}, {250, 7}}},
        {"stz2 with 16-bit fields",
         join({stz2(16, 2, {0x01, 0x00, 0x00, 0x02}), stco({0}), stsc({{1, 2}})}),
         {{0, 256}, {256, 2}}},
        {"co64 beyond 4 GB",
         join({stsz(100, 2), co64({5'000'000'000, 6'000'000'000}), stsc({{1, 1}})}),
         {{5'000'000'000, 100}, {6'000'000'000, 100}}},
        {"stsz before stz2", join({stsz(4, 1), stz2(8, 2, {1, 2}), stco({0}), stsc({{1, 9}})}), {{0, 4}}},
        {"no sizes", join({stco({0}), stsc({{1, 1}})}), {}},
        {"no chunk offsets", join({stsz(4, 2), stsc({{1, 1}})}), {}},
        {"no sample-to-chunk runs", join({stsz(4, 2), stco({0, 8})}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto track = parsed(c.tables);
        ASSERT_TRUE(track);
        EXPECT_EQ(layout(*track), c.samples);
    }
}

// A sample starts at the sum of the deltas before it, so its own delta shows only in its duration.
// The fourth sample starts at 1001 + 2 × 1001 = 3003 ticks and lasts 500.
TEST(MP4Reader, TimesAreRunningSumsOfTheDeltas) {
    const Bytes placed = join({stsz(1, 4), stco({0}), stsc({{1, 4}})});
    const auto exact = parsed(join({placed, stts({{1, 1001}, {2, 1001}, {1, 500}})}), 30000);
    ASSERT_TRUE(exact);
    ASSERT_EQ(exact->samples.size(), 4u);
    EXPECT_EQ(exact->samples[0].time, 0);
    EXPECT_EQ(exact->samples[1].time, 1001.0 / 30000);
    EXPECT_EQ(exact->samples[2].time, 2002.0 / 30000);
    EXPECT_EQ(exact->samples[3].time, 3003.0 / 30000);
    EXPECT_EQ(exact->samples[2].duration, 1001.0 / 30000);
    EXPECT_EQ(exact->samples[3].duration, 500.0 / 30000);

    // Fewer deltas than sizes: the later samples repeat the last one (an empty run is no delta).
    const auto short_ = parsed(join({stsz(0, 4, {1, 1, 1, 1}), stco({0}), stsc({{1, 4}}), stts({{2, 100}, {0, 7}})}));
    // The last delta is 100, from the run of two, and not the 7 of the empty run. Sample 3
    // therefore starts at 300 ticks of 1/1000 s. The comparison with 0.3 is exact, and adding 0.1
    // three times in floating point would miss it.
    ASSERT_TRUE(short_);
    EXPECT_EQ(short_->samples[3].time, 0.3);
    EXPECT_EQ(short_->samples[3].duration, 0.1);

    // Without an `stts` table the samples are still placed, with time and duration 0.
    const auto none = parsed(placed);
    ASSERT_TRUE(none);
    for (const auto& sample : none->samples) {
        EXPECT_EQ(sample.time, 0);
        EXPECT_EQ(sample.duration, 0);
    }
}

TEST(MP4Reader, TimesOfAnHourHoldNoDrift) {
    // 60 fps over an hour at 1001/60000: summing seconds would drift; integer ticks do not.
    constexpr std::uint32_t frames = 215784;
    const auto track = parsed(join({stsz(1, frames), stco({0}), stsc({{1, frames}}), stts({{frames, 1001}})}), 60000);
    ASSERT_TRUE(track);
    ASSERT_EQ(track->samples.size(), frames);
    // 215783 × 1001 = 215998783 ticks, about 3599.98 s. Exact equality holds because the tick
    // total is an integer and is divided by the timescale once.
    EXPECT_EQ(track->samples.back().time, (frames - 1) * 1001.0 / 60000);
}

// Version 1 headers store 64-bit times, which moves the track identifier and the timescale from
// body offset 12 to 20. The identifier has its top bit set, so reading it as a signed 32-bit value
// would show.
TEST(MP4Reader, ReadsTheTrackHeadersOfBothVersions) {
    for (const int version : {0, 1}) {
        SCOPED_TRACE(version);
        const Bytes bytes = trak(tkhd(0xFEDCBA98, version), mdhd(90000, version), hdlr("vide"),
                                 join({stsd("avc1"), stsz(1, 1), stco({0}), stsc({{1, 1}})}));
        const auto track = MP4Reader::parseTrak(bytes, {8, bytes.size()}, kLargeFile);
        ASSERT_TRUE(track);
        EXPECT_EQ(track->trackID, 0xFEDCBA98u);
        EXPECT_EQ(track->timescale, 90000u);
        EXPECT_EQ(track->handler, "vide");
        EXPECT_EQ(track->format, "avc1");
    }
    const Bytes withoutDescription = trak(tkhd(1), mdhd(1000), hdlr("meta"), stsz(1, 0));
    const auto track = MP4Reader::parseTrak(withoutDescription, {8, withoutDescription.size()}, kLargeFile);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->format, "");
    // The last argument keeps only a track of that format. Without a sample description the format
    // is empty and does not match, so the same bytes that parsed above now give no track.
    EXPECT_FALSE(MP4Reader::parseTrak(withoutDescription, {8, withoutDescription.size()}, kLargeFile, "gpmd"));
}

TEST(MP4Reader, UnusableTracksAreLeftOutAndTheOthersKept) {
    const Bytes tables = join({stsd("gpmd"), stsz(1, 1), stco({0}), stsc({{1, 1}})});
    const Bytes good = trak(tkhd(1), mdhd(1000), hdlr("meta"), tables);
    const Bytes stbl = box("stbl", tables);
    // Each broken track differs from `good` in one part, so the reason it is dropped is
    // unambiguous.
    const Bytes noTrackHeader = box("trak", box("mdia", join({mdhd(1000), hdlr("meta"), box("minf", stbl)})));
    const Bytes noHandler = box("trak", join({tkhd(2), box("mdia", join({mdhd(1000), box("minf", stbl)}))}));
    const Bytes noSampleTable = box("trak", join({tkhd(3), box("mdia", join({mdhd(1000), hdlr("meta")}))}));
    const Bytes zeroTimescale = trak(tkhd(4), mdhd(0), hdlr("meta"), tables);
    // Fixed fields that their boxes do not hold: a track header cut before its identifier, a handler box
    // cut before the handler type.
    const Bytes shortHeader = trak(box("tkhd", Bytes(10, 0)), mdhd(1000), hdlr("meta"), tables);
    const Bytes shortHandler = trak(tkhd(6), mdhd(1000), box("hdlr", Bytes(8, 0)), tables);
    // The version byte announces the 64-bit layout, but the body ends before any timescale.
    const Bytes shortMediaHeader = trak(tkhd(7), box("mdhd", Bytes{1, 0, 0, 0}), hdlr("meta"), tables);
    // A good track stands at both ends, so the second is found only if parsing continues past
    // every broken one. The `udta` box checks that other box types are passed over. Both good
    // tracks have identifier 1, and duplicates are kept.
    const Bytes moov = join({good, noTrackHeader, box("udta", {}), noHandler, noSampleTable, zeroTimescale, shortHeader,
                             shortHandler, shortMediaHeader, good});
    const auto tracks = MP4Reader::parseMoov(moov, kLargeFile);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].trackID, 1u);
    EXPECT_EQ(tracks[1].trackID, 1u);
    EXPECT_TRUE(MP4Reader::parseMoov(zeroTimescale, kLargeFile).empty());
}

// An entry count is trusted only as far as the box has bytes for whole entries.
TEST(MP4Reader, TablesCountingMoreEntriesThanTheirBoxHoldsAreCut) {
    struct Case {
        const char* name;
        Bytes tables;
        size_t samples;
    };
    // One byte of 4-bit fields gives two samples, and three bytes of 16-bit fields give one, the
    // odd byte being ignored. An `stsc` with no readable run places nothing, while an `stts`
    // without entries costs only the times, so its three samples remain.
    const std::vector<Case> cases = {
        {"stsz", join({stsz(0, 0xFFFFFFFF, {4, 4}), stco({0}), stsc({{1, 100}})}), 2},
        {"stz2 of 4 bits", join({stz2(4, 0xFFFFFFFF, {0x11}), stco({0}), stsc({{1, 100}})}), 2},
        {"stz2 of 16 bits, half an entry", join({stz2(16, 2, {0, 1, 0}), stco({0}), stsc({{1, 100}})}), 1},
        {"stco", join({stsz(1, 10), stco({0, 1}, 0xFFFFFFFF), stsc({{1, 1}})}), 2},
        {"stsc", join({stsz(1, 10), stco({0, 1, 2}), box("stsc", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})}), 0},
        {"stts", join({stsz(1, 3), stco({0}), stsc({{1, 3}}), box("stts", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})}), 3},
        {"tables too short for their counts",
         join({box("stsz", {0, 0, 0, 0, 0, 0, 0, 4}), box("stco", {0, 0}), box("stsc", {0}), stsd("gpmd")}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto track = parsed(c.tables);
        ASSERT_TRUE(track);
        EXPECT_EQ(track->samples.size(), c.samples);
    }
}

// A uniform size is stored once, so the length of `stsz` says nothing about its count. The count
// is instead held to the smallest of the stated count, the file size divided by the sample size,
// the samples timed by `stts` and the samples that `stsc` places in the listed chunks. Otherwise a
// tiny table could expand to over four billion samples.
TEST(MP4Reader, AUniformSizeClaimsNoMoreSamplesThanTheFileAndTheOtherTablesHold) {
    struct Case {
        const char* name;
        Bytes tables;
        std::uint64_t fileSize;
        size_t samples;
    };
    constexpr std::uint32_t kAll = 0xFFFFFFFF;
    // The first case allows 50000 / 1000 = 50 samples. In the others the file would hold 2^32
    // samples of one byte, more than kAll, so another table decides: 2 + 3 = 5 timed samples, 2
    // chunks × 3 = 6 placed ones, or 1 + 1 + 4 = 6 over two runs. A missing `stts` sets no limit.
    const std::vector<Case> cases = {
        {"the file's bytes", join({stsz(1000, kAll), stco({0}), stsc({{1, kAll}}), stts({{kAll, 1}})}), 50'000, 50},
        // A track box of a few hundred bytes in a 4 GB file: one timed sample backs one sample.
        {"the timed samples", join({stsz(1, kAll), stco({0}), stsc({{1, kAll}}), stts({{1, 1001}})}), 1ull << 32, 1},
        {"the timed samples of every run",
         join({stsz(1, kAll), stco({0}), stsc({{1, kAll}}), stts({{2, 1001}, {3, 1000}})}), 1ull << 32, 5},
        {"the placed samples", join({stsz(1, kAll), stco({0, 10}), stsc({{1, 3}}), stts({{kAll, 1}})}), 1ull << 32, 6},
        {"the placed samples of every run",
         join({stsz(1, kAll), stco({0, 10, 20}), stsc({{1, 1}, {3, 4}}), stts({{kAll, 1}})}), 1ull << 32, 6},
        {"the placed samples without a time-to-sample table", join({stsz(1, kAll), stco({0}), stsc({{1, 7}})}),
         1ull << 32, 7},
        {"the count itself", join({stsz(1, 3), stco({0}), stsc({{1, kAll}}), stts({{kAll, 1}})}), 1ull << 32, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto track = parsed(c.tables, 1000, c.fileSize);
        ASSERT_TRUE(track);
        EXPECT_EQ(track->samples.size(), c.samples);
    }
}

TEST(MP4Reader, WalksBoxesUntilTheFirstMalformedOne) {
    Bytes huge64;  // a 64-bit size that does not fit a signed 64-bit integer
    put(huge64, 1, 4);
    put(huge64, "free");
    put(huge64, 0xFFFFFFFFFFFFFFF0, 8);
    struct Case {
        const char* name;
        Bytes tail;
    };
    // Each tail follows a valid 12-byte `ftyp`, which must still be returned. The size of 40 has
    // only 8 bytes left to cover.
    const std::vector<Case> cases = {
        {"size below the header", {0, 0, 0, 7, 'f', 'r', 'e', 'e'}},
        {"size past the range", {0, 0, 0, 40, 'f', 'r', 'e', 'e'}},
        {"64-bit size below 16", {0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 8}},
        {"64-bit size cut short", {0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0}},
        {"64-bit size beyond any position", huge64},
        {"a header cut short", {0, 0, 0}},
    };
    const Bytes first = box("ftyp", {1, 2, 3, 4});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = join({first, c.tail});
        const auto found = MP4Reader::boxes(data, {0, data.size()});
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0], (MP4Reader::Box{"ftyp", {8, 12}}));
    }

    // The large box takes 16 + 2 = 18 bytes, so the next header spans 18 to 26 and its one-byte
    // body is 26 to 27.
    const Bytes data = join({largeBox("mdat", {9, 9}), {0, 0, 0, 0, 'f', 'r', 'e', 'e', 5}});
    const auto found = MP4Reader::boxes(data, {0, data.size()});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (MP4Reader::Box{"mdat", {16, 18}}));
    EXPECT_EQ(found[1], (MP4Reader::Box{"free", {26, 27}}));  // size 0 runs to the end of the range
    const Bytes strange = box(std::string_view("\xA9xyz"), {});
    // 0xA9 alone is not valid UTF-8, so the type carries the replacement character U+FFFD, three
    // bytes in UTF-8, in its place.
    EXPECT_EQ(MP4Reader::boxes(strange, {0, strange.size()})[0].type, "\xEF\xBF\xBDxyz");

    // The list is a path of nested types, and the result is the body range of the last one. The
    // two bytes inside `mdat` cannot hold a box header, so the second lookup fails.
    EXPECT_EQ(MP4Reader::child(data, {0, data.size()}, {"free"}), (ByteRange{26, 27}));
    EXPECT_FALSE(MP4Reader::child(data, {0, data.size()}, {"mdat", "stbl"}));
}

// The base class needs its leading `::`, since inside this namespace plain `testing` means
// quarrow::testing.
class MP4File : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const Bytes& bytes) {
        const auto path = dir_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a test opens the path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Expects the invalidFile error whose message names the file without its directory.
    static void expectNoMoov(const std::filesystem::path& path) {
        try {
            MP4Reader::tracks(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const QuarrowError& error) {
            EXPECT_EQ(error.kind(), QuarrowError::Kind::invalidFile);
            EXPECT_EQ(error.what(), path.filename().string() + ": no moov box");
        }
    }

    testing::ScratchDirectory dir_;
};

TEST_F(MP4File, FindsMoovAfterLargeMediaData) {
    // A 6 GB media box with a 64-bit size, left as a hole: it is skipped with one step, never read.
    ChapterFile chapter = ChapterFile::of({{1, 2, 3, 4}, {5, 6, 7, 8}});
    chapter.largeSizes = true;
    // 60 samples of 50,000,000 bytes precede each payload, 3 GB per payload. The first payload
    // lies at 20 + 16 + 3,000,000,000, and the second at 6,000,000,040, beyond 32 bits.
    // `largeSizes` is required here, as writeChapter throws for such an `mdat` without it.
    chapter.media = {{"vide", "hvc1", 60000, 1001, 60, 50'000'000}};
    const auto path = dir_ / "GX010001.MP4";
    const std::uint64_t mdatSize = writeChapter(path, chapter);
    ASSERT_GT(mdatSize, std::uint64_t{1} << 32);

    const auto tracks = MP4Reader::tracks(path);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].format, "hvc1");
    EXPECT_EQ(tracks[0].samples.size(), 120u);
    const MP4Track& metadata = tracks[1];
    EXPECT_EQ(metadata.format, "gpmd");
    EXPECT_EQ(metadata.handler, "meta");
    ASSERT_EQ(metadata.samples.size(), 2u);
    EXPECT_GT(metadata.samples[1].offset, std::uint64_t{1} << 32);

    const base::InputFile file(path);
    EXPECT_EQ(MP4Reader::read(metadata.samples[1], file), (Bytes{5, 6, 7, 8}));
    const auto only = MP4Reader::tracks(path, "gpmd");
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].samples, metadata.samples);
}

TEST_F(MP4File, AMoovOfSizeZeroRunsToTheEndOfTheFile) {
    const Bytes tables = join({stsd("gpmd"), stsz(4, 1), stco({16}), stsc({{1, 1}})});
    Bytes moov = box("moov", trak(tkhd(1), mdhd(1000), hdlr("meta"), tables));
    // Zeroes the 32-bit size. `moov` has to be the last box, because it now claims everything up
    // to the end of the file.
    moov[0] = moov[1] = moov[2] = moov[3] = 0;
    const auto path = write("zero.mp4", join({box("ftyp", {1, 2, 3, 4}), box("free", {}), moov}));
    EXPECT_EQ(MP4Reader::tracks(path).size(), 1u);
}

TEST_F(MP4File, ATruncatedMoovKeepsTheTracksThatAreWhole) {
    ChapterFile chapter = ChapterFile::of({{1, 2, 3, 4}});
    chapter.media = {{"vide", "avc1", 30000, 1001, 2, 100}};
    const auto whole = dir_ / "whole.mp4";
    writeChapter(whole, chapter);
    ASSERT_EQ(MP4Reader::tracks(whole).size(), 2u);

    // The cut falls inside the metadata track, which follows the video track.
    const auto bytes = base::readFile(whole);
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const auto moov = MP4Reader::child(data, {0, data.size()}, {"moov"});
    ASSERT_TRUE(moov);
    const auto inside = MP4Reader::boxes(data, *moov);
    ASSERT_EQ(inside.size(), 2u);
    // Box ranges are positions in the whole file, while moovCut counts from the start of moov's
    // body, hence the subtraction. The cut lands 20 bytes into the body of the metadata track. The
    // writer leaves moov's declared size unchanged, and the same chapter yields the same layout,
    // so the measured position still applies.
    chapter.moovCut = inside[1].body.begin - moov->begin + 20;
    const auto cut = dir_ / "cut.mp4";
    writeChapter(cut, chapter);
    const auto tracks = MP4Reader::tracks(cut);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].format, "avc1");

    // A 64-bit moov size far beyond the file reads only what the file holds.
    const auto path =
        write("huge-moov.mp4", join({{0, 0, 0, 1, 'm', 'o', 'o', 'v', 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                     trak(tkhd(1), mdhd(1000), hdlr("meta"), stsz(1, 0))}));
    EXPECT_EQ(MP4Reader::tracks(path).size(), 1u);
}

TEST_F(MP4File, AMoovLargerThanAnyRecordingsIndexIsRefusedUnread) {
    // 200 MB of moov, left as a hole in a sparse file: refused before anything of it is read.
    Bytes header = box("ftyp", {1, 2, 3, 4});
    // 200 × 2^20 = 209,715,200 bytes. The expected message counts in units of 2^20, which gives
    // 200 MB.
    put(header, 200u << 20, 4);
    put(header, "moov");
    const auto path = write("big-moov.mp4", header);
    std::filesystem::resize_file(path, 8 + (200u << 20));
    EXPECT_THAT(
        [&] { MP4Reader::tracks(path); },
        ::testing::ThrowsMessage<QuarrowError>(::testing::StrEq("big-moov.mp4: moov box of 200 MB is too large")));
}

// A malformed box ends the search, so the `moov` after the 4-byte size in tiny-size.mp4 is not
// reached. In past-end.mp4 the first box claims 4096 bytes of a 16-byte file. A `moov` with an
// empty body counts as none, and a file that does not exist raises FileError instead.
TEST_F(MP4File, FilesWithoutAWholeMoovHeaderHaveNoMoov) {
    expectNoMoov(write("empty.mp4", {}));
    expectNoMoov(write("short.mp4", {0, 0, 0, 8, 'f', 't', 'y'}));
    expectNoMoov(write("nomoov.mp4", join({box("ftyp", {1}), box("mdat", Bytes(100, 0))})));
    expectNoMoov(write("tiny-size.mp4", join({box("ftyp", {1}), {0, 0, 0, 4, 'f', 'r', 'e', 'e'}, box("moov", {})})));
    expectNoMoov(write("cut-large.mp4", join({box("ftyp", {1}), {0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0}})));
    expectNoMoov(write("large-below-16.mp4", join({{0, 0, 0, 1, 'm', 'd', 'a', 't'}, Bytes(7, 0), {8}})));
    // A box running past the end hides whatever follows.
    expectNoMoov(write("past-end.mp4", join({{0, 0, 0x10, 0, 'm', 'd', 'a', 't'}, box("moov", {})})));
    expectNoMoov(write("empty-moov.mp4", join({box("ftyp", {1}), box("moov", {})})));
    EXPECT_THROW(MP4Reader::tracks(dir_ / "missing.mp4"), base::FileError);
}

TEST(MP4ReaderRealFile, ReadsTheTracksOfACameraFile) {
    const auto tracks = MP4Reader::tracks(testing::sharedFixture("camera/max-heromode.mp4"));
    ASSERT_EQ(tracks.size(), 5u);
    std::vector<std::string> formats;
    for (const auto& track : tracks) formats.push_back(track.format);
    // Tracks come in file order, which the indices 0 and 3 below rely on.
    EXPECT_EQ(formats, (std::vector<std::string>{"avc1", "mp4a", "tmcd", "gpmd", "fdsc"}));

    const MP4Track& video = tracks[0];
    EXPECT_EQ(video.trackID, 1u);
    EXPECT_EQ(video.handler, "vide");
    EXPECT_EQ(video.timescale, 90000u);
    ASSERT_EQ(video.samples.size(), 315u);
    EXPECT_EQ(video.samples[0], (MP4Sample{800, 80831, 0, 3003.0 / 90000}));
    EXPECT_EQ(video.samples[314].offset, 3626944u);
    // Constant deltas of 3003 ticks put frame 314 at 942942 / 90000, about 10.48 s. The product is
    // formed before the division, which keeps the comparison exact.
    EXPECT_EQ(video.samples[314].time, 314 * 3003.0 / 90000);

    const MP4Track& metadata = tracks[3];
    EXPECT_EQ(metadata.trackID, 4u);
    EXPECT_EQ(metadata.handler, "meta");
    EXPECT_EQ(metadata.timescale, 1000u);
    ASSERT_EQ(metadata.samples.size(), 11u);
    EXPECT_EQ(metadata.samples[0], (MP4Sample{417048, 6188, 0, 1.001}));
    // Ten payloads of 1.001 s come before this one, so it starts at 10.01 s. Its own delta is
    // shorter, 533 ticks of 1/1000 s.
    EXPECT_EQ(metadata.samples[10], (MP4Sample{3634470, 4140, 10.01, 0.533}));
}

}  // namespace
}  // namespace quarrow
