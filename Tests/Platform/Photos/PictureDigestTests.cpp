/*
 * Checks that a picture's digest follows its stored picture data and ignores the metadata around
 * it. Real and generated photos are edited with command-line tools and digested before and after.
 * For the structure tests, small builders put together JPEG, PNG, TIFF and HEIF files as strings,
 * or libtiff writes them, and each file is paired with the exact bytes whose digest it must give,
 * or with none. One table runner then compares the two. TIFF has a second digest, of its layout,
 * which is checked where first strips coincide. Files in a scratch folder are reused under the
 * same name within a test, so the order of steps matters there.
 */
#include "PhotoFixtures.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Photos/ImageError.h"
#include "Platform/Photos/ImageFile.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quarrow::photos {
namespace {

namespace fs = std::filesystem;
using namespace quarrow::testing::photos;
using quarrow::testing::ScratchDirectory;
using quarrow::testing::sharedFixture;

// Views the string's bytes in place, without a copy, so that a test can hand over a file it built
// in memory.
std::optional<std::string> digestOf(const std::string& bytes) {
    return ImageFile::pictureDigest({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The plain digest of known bytes. Comparing it with `digestOf` shows exactly which bytes of a
// file the picture digest covers.
std::string hexOf(const std::string& bytes) {
    return base::digestHex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The low `bytes` bytes of `value`, most significant first: be(258, 2) gives 01 02. Higher bits
// are dropped silently, and a count of 0 gives an empty string, which `heifFile` relies on to
// leave out an absent base offset.
std::string be(std::uint64_t value, int bytes) {
    std::string text;
    for (int i = bytes - 1; i >= 0; --i) text += static_cast<char>(value >> (8 * i) & 0xff);
    return text;
}

// Repeatable filler that differs by seed: pattern(3, 1) is 7, 38, 69. The i / 251 term shifts the
// sequence as it goes on; without it the bytes would repeat every 255, and data taken from a wrong
// offset could look right.
std::string pattern(std::size_t length, unsigned seed) {
    std::string bytes(length, '\0');
    // No 0xFF: a JPEG scan of these bytes holds no marker.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) % 255);
    return bytes;
}

// Gives the tools a file they may edit in place. The owner's write bit is added because a copy can
// take over the mode of a read-only fixture, and an existing target is replaced because the edited
// copy keeps one name per extension.
fs::path copied(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
    return to;
}

// Checks two things at once: reading by path and from memory agree on each photo, and no two of
// the photos share a digest.
TEST(PictureDigest, EveryRealPhotoHasOneOfItsOwn) {
    std::set<std::string> digests;
    for (const char* name : {"67-0_length_string.jpg", "Canon_40D.jpg", "DSCN0010.jpg", "image01137.jpg",
                             "portrait_6.jpg", "samplefilehub.heif"}) {
        SCOPED_TRACE(name);
        const fs::path file = sharedFixture(std::string("photos/") + name);
        const auto digest = ImageFile::pictureDigest(file);
        // Stops here without a digest, since the next line dereferences it.
        ASSERT_TRUE(digest);
        EXPECT_EQ(digest->size(), 32u);
        const auto bytes = readAll(file);
        EXPECT_EQ(ImageFile::pictureDigest(std::span<const std::uint8_t>(bytes)), digest);
        digests.insert(*digest);
    }
    // The set drops duplicates, so a size below the six names listed above means that two photos
    // collided.
    EXPECT_EQ(digests.size(), 6u);
}

// What metadata tools do to a photo keeps its fingerprint; the same picture encoded again does not.
TEST(PictureDigest, MetadataToolsKeepItAndAnotherEncodingChangesIt) {
    ScratchDirectory folder;
    std::vector<fs::path> photos;
    for (const char* name :
         {"67-0_length_string.jpg", "Canon_40D.jpg", "DSCN0010.jpg", "image01137.jpg", "portrait_6.jpg"})
        photos.push_back(sharedFixture(std::string("photos/") + name));
    // One ffmpeg test pattern in three containers, so that PNG and TIFF go through the same tools
    // as the JPEG photos.
    photos.push_back(generated(folder / "ffmpeg.jpg", "testsrc=size=64x48"));
    photos.push_back(generated(folder / "ffmpeg.png", "testsrc=size=64x48"));
    photos.push_back(generated(folder / "ffmpeg.tif", "testsrc=size=64x48"));
    // The order counts: each tool works on what the one before it left, and stripping comes last
    // so that there is metadata to remove.
    const std::pair<const char*, std::function<void(const fs::path&)>> tools[] = {
        {"orientation set", [](const fs::path& f) { setMetadata(f, {"set Exif.Image.Orientation 6"}); }},
        {"date changed",
         [](const fs::path& f) { setMetadata(f, {"set Exif.Photo.DateTimeOriginal 2020:01:01 00:00:00"}); }},
        {"EXIF rewritten longer",
         [](const fs::path& f) {
             // The 3000 characters make the metadata much larger, so picture data stored after it
             // moves. A digest that depended on file offsets would change here.
             setMetadata(f, {"set Exif.Image.Artist A rider who writes a long name into every photo",
                             "set Exif.Photo.UserComment charset=Ascii " + std::string(3000, 'x')});
         }},
        {"all metadata stripped",
         [](const fs::path& f) { quarrow::testing::runCommand("exiv2 -q -d a " + quoted(f)); }},
    };
    // One tool after another on one copy, as a photo goes through a rider's tools.
    for (const fs::path& photo : photos) {
        const auto original = ImageFile::pictureDigest(photo);
        ASSERT_TRUE(original) << photo;
        // The extension is kept, but the name is otherwise shared, so each photo overwrites the
        // edited copy of an earlier one of its kind.
        const fs::path copy = copied(photo, folder / ("edited" + photo.extension().string()));
        for (const auto& [name, tool] : tools) {
            SCOPED_TRACE(photo.filename().string() + ", " + name);
            // The bytes before the tool ran, to prove below that it changed the file. If a tool
            // did nothing, an unchanged digest would show nothing.
            const auto before = readAll(copy);
            tool(copy);
            ASSERT_NE(readAll(copy), before);
            EXPECT_EQ(ImageFile::pictureDigest(copy), original);
        }
        SCOPED_TRACE(photo.filename().string() + ", encoded again");
        const fs::path again = folder / ("again" + photo.extension().string());
        // One command for all three kinds: the quality value acts on JPEG, the compression level
        // on PNG and the LZW choice on TIFF. ffmpeg picks the output format from the extension
        // that `again` keeps.
        quarrow::testing::runCommand("ffmpeg -nostdin -v error -y -i " + quoted(photo) +
                                     " -q:v 12 -compression_level 1 -compression_algo lzw " + quoted(again));
        const auto encodedAgain = ImageFile::pictureDigest(again);
        // Needed before the inequality: a missing digest also differs from `original` and would
        // let the check pass.
        ASSERT_TRUE(encodedAgain);
        EXPECT_NE(encodedAgain, original);
    }

    // HEIC from heif-enc, which copies the source's EXIF: a date changed in the source and a thumbnail added keep
    // the primary picture.
    const fs::path source = quadrants(folder / "source.jpg", 64, 48);
    // Has to be encoded before the date is set below, because `setMetadata` changes `source` in
    // place and both encodings read that same file.
    const auto heif = ImageFile::pictureDigest(heic(folder / "plain.heic", source));
    ASSERT_TRUE(heif);
    setMetadata(source, {"set Exif.Photo.DateTimeOriginal 2020:01:01 00:00:00"});
    const fs::path dated = heic(folder / "dated.heic", source);
    // Shows that the new date reached the HEIC file, so that the equal digests on the next line
    // mean something.
    ASSERT_NE(readAll(dated), readAll(folder / "plain.heic"));
    EXPECT_EQ(ImageFile::pictureDigest(dated), heif);
    // Calls the cached encoder directly because `heic` has no parameter for the thumbnail option.
    // The thumbnail is a further picture in the file and must not be taken for the primary one.
    const fs::path thumbnailed = quarrow::testing::copyCachedFile(
        folder / "thumbnailed.heic", "heif-enc -q 90 -t 16 -o \"$out\" \"$in1\"", {source});
    EXPECT_EQ(ImageFile::pictureDigest(thumbnailed), heif);
    // The same four colours with width and height swapped: another picture, so another digest.
    EXPECT_NE(ImageFile::pictureDigest(heic(folder / "other.heic", quadrants(folder / "other.jpg", 48, 64))), heif);
}

// JPEG: segments of a marker and a length, then the scan, whose entropy-coded data may hold stuffed zeros and
// restart markers.
std::string segment(std::uint8_t marker, const std::string& payload) {
    // The two-byte length counts itself but not the marker: a payload of 10 bytes is written with
    // length 12. A payload may therefore have at most 65,533 bytes, as `be` would cut a larger
    // length.
    return std::string("\xFF") + static_cast<char>(marker) + be(payload.size() + 2, 2) + payload;
}

// Start of image, then an application segment, a quantisation table, a frame header, a Huffman
// table and the scan header. It ends with the scan header, so whatever a test appends is read as
// scan data. The payloads are filler: the file has a JPEG's structure but cannot be decoded.
std::string jpegHeaders() {
    return std::string("\xFF\xD8") + segment(0xE1, "Exif\0\0" + pattern(400, 1)) + segment(0xDB, pattern(65, 2)) +
           segment(0xC0, pattern(15, 3)) + segment(0xC4, pattern(30, 4)) + segment(0xDA, pattern(10, 5));
}

// The rows of one structure test: the file's bytes, and the bytes whose digest it must give (none: no digest).
struct Layout {
    const char* name;
    std::string file;
    std::optional<std::string> picture;
};

// Runs each row even after one fails, with its name in the trace, so one run shows all the layouts
// that broke.
void expectDigests(const std::vector<Layout>& layouts) {
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        if (layout.picture) {
            EXPECT_EQ(digestOf(layout.file), hexOf(*layout.picture));
        } else {
            // Demands no digest at all: one made from the part of a cut picture that is left would
            // fail here too.
            EXPECT_EQ(digestOf(layout.file), std::nullopt);
        }
    }
}

// The scan counts only if a marker ends it or if it fills the whole amount read. That is why the
// same cut gives a digest for the long scan and none for the short one.
TEST(PictureDigest, IsOfAJpegsFirstScanUpToTheMarkerThatEndsIt) {
    using namespace std::string_literals;
    const std::string soi = "\xFF\xD8"s;
    const std::string eoi = "\xFF\xD9"s;
    // FF 00 is a data byte with its stuffed zero and FF D3 a restart marker; neither ends the
    // scan. All nine bytes are expected as stored, with the stuffing left in.
    const std::string scan = "\x12\x34\xFF\x00\x56\xFF\xD3\x78\x9A"s;
    const std::string longScan = pattern(70'000, 6);
    // The 70,000 bytes have to exceed `kPictureDigestBytes` for the limit to be tested; if they
    // did not, `substr` would return the whole scan without complaint.
    const std::string read = longScan.substr(0, ImageFile::kPictureDigestBytes);
    // Rows with `jpegHeaders().substr(2)` drop its start marker because `soi` has already written
    // one. In the malformed rows, a length of 65,535 is followed by only 100 bytes, and a length
    // of 1 is less than the two bytes the field itself takes.
    expectDigests({
        {"a scan with a stuffed zero and a restart", jpegHeaders() + scan + eoi, scan},
        {"after a larger EXIF block and fill bytes",
         soi + segment(0xE1, "Exif\0\0"s + pattern(40'000, 7)) + "\xFF\xFF\xFF"s + jpegHeaders().substr(2) + scan + eoi,
         scan},
        {"a progressive picture's first scan",
         jpegHeaders() + scan + segment(0xC4, pattern(20, 8)) + segment(0xDA, pattern(8, 9)) + "\x01\x02"s + eoi, scan},
        {"a scan longer than what is read", jpegHeaders() + longScan + eoi, read},
        {"cut past what is read of a longer scan", jpegHeaders() + longScan, read},
        {"cut inside a short scan", jpegHeaders() + scan, std::nullopt},
        {"an empty scan", jpegHeaders() + eoi, std::nullopt},
        {"no scan", soi + segment(0xE1, pattern(100, 10)) + eoi, std::nullopt},
        {"a segment longer than the file", soi + "\xFF\xE1\xFF\xFF"s + pattern(100, 11), std::nullopt},
        {"a length too short for itself", soi + "\xFF\xE1\x00\x01"s + jpegHeaders().substr(2) + scan + eoi,
         std::nullopt},
    });
}

// PNG: chunks of a length, a type, the data and a CRC (not checked here).
std::string chunk(const std::string& type, const std::string& data) {
    // The length counts the data alone, not the type or the CRC, so 3000 bytes of data make a
    // chunk of 3012.
    return be(data.size(), 4) + type + data + be(0, 4);
}

// Only the first IDAT chunk with data counts. A second is not joined to it, and one after IEND is
// not looked for.
TEST(PictureDigest, IsOfAPngsFirstImageData) {
    using namespace std::string_literals;
    const std::string signature = "\x89PNG\r\n\x1A\n";
    // The text chunk stands before the image data, so a reader has to step over metadata to reach
    // it.
    const std::string header = signature + chunk("IHDR", pattern(13, 1)) + chunk("tEXt", "Comment\0A ride"s);
    const std::string first = pattern(3000, 3);
    const std::string large = pattern(70'000, 4);
    const std::string end = chunk("IEND", "");
    // The cut row keeps 1000 bytes of the chunk, 8 of them length and type, so 992 of the 3000
    // data bytes remain and no digest may come of them. The last row's length is one above the
    // largest that PNG allows, 2^31 - 1.
    expectDigests({
        {"the first of two", header + chunk("IDAT", first) + chunk("IDAT", pattern(100, 5)) + end, first},
        {"an empty one before it", header + chunk("IDAT", "") + chunk("IDAT", first) + end, first},
        {"more than what is read", header + chunk("IDAT", large) + end,
         large.substr(0, ImageFile::kPictureDigestBytes)},
        {"cut inside it", header + chunk("IDAT", first).substr(0, 1000), std::nullopt},
        {"none before the end", header + end + chunk("IDAT", first), std::nullopt},
        {"a length beyond any chunk", header + be(0x80000000, 4) + "IDAT" + first, std::nullopt},
    });
}

// A 16 × 16 grey picture written by libtiff with uncompressed or LZW strips or tiles, and its first strip or
// tile as libtiff reads it raw.
struct Tiff {
    const char* name;
    const char* mode;            // libtiff's: "wl", "wb", "w8l", "w8b"
    std::uint32_t rowsPerStrip;  // 0 for tiles
    std::uint16_t compression;
};

// Writes the picture, closes it, then opens it again to fetch strip or tile 0 undecoded. The
// expected bytes thus come from libtiff and not from the code under test. Returns the whole file
// first and that part second; opening for writing replaces an earlier file at `path`.
std::pair<std::string, std::string> tiffAndFirstPart(const fs::path& path, const Tiff& layout) {
    // TIFF tile sides must be multiples of 16, so at this size one tile is the whole picture.
    constexpr std::uint32_t kSide = 16;
    TIFF* out = TIFFOpen(path.c_str(), layout.mode);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(out, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(out, TIFFTAG_ARTIST, "A rider");
    std::vector<std::uint8_t> pixels(kSide * kSide);
    for (std::uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 16);
    // The tags set here decide whether libtiff lays the file out in strips or tiles, so they have
    // to come before the first pixels are written.
    if (layout.rowsPerStrip) {
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
        for (std::uint32_t row = 0; row < kSide; ++row) TIFFWriteScanline(out, pixels.data() + row * kSide, row);
    } else {
        TIFFSetField(out, TIFFTAG_TILEWIDTH, kSide);
        TIFFSetField(out, TIFFTAG_TILELENGTH, kSide);
        TIFFWriteTile(out, pixels.data(), 0, 0, 0, 0);
    }
    // Closing writes out the directory; the file cannot be read back before that.
    TIFFClose(out);

    TIFF* in = TIFFOpen(path.c_str(), "r");
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // Ample for any first part: the whole picture is 256 bytes uncompressed.
    std::string first(4096, '\0');
    const tmsize_t size =
        layout.rowsPerStrip ? TIFFReadRawStrip(in, 0, first.data(), 4096) : TIFFReadRawTile(in, 0, first.data(), 4096);
    TIFFClose(in);
    // libtiff reports a failed read as -1, which must not reach the resize below as a huge size.
    if (size <= 0) throw std::runtime_error("no first part in " + path.string());
    first.resize(static_cast<std::size_t>(size));
    std::ifstream file(path, std::ios::binary);
    return {std::string(std::istreambuf_iterator<char>(file), {}), first};
}

// The counterpart of `be`, least significant byte first: le(258, 2) gives 02 01.
std::string le(std::uint64_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i) & 0xff);
    return text;
}

// A classic little-endian TIFF of one strip, its directory of `entries` entries (the offset and byte count of the
// strip; the count of them as given) before the strip, whose byte count says `claimed`.
std::string tiffDirectoryFirst(const std::string& strip, std::uint64_t claimed, std::uint64_t entries = 2) {
    // Twelve bytes: tag, field type 4 (a 32-bit number), a count of one, and the value itself in
    // place of an offset.
    const auto entry = [](int tag, std::uint64_t value) { return le(tag, 2) + le(4, 2) + le(1, 4) + le(value, 4); };
    // Header 8, entry count 2, two entries of 12 and the next directory's offset 4: the strip
    // starts at byte 38. Another entry would have to be counted here too.
    constexpr std::uint64_t kStripAt = 8 + 2 + 2 * 12 + 4;
    // Two entries are written whatever `entries` says, so a larger number makes the directory
    // claim bytes it does not have. The zero after "II*" is added separately because a plain
    // literal would end at it.
    return "II*" + std::string(1, '\0') + le(8, 4) + le(entries, 2) + entry(273, kStripAt) + entry(279, claimed) +
           le(0, 4) + strip;
}

TEST(PictureDigest, IsOfATiffsFirstStripOrTileAsStored) {
    ScratchDirectory folder;
    const Tiff layouts[] = {
        {"one strip, little-endian", "wl", 16, COMPRESSION_NONE},
        {"four strips, big-endian", "wb", 4, COMPRESSION_NONE},
        {"LZW strips", "wl", 4, COMPRESSION_LZW},
        {"big TIFF, little-endian", "w8l", 4, COMPRESSION_NONE},
        {"big TIFF, big-endian, one strip", "w8b", 16, COMPRESSION_LZW},
        {"a tile", "wl", 0, COMPRESSION_NONE},
        {"a tile in a big TIFF", "w8b", 0, COMPRESSION_LZW},
    };
    std::vector<Layout> rows;
    for (const Tiff& layout : layouts) {
        // The path is the same for each layout; that works because the file's bytes are already in
        // the string when the next one overwrites it.
        auto [file, first] = tiffAndFirstPart(folder / "picture.tif", layout);
        rows.push_back({layout.name, file, first});
    }
    // Its directory first, as exiv2 writes one, so that a cut reaches the strip alone.
    const std::string strip = pattern(3000, 5);
    const std::string whole = tiffDirectoryFirst(strip, strip.size());
    rows.push_back({"the directory first", whole, strip});
    // The strip is the last thing in the file, so losing one byte takes it from the strip and
    // leaves the directory intact.
    rows.push_back({"cut inside the first strip", whole.substr(0, whole.size() - 1), std::nullopt});
    rows.push_back({"a byte count past the end", tiffDirectoryFirst(strip, strip.size() + 1), std::nullopt});
    rows.push_back({"a byte count of 0", tiffDirectoryFirst(strip, 0), std::nullopt});
    // 5000 entries would need 60,000 bytes, but the file has only 3038.
    rows.push_back({"more entries than the file holds", tiffDirectoryFirst(strip, strip.size(), 5000), std::nullopt});
    std::string lost = whole;
    // Bytes 4 to 7 of the header hold the directory's offset, which now points 100 bytes beyond
    // the end.
    lost.replace(4, 4, le(whole.size() + 100, 4));
    rows.push_back({"a directory past the end", lost, std::nullopt});
    expectDigests(rows);
}

/// A 64 × 64 grey picture written by libtiff in `mode` with strips of `rowsPerStrip` rows (tiles of 16 × 16 for 0),
/// its pixels those of `pixel` (row, column), and an artist of `artist`; with each strip or tile's byte count and raw
/// bytes as libtiff reads them.
struct Parts {
    std::string file;
    // In libtiff's numbering: strips from top to bottom, tiles from left to right and then down.
    // The expected layout digest depends on this order.
    std::vector<std::string> parts;
};
// Works as `tiffAndFirstPart` does, but collects all the parts and takes its pixels from a
// function, so that pictures can differ in chosen rows only. Throws if the file cannot be opened
// or a part cannot be read.
Parts tiffOf(const fs::path& path, const char* mode, std::uint32_t rowsPerStrip, std::uint16_t compression,
             const std::function<std::uint8_t(std::uint32_t, std::uint32_t)>& pixel, const char* artist = "A rider") {
    constexpr std::uint32_t kSide = 64;
    constexpr std::uint32_t kTile = 16;
    TIFF* out = TIFFOpen(path.c_str(), mode);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(out, TIFFTAG_ARTIST, artist);
    std::vector<std::uint8_t> pixels(kSide * kSide);
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x) pixels[y * kSide + x] = pixel(y, x);
    if (rowsPerStrip) {
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        for (std::uint32_t row = 0; row < kSide; ++row) TIFFWriteScanline(out, pixels.data() + row * kSide, row);
    } else {
        TIFFSetField(out, TIFFTAG_TILEWIDTH, kTile);
        TIFFSetField(out, TIFFTAG_TILELENGTH, kTile);
        std::vector<std::uint8_t> tile(kTile * kTile);
        // Cuts the picture into 16 tiles. For the tile at ty = 16, tx = 32, its pixel y = 1, x = 2
        // comes from index 17 * 64 + 34 = 1122.
        for (std::uint32_t ty = 0; ty < kSide; ty += kTile)
            for (std::uint32_t tx = 0; tx < kSide; tx += kTile) {
                for (std::uint32_t y = 0; y < kTile; ++y)
                    for (std::uint32_t x = 0; x < kTile; ++x) tile[y * kTile + x] = pixels[(ty + y) * kSide + tx + x];
                TIFFWriteTile(out, tile.data(), tx, ty, 0, 0);
            }
    }
    TIFFClose(out);

    Parts parts;
    TIFF* in = TIFFOpen(path.c_str(), "r");
    if (!in) throw std::runtime_error("cannot read " + path.string());
    const bool tiled = TIFFIsTiled(in);
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(in) : TIFFNumberOfStrips(in);
    for (std::uint32_t i = 0; i < count; ++i) {
        // As large as the whole uncompressed picture, so a single strip or tile fits; the resize
        // then trims it to the bytes stored.
        std::string part(64 * 64, '\0');
        const tmsize_t size = tiled ? TIFFReadRawTile(in, i, part.data(), static_cast<tmsize_t>(part.size()))
                                    : TIFFReadRawStrip(in, i, part.data(), static_cast<tmsize_t>(part.size()));
        if (size <= 0) throw std::runtime_error("no part " + std::to_string(i) + " in " + path.string());
        part.resize(static_cast<std::size_t>(size));
        parts.parts.push_back(part);
    }
    TIFFClose(in);
    std::ifstream file(path, std::ios::binary);
    parts.file.assign(std::istreambuf_iterator<char>(file), {});
    return parts;
}

std::optional<std::string> layoutOf(const std::string& bytes) {
    return ImageFile::layoutDigest({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Pictures whose first rows are alike (a scanner's border, an export's frame, a clipped sky) share their first strip:
// a TIFF's layout, its parts' sizes and the first bytes of parts spread to its end, tells them apart, whatever its
// metadata, in every form libtiff writes.
TEST(PictureDigest, ATiffsLayoutTellsPicturesWhoseFirstRowsAreAlike) {
    ScratchDirectory folder;
    // The top 8 rows are white, which fills the first strip in each strip layout below. A first
    // tile reaches down to row 15, still above the rows that the variants change.
    const auto scene = [](std::uint32_t y, std::uint32_t x) {
        return static_cast<std::uint8_t>(y < 8 ? 255 : x * 3 + y);
    };
    // Changes rows 60 to 63 only, so a digest that did not reach the end of the picture would miss
    // it.
    const auto otherEnd = [&](std::uint32_t y, std::uint32_t x) {
        return y >= 60 ? static_cast<std::uint8_t>(x) : scene(y, x);
    };
    // Changes rows 30 to 33 only. In uncompressed strips the byte counts stay the same, so here
    // the parts' contents have to tell the pictures apart.
    const auto otherMiddle = [&](std::uint32_t y, std::uint32_t x) {
        return y >= 30 && y < 34 ? static_cast<std::uint8_t>(7) : scene(y, x);
    };
    const Tiff layouts[] = {
        {"strips of 4 rows, little-endian", "wl", 4, COMPRESSION_NONE},
        {"LZW strips of 8 rows, big-endian", "wb", 8, COMPRESSION_LZW},
        {"big TIFF, strips of one row", "w8l", 1, COMPRESSION_NONE},
        {"tiles in a big TIFF", "w8b", 0, COMPRESSION_LZW},
    };
    for (const Tiff& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const auto make = [&](const char* name, const auto& pixel, const char* artist = "A rider") {
            return tiffOf(folder / name, layout.mode, layout.rowsPerStrip, layout.compression, pixel, artist);
        };
        const Parts picture = make("picture.tif", scene);
        const auto layoutDigest = layoutOf(picture.file);
        // Without this, two missing digests would compare equal below.
        ASSERT_TRUE(layoutDigest);
        EXPECT_EQ(layoutOf(make("again.tif", scene, "Another rider").file), layoutDigest) << "its metadata changed";
        for (const auto& [name, pixel] :
             {std::pair<const char*, std::function<std::uint8_t(std::uint32_t, std::uint32_t)>>{"other end.tif",
                                                                                                otherEnd},
              {"other middle.tif", otherMiddle}}) {
            SCOPED_TRACE(name);
            const Parts other = make(name, pixel);
            // The premise of the test: the picture digest cannot tell these two apart, so the
            // layout digest has to.
            EXPECT_EQ(digestOf(other.file), digestOf(picture.file)) << "the first rows alike";
            EXPECT_NE(layoutOf(other.file), layoutDigest);
        }
        // What it is made of, stored in project files: every part's byte count, then each part's first bytes, a
        // share of 256 KiB each, of the parts spread over the picture (all of these few).
        std::string expected;
        // For uncompressed strips of 4 rows this gives "256" and a line break 16 times, followed
        // by the 4096 pixel bytes. All the sizes come before any data, and changing the order or
        // the separator would change the digest.
        for (const auto& part : picture.parts) expected += std::to_string(part.size()) + "\n";
        for (const auto& part : picture.parts) expected += part;
        EXPECT_EQ(layoutDigest, hexOf(expected));
    }
    // Other kinds have their pictures' data whole in their fingerprints.
    for (const char* fixture : {"photos/Canon_40D.jpg", "photos/samplefilehub.heif"})
        EXPECT_EQ(ImageFile::layoutDigest(sharedFixture(fixture)), std::nullopt) << fixture;
    // Lists that point past the file's end tell nothing.
    const std::string strip = pattern(3000, 5);
    EXPECT_EQ(layoutOf(tiffDirectoryFirst(strip, strip.size() + 1)), std::nullopt);
    // The same file with the right count does give a digest, so the refusal above is due to the
    // count alone.
    EXPECT_TRUE(layoutOf(tiffDirectoryFirst(strip, strip.size())));
}

// HEIF: a meta box naming the items, their types, references and places (in the media data or in the meta box's
// own data), and a media data box, written in each layout a writer may choose.
struct HeifItem {
    // Written in two bytes except in a version 2 iloc box, so it has to stay below 65,536.
    std::uint32_t id;
    std::string type;
    std::string data;
    bool inMeta = false;                 // in the idat box, construction method 1
    std::vector<std::uint32_t> sources;  // its "dimg" references
};

HeifItem item(std::uint32_t id, const std::string& type, const std::string& data, bool inMeta = false,
              std::vector<std::uint32_t> sources = {}) {
    return {id, type, data, inMeta, std::move(sources)};
}

// Tests name just the fields they change. Designated initialisers must follow the order of
// declaration, so moving a field can stop the rows below from compiling.
struct HeifLayout {
    int version = 0;  // of the iloc box; at least 1 where an item lies in the meta box
    int offsetSize = 4;
    int baseOffsetSize = 0;     // with one, each item's extents count from its base
    int extents = 1;            // each item's data in this many pieces
    std::size_t exifBytes = 0;  // an Exif item's data before the pictures in the media data
    bool primary = true;
};

// The size counts its own 8-byte header: a payload of 8 bytes is written with size 16.
std::string box(const std::string& type, const std::string& payload) {
    return be(8 + payload.size(), 4) + type + payload;
}

// A box whose payload starts with a version byte and three bytes of flags, here zero.
std::string fullBox(const std::string& type, int version, const std::string& payload) {
    return box(type, static_cast<char>(version) + std::string(3, '\0') + payload);
}

// Builds the file in two passes, because the iloc box holds absolute file offsets that depend on
// the size of the meta box containing it. The items are taken by value, so adding the Exif item
// leaves the caller's list alone; no other item may use its id, 99.
std::string heifFile(std::uint32_t primary, std::vector<HeifItem> items, const HeifLayout& layout) {
    if (layout.exifBytes) items.insert(items.begin(), item(99, "Exif", pattern(layout.exifBytes, 99)));
    int version = layout.version;
    // Only iloc versions from 1 on have the field for the construction method, without which an
    // item could not point into the idat box.
    for (const HeifItem& item : items)
        if (item.inMeta) version = std::max(version, 1);
    // Lays out the meta box for media data starting at `mediaStart`. Its size must not depend on
    // that value, or the offsets found in the second pass would be wrong; fixed-width numbers
    // ensure this.
    const auto meta = [&](std::uint64_t mediaStart) {
        std::string infos, references, locations, idat;
        std::uint64_t media = mediaStart;
        for (const HeifItem& item : items) {
            infos += fullBox("infe", 2, be(item.id, 2) + be(0, 2) + item.type + "name" + std::string(1, '\0'));
            if (!item.sources.empty()) {
                std::string ids;
                for (const std::uint32_t source : item.sources) ids += be(source, 2);
                references += box("dimg", be(item.id, 2) + be(item.sources.size(), 2) + ids);
            }
            // Items in the idat box count from the start of that box's data, the others from the
            // start of the file.
            const std::uint64_t start = item.inMeta ? idat.size() : media;
            const std::uint64_t base = layout.baseOffsetSize ? start : 0;
            // Never more pieces than bytes, so no piece is empty; an item without data, such as
            // the identity item, gets no extents.
            const std::size_t pieces =
                std::min<std::size_t>(static_cast<std::size_t>(layout.extents), item.data.size());
            locations += be(item.id, version == 2 ? 4 : 2);
            if (version > 0) locations += be(item.inMeta ? 1 : 0, 2);
            locations += be(0, 2) + be(base, layout.baseOffsetSize) + be(pieces, 2);
            for (std::size_t piece = 0, done = 0; piece < pieces; ++piece) {
                // The last piece takes the remainder: 5000 bytes in three pieces are 1666, 1666
                // and 1668.
                const std::size_t length = piece + 1 == pieces ? item.data.size() - done : item.data.size() / pieces;
                // With a base, the offset counts from the item's start and the first piece has 0;
                // without one, `base` is 0 and the offset is the full position.
                locations += be(start + done - base, layout.offsetSize) + be(length, 4);
                done += length;
            }
            if (item.inMeta) {
                idat += item.data;
            } else {
                media += item.data.size();
            }
        }
        std::string contents = fullBox("hdlr", 0, be(0, 4) + "pict" + std::string(13, '\0'));
        if (layout.primary) contents += fullBox("pitm", 0, be(primary, 2));
        contents += fullBox("iinf", 0, be(items.size(), 2) + infos);
        if (!references.empty()) contents += fullBox("iref", 0, references);
        // The first byte packs two field widths, offsets in the high half and lengths in the low:
        // 0x44 by default, 0x84 with 8-byte offsets. They must match the widths written into
        // `locations`, or a reader loses its place.
        contents += fullBox("iloc", version,
                            std::string(1, static_cast<char>(layout.offsetSize << 4 | 4)) +
                                std::string(1, static_cast<char>(layout.baseOffsetSize << 4)) +
                                be(items.size(), version == 2 ? 4 : 2) + locations);
        if (!idat.empty()) contents += box("idat", idat);
        return fullBox("meta", 0, contents);
    };
    const std::string type = box("ftyp", "heic" + be(0, 4) + "mif1heic");
    std::string media;
    // Joined in the order in which `meta` counted its offsets; another order would make the items
    // point at each other's data.
    for (const HeifItem& item : items)
        if (!item.inMeta) media += item.data;
    // The first pass serves only to measure the box. The 8 is the header of the mdat box, which
    // lies between the meta box and the first media byte.
    const std::uint64_t mediaStart = type.size() + meta(0).size() + 8;
    return type + meta(mediaStart) + box("mdat", media);
}

TEST(PictureDigest, IsOfAHeifsPrimaryItemOrItsFirstTile) {
    const std::string picture = pattern(5000, 1);
    const std::string large = pattern(70'000, 2);
    const std::string tile = pattern(3000, 3);
    // The explicit length keeps the leading zero bytes, at which a plain literal would end.
    const std::string gridDescriptor = std::string("\0\0\1\1", 4) + be(96, 2) + be(48, 2);
    const std::vector<HeifItem> single = {item(1, "hvc1", picture)};
    // The two tiles hold different bytes, so taking the second one, or the grid's own descriptor,
    // gives a wrong digest.
    const std::vector<HeifItem> grid = {item(1, "grid", gridDescriptor, true, {2, 3}), item(2, "hvc1", tile),
                                        item(3, "hvc1", pattern(3000, 4))};
    std::vector<HeifItem> turnedGrid = grid;
    // Reaching the picture from here takes two steps: identity item 4 refers to grid 1, whose
    // first source is item 2.
    turnedGrid.push_back(item(4, "iden", "", false, {1}));
    const std::string whole = heifFile(1, single, {});
    // The media data comes last in the file, so dropping the final byte cuts the item itself. The
    // grid that lists itself as its source must end without a digest and not be followed for ever,
    // and primary id 7 belongs to no item in the file.
    expectDigests({
        {"one item at 4-byte offsets", whole, picture},
        {"8-byte offsets from 8-byte bases", heifFile(1, single, {.version = 1, .offsetSize = 8, .baseOffsetSize = 8}),
         picture},
        {"32-bit item ids, in three pieces", heifFile(1, single, {.version = 2, .extents = 3}), picture},
        {"after a larger Exif block", heifFile(1, single, {.exifBytes = 20'000}), picture},
        {"a grid whose descriptor lies in the meta box", heifFile(1, grid, {}), tile},
        {"a grid turned by an identity item", heifFile(4, turnedGrid, {}), tile},
        {"more than what is read, in two pieces", heifFile(1, {item(1, "hvc1", large)}, {.extents = 2}),
         large.substr(0, ImageFile::kPictureDigestBytes)},
        {"cut inside the item", whole.substr(0, whole.size() - 1), std::nullopt},
        {"without a primary item", heifFile(1, single, {.primary = false}), std::nullopt},
        {"a grid made of itself", heifFile(1, {item(1, "grid", gridDescriptor, true, {1})}, {}), std::nullopt},
        {"a primary item without a place", heifFile(7, single, {}), std::nullopt},
    });
}

}  // namespace
}  // namespace quarrow::photos
