/*
 * Checks what ImageFile makes of TIFF input: the pixels, the tags and the errors. writeTiff turns
 * a Layout and a pixel function into a file through libtiff, quadrants and generated supply files
 * from ffmpeg, and handMadeTiff assembles the bytes directly where a header has to claim something
 * its data does not hold. Decoded bitmaps are premultiplied BGRA and are mostly compared through
 * shows and expectQuarters, using a picture of four coloured quarters in which a misplaced row,
 * column or channel appears as a wrong colour. Each test keeps its files in its own
 * ScratchDirectory.
 */
#include "PhotoFixtures.h"
#include "Platform/Photos/ImageError.h"
#include "Platform/Photos/ImageFile.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow::photos {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using namespace quarrow::testing::photos;
using quarrow::testing::ScratchDirectory;

// A pixel's samples, as many as the layout has.
using Samples = std::array<std::uint16_t, 4>;

// How libtiff writes a test picture: the tags that decide its layout.
struct Layout {
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    // 8 or 16: the packing code writes whole bytes and has no path for smaller samples.
    std::uint16_t bits = 8;
    // Counts alpha as well, so RGBA is 4 and grey with alpha is 2. More than 4 would run past
    // Samples, and its at() would throw.
    std::uint16_t samples = 3;
    // EXTRASAMPLE_ASSOCALPHA or EXTRASAMPLE_UNASSALPHA for a last sample of alpha; 0 for none.
    std::uint16_t alpha = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    // With PLANARCONFIG_SEPARATE each sample has strips or tiles of its own; otherwise the samples
    // of a pixel lie side by side.
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    // Rows per strip; 0 for one strip. Ignored for tiles.
    std::uint32_t rowsPerStrip = 0;
    // The side of square tiles (a multiple of 16); 0 for strips.
    std::uint32_t tile = 0;
    bool bigTiff = false;
    bool bigEndian = false;
    bool palette = false;  // a colour map of 256 entries: index i is (i, 255 - i, i / 2) in 8 bits
    // Says how the bits of a sample are to be read; the bytes written are the same whatever it
    // holds.
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
};

// `width` × `height` written by libtiff, each pixel's samples (8 or 16 bits each) given by `pixel`.
std::filesystem::path writeTiff(const std::filesystem::path& path, const Layout& layout, int width, int height,
                                const std::function<Samples(int x, int y)>& pixel) {
    // libtiff takes the file's variant from the mode string: "8" asks for BigTIFF, "b" and "l" for
    // big-endian and little-endian. A big-endian BigTIFF is opened with "w8b".
    std::string mode = "w";
    if (layout.bigTiff) mode += "8";
    mode += layout.bigEndian ? "b" : "l";
    TIFF* tiff = TIFFOpen(path.c_str(), mode.c_str());
    if (!tiff) throw std::runtime_error("cannot write " + path.string());
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    // The tags describing a pixel are set before any pixels are written, because libtiff derives
    // its buffer sizes from them. The bit depth also has to precede the colour map, whose length
    // libtiff takes as 2 to the power of that depth.
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planar);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.sampleFormat);
    if (layout.alpha) {
        // The tag takes a count and an array. One entry marks the last sample of the pixel as
        // alpha and tells whether the colours are already multiplied by it.
        const std::uint16_t extra[] = {layout.alpha};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (layout.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    std::vector<std::uint16_t> red(256), green(256), blue(256);
    if (layout.palette) {
        for (int i = 0; i < 256; ++i) {
            // Colour map entries are 16 bits wide, and multiplying by 257 repeats the byte: 200
            // becomes 51400, or 0xc8c8. Blue is halved in whole numbers first, so indices 200 and
            // 201 share the blue value 100.
            red[i] = static_cast<std::uint16_t>(i * 257);
            green[i] = static_cast<std::uint16_t>((255 - i) * 257);
            blue[i] = static_cast<std::uint16_t>(i / 2 * 257);
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    // Planes and samples per buffer trade places: RGB side by side is one plane of 3 samples per
    // pixel, RGB apart is three planes of 1. The loops below serve both arrangements with these
    // two numbers.
    const int planes = layout.planar == PLANARCONFIG_SEPARATE ? layout.samples : 1;
    const int perPixel = layout.planar == PLANARCONFIG_SEPARATE ? 1 : layout.samples;
    const int bytes = layout.bits / 8;
    // The samples of plane `plane` for the pixels x0 … x0 + count - 1 of row y, zero past the picture.
    const auto pack = [&](std::uint8_t* out, int x0, int count, int y, int plane) {
        for (int x = x0; x < x0 + count; ++x) {
            // The pixel function is not called for positions outside the picture. At a width of 50
            // with tiles of 32, the second tile spans columns 32 to 63, and columns 50 to 63 are
            // filled with zeros.
            const Samples values = x < width && y < height ? pixel(x, y) : Samples{};
            for (int s = 0; s < perPixel; ++s, out += bytes) {
                // With planes apart, s stays 0 and the plane number picks the sample; otherwise s
                // walks through the samples of the pixel.
                const std::uint16_t value = values.at(static_cast<std::size_t>(planes > 1 ? plane : s));
                if (bytes == 2) {
                    // Two-byte samples are handed over in the machine's own byte order, and
                    // libtiff swaps them if the file uses the other one.
                    std::memcpy(out, &value, 2);
                } else {
                    *out = static_cast<std::uint8_t>(value);
                }
            }
        }
    };
    if (layout.tile) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tile);
        const auto side = static_cast<int>(layout.tile);
        // TIFFTileSize works from the tags, so it is asked after the tile's width and length are
        // set. A tile has its full size in the file even where the picture ends inside it.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(TIFFTileSize(tiff)));
        for (int plane = 0; plane < planes; ++plane) {
            for (int ty = 0; ty < height; ty += side) {
                for (int tx = 0; tx < width; tx += side) {
                    // Each row of the tile starts side * perPixel * bytes after the one before: 96
                    // bytes for a 32-pixel tile of 8-bit RGB.
                    for (int y = 0; y < side; ++y)
                        pack(buffer.data() + static_cast<std::size_t>(y) * side * perPixel * bytes, tx, side, ty + y,
                             plane);
                    TIFFWriteTile(tiff, buffer.data(), static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty),
                                  0, static_cast<std::uint16_t>(plane));
                }
            }
        }
    } else {
        // The strip height has to be set before the first scanline, since libtiff uses it to
        // decide which strip a row belongs to.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip ? layout.rowsPerStrip : height);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
        for (int plane = 0; plane < planes; ++plane) {
            // Rows go out from top to bottom within one plane before the next plane begins.
            // Compressed strips need this, as libtiff cannot go back to an earlier row of a strip
            // it is encoding.
            for (int y = 0; y < height; ++y) {
                pack(row.data(), 0, width, y, plane);
                TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(plane));
            }
        }
    }
    // Closing flushes the last strip and writes the directory, so the file can be read only after
    // this call.
    TIFFClose(tiff);
    return path;
}

// The quarters picture (red, green, blue, white) in 8-bit RGB samples.
Samples quarterColour(int x, int y, int width, int height) {
    // The middle column and row belong to the right and bottom quarters: at a width of 50, column
    // 24 is still left and column 25 is right.
    const bool right = x >= width / 2;
    const bool bottom = y >= height / 2;
    const Colour colour = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
    return {colour.red, colour.green, colour.blue};
}

::testing::AssertionResult shows(const base::Bitmap& bitmap, int x, int y, Colour colour, int tolerance = 8) {
    const std::uint8_t* pixel = bitmap.row(y) + x * 4;
    // The bitmap stores blue first, so the bytes are reordered to compare with a Colour. Alpha is
    // checked against 255 under the same tolerance, which means a translucent pixel fails too.
    const int got[4] = {pixel[2], pixel[1], pixel[0], pixel[3]};
    const int wanted[4] = {colour.red, colour.green, colour.blue, 255};
    for (int c = 0; c < 4; ++c) {
        if (std::abs(got[c] - wanted[c]) > tolerance) {
            return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is RGBA " << got[0] << " " << got[1]
                                                 << " " << got[2] << " " << got[3];
        }
    }
    return ::testing::AssertionSuccess();
}

// Looks at one pixel in the middle of each quarter, at 1/4 and 3/4 of the width and height.
// Blending along the borders of a scaled picture does not reach that far, so the same check serves
// full-size and reduced images.
void expectQuarters(const base::Bitmap& bitmap, Colour topLeft, Colour topRight, Colour bottomLeft,
                    Colour bottomRight) {
    const int left = bitmap.width() / 4, right = bitmap.width() * 3 / 4;
    const int top = bitmap.height() / 4, bottom = bitmap.height() * 3 / 4;
    EXPECT_TRUE(shows(bitmap, left, top, topLeft));
    EXPECT_TRUE(shows(bitmap, right, top, topRight));
    EXPECT_TRUE(shows(bitmap, left, bottom, bottomLeft));
    EXPECT_TRUE(shows(bitmap, right, bottom, bottomRight));
}

// Every way of laying out the same pixels puts each of them in its place: partial tiles at the right and
// bottom edges, strips of one row and of several, planes apart, compression, both byte orders, BigTIFF.
TEST(TiffDecoder, PutsEveryPixelInPlaceWhateverTheLayout) {
    ScratchDirectory folder;
    struct Case {
        const char* name;
        Layout layout;
    };
    // An uncompressed tile of 32 × 32 RGB pixels has 3072 bytes, three times 1024. The tiles of 16
    // hold 256 bytes per plane, no multiple of 1024, and are compressed.
    const Case cases[] = {
        {"one strip", {}},
        {"strips of one row", {.rowsPerStrip = 1}},
        {"strips of seven rows, LZW", {.compression = COMPRESSION_LZW, .rowsPerStrip = 7}},
        {"Deflate", {.compression = COMPRESSION_ADOBE_DEFLATE}},
        {"PackBits, big-endian", {.compression = COMPRESSION_PACKBITS, .bigEndian = true}},
        // libtiff 4.5.0 refuses, from a file, uncompressed tiles whose size is no multiple of 1024 bytes.
        {"tiles with partial edges", {.tile = 32}},
        {"tiles, planes apart, LZW", {.compression = COMPRESSION_LZW, .planar = PLANARCONFIG_SEPARATE, .tile = 16}},
        {"strips, planes apart", {.planar = PLANARCONFIG_SEPARATE, .rowsPerStrip = 5}},
        {"BigTIFF", {.rowsPerStrip = 4, .bigTiff = true}},
    };
    // Neither side is a multiple of the tile or of most strip heights used here. Strips of seven
    // rows leave a last strip of 38 - 5 × 7 = 3 rows, and tiles of 16 leave 2 columns and 6 rows
    // in the last ones.
    constexpr int kWidth = 50, kHeight = 38;
    for (const auto& [name, tiffLayout] : cases) {
        SCOPED_TRACE(name);
        const auto file = writeTiff(folder / (std::string(name) + ".tif"), tiffLayout, kWidth, kHeight,
                                    [](int x, int y) { return quarterColour(x, y, kWidth, kHeight); });
        const auto properties = ImageFile::properties(file);
        EXPECT_EQ(properties.format, ImageFormat::tiff);
        EXPECT_EQ(properties.width, kWidth);
        EXPECT_EQ(properties.height, kHeight);
        const auto image = ImageFile::image(file, std::nullopt);
        ASSERT_EQ(image->width(), kWidth);
        ASSERT_EQ(image->height(), kHeight);
        // Exact at the corners and on both sides of the borders between quarters.
        for (const auto& [x, y] :
             {std::pair{0, 0}, {24, 18}, {25, 18}, {24, 19}, {25, 19}, {49, 37}, {49, 0}, {0, 37}}) {
            const Samples wanted = quarterColour(x, y, kWidth, kHeight);
            EXPECT_TRUE(shows(*image, x, y,
                              {static_cast<std::uint8_t>(wanted[0]), static_cast<std::uint8_t>(wanted[1]),
                               static_cast<std::uint8_t>(wanted[2])},
                              0));
        }
        // Bytes in memory read the same as the file.
        const auto bytes = readAll(file);
        const auto fromMemory = ImageFile::image(std::span<const std::uint8_t>(bytes), std::nullopt);
        // Both calls decode at full size, so the two bitmaps have equal dimensions and can be
        // compared as one block of bytes.
        EXPECT_EQ(std::memcmp(fromMemory->data(), image->data(), image->byteCount()), 0);
    }
}

// Each kind of sample comes out as premultiplied BGRA, exactly.
TEST(TiffDecoder, ReadsEveryKindOfSampleAsPremultipliedBGRA) {
    ScratchDirectory folder;
    struct Case {
        const char* name;
        Layout layout;
        Samples pixel;
        std::array<std::uint8_t, 4> bgra;
    };
    // Samples are listed in file order and results as blue, green, red, alpha. For unassociated
    // RGBA, blue 0x80 under alpha 0x80 becomes 128 × 128 / 255, about 64 or 0x40, while red 0xff
    // becomes 0x80. White at zero inverts: 0xff - 0x30 = 0xcf. Palette index 200 looks up red 200,
    // green 55 and blue 100. The 16-bit values repeat one byte, so reducing them to 8 bits leaves
    // no rounding.
    const Case cases[] = {
        {"RGB 8", {}, {0x33, 0x66, 0x99}, {0x99, 0x66, 0x33, 0xff}},
        {"RGB 16", {.bits = 16}, {0x3333, 0x6666, 0x9999}, {0x99, 0x66, 0x33, 0xff}},
        {"grey 8", {.photometric = PHOTOMETRIC_MINISBLACK, .samples = 1}, {0x80}, {0x80, 0x80, 0x80, 0xff}},
        {"grey 16",
         {.photometric = PHOTOMETRIC_MINISBLACK, .bits = 16, .samples = 1},
         {0x8080},
         {0x80, 0x80, 0x80, 0xff}},
        {"grey, white at zero",
         {.photometric = PHOTOMETRIC_MINISWHITE, .samples = 1},
         {0x30},
         {0xcf, 0xcf, 0xcf, 0xff}},
        {"palette", {.photometric = PHOTOMETRIC_PALETTE, .samples = 1, .palette = true}, {200}, {100, 55, 200, 0xff}},
        {"RGBA, unassociated",
         {.samples = 4, .alpha = EXTRASAMPLE_UNASSALPHA},
         {0xff, 0x00, 0x80, 0x80},
         {0x40, 0x00, 0x80, 0x80}},
        {"RGBA, associated",
         {.samples = 4, .alpha = EXTRASAMPLE_ASSOCALPHA},
         {0x40, 0x20, 0x10, 0x80},
         {0x10, 0x20, 0x40, 0x80}},
        {"RGBA 16, unassociated, transparent",
         {.bits = 16, .samples = 4, .alpha = EXTRASAMPLE_UNASSALPHA},
         {0xffff, 0xffff, 0xffff, 0},
         {0, 0, 0, 0}},
        {"grey and alpha",
         {.photometric = PHOTOMETRIC_MINISBLACK, .samples = 2, .alpha = EXTRASAMPLE_UNASSALPHA},
         {0xff, 0x80},
         {0x80, 0x80, 0x80, 0x80}},
        // Colours stored above their alpha are no premultiplied colour: held to it.
        {"RGBA, associated, colour above alpha",
         {.samples = 4, .alpha = EXTRASAMPLE_ASSOCALPHA},
         {0xff, 0x10, 0x00, 0x80},
         {0x00, 0x10, 0x80, 0x80}},
        {"CMYK",
         {.photometric = PHOTOMETRIC_SEPARATED, .samples = 4},
         {0x00, 0xff, 0xff, 0x00},
         {0x00, 0x00, 0xff, 0xff}},
    };
    int index = 0;
    for (const auto& [name, layout, pixel, bgra] : cases) {
        SCOPED_TRACE(name);
        // The picture is flat, so the position within it does not matter. The structured binding
        // is captured through an initializer, which gives the lambda a reference of its own to the
        // samples.
        const auto file = writeTiff(folder / ("kind-" + std::to_string(index++) + ".tif"), layout, 8, 8,
                                    [&pixel = pixel](int, int) { return pixel; });
        const auto image = ImageFile::image(file, std::nullopt);
        ASSERT_EQ(image->width(), 8);
        // Byte 16 of row 4 begins pixel (4, 4), at four bytes to a pixel.
        for (int c = 0; c < 4; ++c) EXPECT_EQ(image->row(4)[16 + c], bgra[c]) << c;
    }
}

// Another encoder's TIFFs: ffmpeg writes RGB from a PPM and subsampled YCbCr from a YUV source.
TEST(TiffDecoder, ReadsWhatAnotherEncoderWrites) {
    ScratchDirectory folder;
    const auto rgb = quadrants(folder / "quarters.tif", 64, 48);
    expectQuarters(*ImageFile::image(rgb, std::nullopt), kRed, kGreen, kBlue, kWhite);
    // A flat colour is unaffected by the halved chroma resolution, so only the rounding of the
    // conversion to YCbCr and back has to fit in the tolerance of 6.
    const auto ycbcr = generated(folder / "ycbcr.tif", "color=c=0x3366cc:s=40x30,format=yuv420p", "");
    const auto image = ImageFile::image(ycbcr, std::nullopt);
    ASSERT_EQ(image->width(), 40);
    EXPECT_TRUE(shows(*image, 20, 15, {0x33, 0x66, 0xcc}, 6));
}

TEST(TiffDecoder, ReadsTagsAndExifAndTurnsByItsOrientation) {
    ScratchDirectory folder;
    const auto file = quadrants(folder / "tagged.tif", 64, 48);
    setMetadata(file,
                {"set Exif.Image.Orientation 6", "set Exif.Image.Model Canon EOS 40D",
                 "set Exif.Image.DateTime 2023:07:15 10:00:00", "set Exif.Photo.DateTimeOriginal 2023:07:14 09:30:00",
                 "set Exif.GPSInfo.GPSLatitude 45/1 30/1 3600/100", "set Exif.GPSInfo.GPSLatitudeRef N"});
    // The properties give the size as stored, 64 × 48, next to the orientation. Only the decoded
    // image is turned.
    const auto properties = ImageFile::properties(file);
    EXPECT_EQ(properties.format, ImageFormat::tiff);
    EXPECT_EQ(properties.width, 64);
    EXPECT_EQ(properties.height, 48);
    EXPECT_EQ(properties.orientation, 6);
    EXPECT_EQ(properties.model, "Canon EOS 40D");
    EXPECT_EQ(properties.dateTime, "2023:07:15 10:00:00");
    EXPECT_EQ(properties.dateTimeOriginal, "2023:07:14 09:30:00");
    // 45 degrees, 30 minutes and 3600/100 = 36 seconds make 45 + 0.5 + 0.01. A missing latitude
    // counts as 0 and fails the comparison.
    EXPECT_DOUBLE_EQ(properties.latitude.value_or(0), 45.51);
    EXPECT_EQ(properties.latitudeRef, "N");

    // Upright: a quarter turn clockwise, the size swapped, at full size and scaled.
    for (const std::optional<int> maxPixel : {std::optional<int>(), std::optional<int>(32)}) {
        const auto image = ImageFile::image(file, maxPixel);
        // The limit applies to the longest side, which is the height after the turn: 64 becomes
        // 32, and 48 becomes 24.
        EXPECT_EQ(image->width(), maxPixel ? 24 : 48);
        EXPECT_EQ(image->height(), maxPixel.value_or(64));
        // A clockwise quarter turn carries the stored bottom left (blue) to the top left and the
        // stored top left (red) to the top right. A turn the other way would put green at the top
        // left.
        expectQuarters(*image, kBlue, kRed, kWhite, kGreen);
    }
}

TEST(TiffDecoder, DecodesToTheAskedSize) {
    ScratchDirectory folder;
    const auto file = writeTiff(folder / "large.tif", Layout{.compression = COMPRESSION_LZW, .tile = 64}, 1000, 600,
                                [](int x, int y) { return quarterColour(x, y, 1000, 600); });
    struct Case {
        std::optional<int> maxPixel;
        int width, height;
    };
    // The height follows the width with rounding: 600 × 99 / 1000 = 59.4 gives 59. A limit of 1001
    // exceeds the picture and leaves it at its size, and a limit of 1 still leaves one row.
    const Case cases[] = {{500, 500, 300}, {99, 99, 59}, {1001, 1000, 600}, {std::nullopt, 1000, 600}, {1, 1, 1}};
    for (const auto& [maxPixel, width, height] : cases) {
        SCOPED_TRACE(maxPixel.value_or(0));
        const auto image = ImageFile::image(file, maxPixel);
        EXPECT_EQ(image->width(), width);
        EXPECT_EQ(image->height(), height);
        // At 1 × 1 the four sample points coincide, so there are no quarters left to compare.
        if (width >= 16) expectQuarters(*image, kRed, kGreen, kBlue, kWhite);
    }
}

// A picture whose rows do not fit in one band is read in several: one strip too large for a band is read in
// parts, strips that fit are read whole. The last rows are past the first band.
TEST(TiffDecoder, ReadsPicturesLargerThanOneBand) {
    ScratchDirectory folder;
    constexpr int kWidth = 8192, kHeight = 2100;
    // The last three rows are solid blue, unlike the white quarter above them at the right edge.
    // Rows lost or repeated near the end therefore change the colour seen there.
    const auto bottomRow = [](int x, int y) {
        return y >= kHeight - 3 ? Samples{0, 0, 255} : quarterColour(x, y, kWidth, kHeight);
    };
    // 0 makes the whole picture one strip. With 64 rows to a strip, 2100 rows make 32 full strips,
    // ending at row 2048, and a last one of 52 rows.
    for (const std::uint32_t rowsPerStrip : {0u, 64u}) {
        SCOPED_TRACE(rowsPerStrip);
        const auto file = writeTiff(folder / ("band-" + std::to_string(rowsPerStrip) + ".tif"),
                                    Layout{.compression = COMPRESSION_ADOBE_DEFLATE, .rowsPerStrip = rowsPerStrip},
                                    kWidth, kHeight, bottomRow);
        const auto image = ImageFile::image(file, std::nullopt);
        ASSERT_EQ(image->height(), kHeight);
        expectQuarters(*image, kRed, kGreen, kBlue, kWhite);
        // Rows 2047 and 2048 lie on either side of a strip border in the second layout. Row 2096
        // is the last one above the blue rows, so white at its right edge shows that the picture
        // has not slipped down or up.
        for (const int y : {2047, 2048, kHeight - 4}) {
            EXPECT_TRUE(shows(*image, 0, y, kBlue, 0)) << y;
            EXPECT_TRUE(shows(*image, kWidth - 1, y, kWhite, 0)) << y;
        }
        EXPECT_TRUE(shows(*image, kWidth - 1, kHeight - 1, kBlue, 0));
    }
}

// A minimal little-endian TIFF of one 8-bit grey strip: its header and one directory, then `data`.
std::vector<std::uint8_t> handMadeTiff(std::uint32_t width, std::uint32_t height, std::uint32_t stripBytes,
                                       const std::vector<std::uint8_t>& data) {
    // The header: "II" for little-endian, the number 42 of the format, and the offset 8 of the
    // directory, which follows at once.
    std::vector<std::uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto put16 = [&](std::uint16_t value) {
        bytes.push_back(static_cast<std::uint8_t>(value));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    const auto put32 = [&](std::uint32_t value) {
        put16(static_cast<std::uint16_t>(value));
        put16(static_cast<std::uint16_t>(value >> 16));
    };
    // Has to equal the number of entry calls below, because both the directory's own count and the
    // data offset are computed from it.
    constexpr std::uint16_t kEntries = 8;
    // 8 bytes of header, 2 of entry count, 8 × 12 of entries and 4 for the next directory's offset
    // put the strip at byte 110.
    const std::uint32_t dataOffset = 8 + 2 + kEntries * 12 + 4;
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        put16(tag);
        put16(type);
        put32(1);
        // Type 3 is a 16-bit value and fills the first half of the four-byte field, with zeros
        // after it; type 4 uses the whole field.
        if (type == 3) {
            put16(static_cast<std::uint16_t>(value));
            put16(0);
        } else {
            put32(value);
        }
    };
    put16(kEntries);
    // TIFF wants the entries in ascending order of tag, so a new one goes in its numeric place.
    // Samples per pixel is left out and defaults to 1.
    entry(TIFFTAG_IMAGEWIDTH, 4, width);
    entry(TIFFTAG_IMAGELENGTH, 4, height);
    entry(TIFFTAG_BITSPERSAMPLE, 3, 8);
    entry(TIFFTAG_COMPRESSION, 3, COMPRESSION_NONE);
    entry(TIFFTAG_PHOTOMETRIC, 3, PHOTOMETRIC_MINISBLACK);
    entry(TIFFTAG_STRIPOFFSETS, 4, dataOffset);
    entry(TIFFTAG_ROWSPERSTRIP, 4, height);
    // The length is written as the caller claims it and is not compared with data.size(), which
    // lets a test describe a strip longer than what follows.
    entry(TIFFTAG_STRIPBYTECOUNTS, 4, stripBytes);
    // An offset of zero ends the chain of directories.
    put32(0);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

TEST(TiffDecoder, RefusesWhatItCannotReadWithTheUsualError) {
    ScratchDirectory folder;
    // Rewritten by exiv2, which puts the directory before the pixels as cameras do (ffmpeg and libtiff put it
    // after them), so that a cut leaves the directory whole.
    const auto whole = quadrants(folder / "whole.tif", 64, 64);
    setMetadata(whole, {"set Exif.Image.Model Scanner"});
    // Half floats, which the RGBA reader does not convert.
    const auto floats = writeTiff(
        folder / "floats.tif",
        Layout{.photometric = PHOTOMETRIC_MINISBLACK, .bits = 16, .samples = 1, .sampleFormat = SAMPLEFORMAT_IEEEFP}, 8,
        8, [](int, int) { return Samples{0x3c00}; });
    // The header claims ten thousand million pixels over 64 bytes of data, and the next one 900
    // million. They hit different limits: the first is refused when its properties are read, the
    // second only when it is decoded.
    const auto huge = handMadeTiff(100000, 100000, 64, std::vector<std::uint8_t>(64, 0x80));
    const auto tooLarge = handMadeTiff(30000, 30000, 64, std::vector<std::uint8_t>(64, 0x80));
    // The length agrees with 16 × 16 pixels, but the data ends after 100 of the 256 bytes.
    const auto shortStrip = handMadeTiff(16, 16, 256, std::vector<std::uint8_t>(100, 0x80));
    const auto lyingStrip = handMadeTiff(16, 16, 0x7fffffff, std::vector<std::uint8_t>(256, 0x80));
    // A strip length past the file's end is read only as far as the picture needs.
    const auto plain = handMadeTiff(16, 16, 256, std::vector<std::uint8_t>(256, 0x80));
    for (const auto& readable : {plain, lyingStrip}) {
        // Byte 60 of row 15 is the blue of the last pixel, so the strip has been read to its end.
        EXPECT_EQ(ImageFile::image(std::span<const std::uint8_t>(readable), std::nullopt)->row(15)[60], 0x80);
    }

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool propertiesRead;  // only the pixels are refused
        const char* reason;
    };
    // Building this list also creates half.tif and header.tif in the folder, and header.tif is
    // opened by path further down.
    const Case cases[] = {
        {"cut inside its pixels", readAll(truncated(folder / "half.tif", whole, 0.5)), true, "cannot be decoded"},
        {"cut inside its header", readAll(truncated(folder / "header.tif", whole, 0.01)), false,
         "is not a readable TIFF image"},
        {"half floats", readAll(floats), true, "cannot be decoded"},
        {"claiming 100 000 × 100 000", huge, false, "claims 100000 × 100000 pixels, more than a photo may have"},
        {"claiming 30 000 × 30 000", tooLarge, true, "is too large to decode"},
        {"a strip shorter than its rows", shortStrip, true, "cannot be decoded"},
    };
    // libtiff's own words go into the error, and nothing to stderr.
    ::testing::internal::CaptureStderr();
    // Reading by path puts the file's name in front of the message. The cases in the loop pass
    // bytes, so their reasons are matched without a name.
    EXPECT_THAT([&] { ImageFile::image(folder / "header.tif", 64); },
                ThrowsMessage<ImageError>(HasSubstr("header.tif: is not a readable TIFF image: Can not read")));
    for (const auto& [name, bytes, propertiesRead, reason] : cases) {
        SCOPED_TRACE(name);
        const std::span<const std::uint8_t> span(bytes);
        if (propertiesRead) {
            EXPECT_EQ(ImageFile::properties(span).format, ImageFormat::tiff);
        } else {
            EXPECT_THAT([&] { ImageFile::properties(span); }, ThrowsMessage<ImageError>(HasSubstr(reason)));
        }
        // Asking for a small image does not get round a refusal: the limit of 64 applies to the
        // result, not to the size the file claims.
        EXPECT_THAT([&] { ImageFile::image(span, 64); }, ThrowsMessage<ImageError>(HasSubstr(reason)));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace quarrow::photos
