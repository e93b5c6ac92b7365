/*
 * Checks ImageFile from end to end: pictures are made in a scratch folder or taken from shared
 * fixtures, some are tagged, cut or damaged, and then ImageFile reads them from a path or from
 * bytes in memory. The tests follow properties for size and metadata, image for pixels, cutShort
 * for lost data and pictureDigest for damaged input. Most pixel checks rest on one four-coloured
 * picture, so a turn, mirror or channel swap shows up as a wrong colour in some quarter. Failures
 * are expected as ImageError, often with a fragment of the message. Each test builds its own
 * folder and shares no state with the others.
 */
#include "Platform/Photos/ImageFile.h"

#include "PhotoFixtures.h"
#include "Platform/Photos/ImageError.h"
#include "Support/Fixtures.h"
#include "Support/HostileFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace quarrow::photos {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using namespace quarrow::testing::photos;
using quarrow::testing::ScratchDirectory;
using quarrow::testing::sharedFixture;

// Whether the pixel at `x`, `y` shows `colour`, opaque, within what JPEG's chroma rounding leaves.
::testing::AssertionResult shows(const base::Bitmap& bitmap, int x, int y, Colour colour, int tolerance = 24) {
    // A pixel takes four bytes in the order blue, green, red, alpha. Reading indexes 2, 1, 0, 3
    // puts them in RGBA order, to match `wanted` and the failure text.
    const std::uint8_t* pixel = bitmap.row(y) + x * 4;
    const int got[4] = {pixel[2], pixel[1], pixel[0], pixel[3]};
    const int wanted[4] = {colour.red, colour.green, colour.blue, 255};
    for (int c = 0; c < 4; ++c) {
        // A difference equal to the tolerance still passes, so 0 asks for exact values. Alpha is
        // held to the same tolerance: at 24, anything from 231 up counts as opaque.
        if (std::abs(got[c] - wanted[c]) > tolerance) {
            return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is RGBA " << got[0] << " " << got[1]
                                                 << " " << got[2] << " " << got[3];
        }
    }
    return ::testing::AssertionSuccess();
}

// The colours at the centres of the four quarters: top left, top right, bottom left, bottom right.
void expectQuarters(const base::Bitmap& bitmap, Colour topLeft, Colour topRight, Colour bottomLeft,
                    Colour bottomRight) {
    // A 64 × 48 picture is sampled at x 16 and 48 and y 12 and 36. These points lie far from the
    // borders between quarters, where scaling and JPEG compression mix the colours.
    const int left = bitmap.width() / 4, right = bitmap.width() * 3 / 4;
    const int top = bitmap.height() / 4, bottom = bitmap.height() * 3 / 4;
    EXPECT_TRUE(shows(bitmap, left, top, topLeft));
    EXPECT_TRUE(shows(bitmap, right, top, topRight));
    EXPECT_TRUE(shows(bitmap, left, bottom, bottomLeft));
    EXPECT_TRUE(shows(bitmap, right, bottom, bottomRight));
}

TEST(ImageFile, ReadsSizeAndMetadataWithoutDecoding) {
    ScratchDirectory folder;
    const auto jpeg = quadrants(folder / "tagged.jpg", 64, 48);
    // The values are deliberately untidy: a lower-case latitude reference, seconds written as a
    // fraction and blanks around the model. The expectations below show which of these are kept
    // and which are resolved.
    setMetadata(jpeg, {"set Exif.Image.Orientation 6", "set Exif.Photo.DateTimeOriginal 2023:07:14 09:30:00",
                       "set Exif.Photo.OffsetTimeOriginal +02:00", "set Exif.Image.DateTime 2023:07:15 10:00:00",
                       "set Exif.GPSInfo.GPSLatitude 45/1 30/1 3600/100", "set Exif.GPSInfo.GPSLatitudeRef s",
                       "set Exif.GPSInfo.GPSLongitude 7/1 0/1 0/1", "set Exif.GPSInfo.GPSLongitudeRef W",
                       "set Exif.Image.Model  Canon EOS 40D ", "set Exif.Photo.SubSecTimeOriginal 230"});
    const auto properties = ImageFile::properties(jpeg);
    EXPECT_EQ(properties.format, ImageFormat::jpeg);
    // The size is the stored one: orientation 6 would show this picture as 48 × 64, but properties
    // reports 64 × 48 and leaves the turn to `orientation`.
    EXPECT_EQ(properties.width, 64);
    EXPECT_EQ(properties.height, 48);
    EXPECT_EQ(properties.orientation, 6);
    EXPECT_EQ(properties.dateTimeOriginal, "2023:07:14 09:30:00");
    EXPECT_EQ(properties.offsetTimeOriginal, "+02:00");
    EXPECT_EQ(properties.dateTime, "2023:07:15 10:00:00");
    // Degrees, minutes and seconds become one number: 45 + 30/60 + 36/3600 = 45.51, with 3600/100
    // giving the 36 seconds. An absent value would become 0 and fail here.
    EXPECT_DOUBLE_EQ(properties.latitude.value_or(0), 45.51);
    EXPECT_EQ(properties.latitudeRef, "s");
    // The number stays positive for a western longitude. The hemisphere is found only in the
    // reference, which is passed on as written, so a caller has to combine the two.
    EXPECT_DOUBLE_EQ(properties.longitude.value_or(0), 7);
    EXPECT_EQ(properties.longitudeRef, "W");
    EXPECT_EQ(properties.model, "Canon EOS 40D");  // exiv2 drops the spaces around a value
    EXPECT_EQ(properties.subSecTimeOriginal, "230");

    // The same bytes in memory read the same.
    const auto bytes = readAll(jpeg);
    const auto fromMemory = ImageFile::properties(std::span<const std::uint8_t>(bytes));
    EXPECT_EQ(fromMemory.orientation, 6);
    EXPECT_EQ(fromMemory.latitude, properties.latitude);

    // A HEIF carries its turns in its container: the EXIF orientation that heif-enc copies is not applied
    // again, and the size is the one shown.
    const auto heif = heic(folder / "tagged.heic", jpeg);
    const auto heifProperties = ImageFile::properties(heif);
    EXPECT_EQ(heifProperties.format, ImageFormat::heif);
    EXPECT_EQ(heifProperties.width, 64);
    EXPECT_EQ(heifProperties.height, 48);
    EXPECT_EQ(heifProperties.orientation, 1);
    EXPECT_EQ(heifProperties.dateTimeOriginal, "2023:07:14 09:30:00");
    EXPECT_EQ(heifProperties.subSecTimeOriginal, "230");
    // Applying orientation 6 a second time would swap the sides and give a width of 48.
    EXPECT_EQ(ImageFile::image(heif, std::nullopt)->width(), 64);

    // Without metadata every field is absent.
    const auto plain = ImageFile::properties(quadrants(folder / "plain.png", 30, 20));
    EXPECT_EQ(plain.format, ImageFormat::png);
    EXPECT_EQ(plain.width, 30);
    EXPECT_EQ(plain.orientation, 1);
    // One field that is present is enough to make the whole condition true and fail the check.
    EXPECT_FALSE(plain.dateTimeOriginal || plain.dateTime || plain.latitude || plain.model || plain.subSecTimeOriginal);

    // Cameras pad the fraction of the second with blanks, or write blanks alone.
    for (const auto& [written, read] :
         {std::pair<std::string, std::optional<std::string>>{"\"23  \"", "23"}, {"\"   \"", std::nullopt}}) {
        const auto padded = quadrants(folder / "padded.jpg", 16, 16);
        // The inner quotes are part of the exiv2 command and keep the blanks inside the value,
        // since blanks around an unquoted value are dropped. "23  " must read as "23", and blanks
        // alone as no value at all.
        setMetadata(padded, {"set Exif.Photo.SubSecTimeOriginal Ascii " + written});
        EXPECT_EQ(ImageFile::properties(padded).subSecTimeOriginal, read) << written;
    }
}

TEST(ImageFile, ReadsMetadataThatOnlyXmpCarries) {
    // Only an XMP packet, as image editors leave it: its modification date stands for the TIFF date.
    const auto properties = ImageFile::properties(sharedFixture("photos/image01137.jpg"));
    EXPECT_EQ(properties.width, 88);
    EXPECT_EQ(properties.height, 64);
    EXPECT_EQ(properties.dateTime, "2009:09:14 09:20:45");
    EXPECT_FALSE(properties.dateTimeOriginal);
    EXPECT_EQ(properties.orientation, 1);
}

TEST(ImageFile, TellsTheKindByContentsAndNamesWhatFails) {
    ScratchDirectory folder;
    const auto jpeg = quadrants(folder / "picture.jpg", 32, 32);
    // The name says PNG but the bytes are a JPEG's, so only a reader that looks at the contents
    // reports jpeg.
    std::filesystem::copy_file(jpeg, folder / "misnamed.png");
    EXPECT_EQ(ImageFile::properties(folder / "misnamed.png").format, ImageFormat::jpeg);

    std::ofstream(folder / "notes.jpg") << "not a picture at all";
    EXPECT_THAT([&] { ImageFile::properties(folder / "notes.jpg"); },
                ThrowsMessage<ImageError>(HasSubstr("notes.jpg: is not a JPEG, PNG, HEIF, TIFF or SVG image")));
    EXPECT_THAT([&] { ImageFile::image(folder / "missing.jpg", 100); },
                ThrowsMessage<ImageError>(HasSubstr("missing.jpg: cannot open")));
    // An empty span must end in the ordinary error for an unknown kind. There is no path to name
    // here, so only the reason is expected.
    const std::vector<std::uint8_t> empty;
    EXPECT_THAT([&] { ImageFile::properties(std::span<const std::uint8_t>(empty)); },
                ThrowsMessage<ImageError>(HasSubstr("is not a JPEG, PNG, HEIF, TIFF or SVG image")));

    // Extensions are given without their dot and match in any of the letter cases tried here. An
    // unknown or empty one gives no format and doesn't throw.
    EXPECT_EQ(formatForExtension("JPG"), ImageFormat::jpeg);
    EXPECT_EQ(formatForExtension("Heic"), ImageFormat::heif);
    EXPECT_EQ(formatForExtension("svg"), ImageFormat::svg);
    EXPECT_EQ(formatForExtension("TIF"), ImageFormat::tiff);
    EXPECT_EQ(formatForExtension("tiff"), ImageFormat::tiff);
    EXPECT_EQ(formatForExtension("gif"), std::nullopt);
    EXPECT_EQ(formatForExtension(""), std::nullopt);
}

// A photo's path in a project may name a FIFO, which no one writes, or a device: each is refused before it is
// opened for reading, by the metadata reader and the decoder alike.
TEST(ImageFile, RefusesWhatIsNoRegularFileWithoutWaitingOnIt) {
    ScratchDirectory folder;
    const auto fifo = quarrow::testing::makeFifo(folder / "IMG_0001.jpg");
    // Opening a FIFO for reading blocks until a writer comes, and /dev/zero has no end. A reader
    // that did not check the file type first would hang this test instead of failing it.
    for (const std::filesystem::path& path : {fifo, std::filesystem::path("/dev/zero")}) {
        SCOPED_TRACE(path.string());
        const std::string message = path.string() + ": isn't a regular file";
        EXPECT_THAT([&] { ImageFile::properties(path); }, ThrowsMessage<ImageError>(HasSubstr(message)));
        EXPECT_THAT([&] { ImageFile::image(path, 100); }, ThrowsMessage<ImageError>(HasSubstr(message)));
    }
}

TEST(ImageFile, TurnsThePictureAsItsOrientationSays) {
    ScratchDirectory folder;
    struct Case {
        int orientation;
        Colour topLeft, topRight, bottomLeft, bottomRight;
    };
    // Each row lists the colours as seen after the turn; the stored picture is row 1. Orientation
    // 6 turns it clockwise by a quarter: the stored bottom left, blue, comes to the top left, and
    // the stored top left, red, to the top right. With four different colours no two orientations
    // share a row.
    const Case cases[] = {
        {1, kRed, kGreen, kBlue, kWhite}, {2, kGreen, kRed, kWhite, kBlue}, {3, kWhite, kBlue, kGreen, kRed},
        {4, kBlue, kWhite, kRed, kGreen}, {5, kRed, kBlue, kGreen, kWhite}, {6, kBlue, kRed, kWhite, kGreen},
        {7, kWhite, kGreen, kBlue, kRed}, {8, kGreen, kWhite, kRed, kBlue},
    };
    // A TIFF keeps its orientation in its own directory, where exiv2 writes it too.
    for (const char* extension : {".jpg", ".tif"}) {
        const auto source = quadrants(folder / (std::string("source") + extension), 64, 48);
        for (const auto& [orientation, topLeft, topRight, bottomLeft, bottomRight] : cases) {
            SCOPED_TRACE(std::string(extension) + " " + std::to_string(orientation));
            const auto file = folder / ("turned-" + std::to_string(orientation) + extension);
            // Each orientation gets its own copy because setMetadata changes the file in place.
            std::filesystem::copy_file(source, file);
            setMetadata(file, {"set Exif.Image.Orientation " + std::to_string(orientation)});
            EXPECT_EQ(ImageFile::properties(file).orientation, orientation);
            // Both the full size and a reduced one are read, so the turn has to be right whether
            // or not the picture is scaled.
            for (const std::optional<int> maxPixel : {std::optional<int>(), std::optional<int>(32)}) {
                const auto image = ImageFile::image(file, maxPixel);
                const int longest = maxPixel.value_or(64);
                // Orientations 5 to 8 swap the sides. The 64 × 48 source becomes 48 × 64, or 24 ×
                // 32 when the limit is 32, so the limit applies to the longer side in either
                // position.
                EXPECT_EQ(orientation >= 5 ? image->height() : image->width(), longest);
                EXPECT_EQ(orientation >= 5 ? image->width() : image->height(), longest * 3 / 4);
                expectQuarters(*image, topLeft, topRight, bottomLeft, bottomRight);
            }
        }
    }
}

TEST(ImageFile, DecodesToTheAskedSizeInEveryFormat) {
    ScratchDirectory folder;
    const auto jpeg = quadrants(folder / "large.jpg", 1600, 1200);
    const auto png = quadrants(folder / "large.png", 1600, 1200);
    const auto heif = heic(folder / "large.heic", png);
    struct Case {
        std::optional<int> maxPixel;
        int width, height;
    };
    // The limit binds the longer side and the other follows in proportion: 768 × 3/4 = 576, and 7
    // × 3/4 = 5.25 gives 5. A limit of 1601 is above the picture's own 1600 and must not enlarge
    // it.
    const Case cases[] = {{768, 768, 576}, {100, 100, 75}, {1601, 1600, 1200}, {std::nullopt, 1600, 1200}, {7, 7, 5}};
    for (const auto& file : {jpeg, png, heif}) {
        for (const auto& [maxPixel, width, height] : cases) {
            SCOPED_TRACE(file.filename().string() + " at " + std::to_string(maxPixel.value_or(0)));
            const auto image = ImageFile::image(file, maxPixel);
            EXPECT_EQ(image->width(), width);
            EXPECT_EQ(image->height(), height);
            // Only the 7 × 5 result is left out: its sample points lie within two pixels of the
            // borders between colours, where scaling may blend them.
            if (width >= 16) expectQuarters(*image, kRed, kGreen, kBlue, kWhite);
        }
    }
}

TEST(ImageFile, ReadsEveryKindOfPngAsPremultipliedBGRA) {
    ScratchDirectory folder;
    struct Case {
        const char* format;
        std::vector<std::uint8_t> pixel;
        const char* options;
        std::array<std::uint8_t, 4> bgra;
    };
    // Colours are expected multiplied by alpha: full red at alpha 0x80 gives 0x80 in the red byte,
    // and alpha 0 clears every colour byte. Sixteen-bit samples come down to eight, 0x807f to
    // 0x80. The last row passes the picture through a palette filter, and its colour has to come
    // back unchanged.
    const Case cases[] = {
        {"rgb24", {0x33, 0x66, 0x99}, "", {0x99, 0x66, 0x33, 0xff}},
        {"rgba", {0xff, 0x00, 0x00, 0x80}, "", {0x00, 0x00, 0x80, 0x80}},
        {"rgba", {0x33, 0x66, 0x99, 0x00}, "", {0x00, 0x00, 0x00, 0x00}},
        {"gray", {0x80}, "", {0x80, 0x80, 0x80, 0xff}},
        {"gray16be", {0x80, 0x7f}, "", {0x80, 0x80, 0x80, 0xff}},
        {"rgb48be", {0x33, 0x00, 0x66, 0x00, 0x99, 0x00}, "", {0x99, 0x66, 0x33, 0xff}},
        {"ya8", {0xff, 0x80}, "", {0x80, 0x80, 0x80, 0x80}},
        {"rgb24",
         {0x33, 0x66, 0x99},
         "-vf \"split[a][b];[a]palettegen[p];[b][p]paletteuse\"",
         {0x99, 0x66, 0x33, 0xff}},
    };
    int index = 0;
    for (const auto& [format, pixel, options, bgra] : cases) {
        SCOPED_TRACE(std::string(format) + " " + options);
        // The counter keeps the file names apart, since rgba and rgb24 each occur twice in the
        // table.
        const auto file = flat(folder / ("flat-" + std::to_string(index++) + ".png"), format, pixel, options);
        const auto image = ImageFile::image(file, std::nullopt);
        // This has to stop the test on a wrong width: the next line reads bytes 16 to 19 of row 4,
        // the pixel at x = 4, which a narrower picture might not have.
        ASSERT_EQ(image->width(), 8);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(image->row(4)[16 + c], bgra[c]) << c;
    }
}

TEST(ImageFile, GivesTheRowsBeforeACutAndFailsOnACutHeader) {
    ScratchDirectory folder;
    for (const char* name : {"whole.jpg", "whole.png"}) {
        SCOPED_TRACE(name);
        const auto whole = generated(folder / name, "testsrc2=s=256x256");
        const auto half = truncated(folder / (std::string("half-") + name), whole, 0.5);
        const auto image = ImageFile::image(half, std::nullopt);
        // The size comes from the header, which survives the cut, so the picture keeps all 256
        // rows though only some were read.
        ASSERT_EQ(image->width(), 256);
        ASSERT_EQ(image->height(), 256);
        // Byte 3 is alpha, which tells rows that were read, 255, from rows that were not, 0.
        EXPECT_EQ(image->row(0)[3], 255);  // the top was read
        EXPECT_EQ(image->row(255)[3], 0);  // past the cut nothing is made up
        // Scaled down, the picture keeps its shape.
        EXPECT_EQ(ImageFile::image(half, 64)->height(), 64);

        // With only 2% of the file left, no row can be given. The result must be an error, not a
        // wholly transparent picture.
        const auto header = truncated(folder / (std::string("header-") + name), whole, 0.02);
        EXPECT_THROW(ImageFile::image(header, std::nullopt), ImageError);
    }
}

// A picture whose data stops inside its pixels is told from one that is whole, whatever follows or lacks after
// its last pixel: a motion photo's video after the end, an end marker a writer left out.
TEST(ImageFile, TellsAPictureCutShortInsideItsPixels) {
    ScratchDirectory folder;
    const auto jpeg = generated(folder / "whole.jpg", "testsrc2=s=256x256");
    const auto png = generated(folder / "whole.png", "testsrc2=s=256x256");
    const auto withBytes = [&folder](const char* name, std::vector<std::uint8_t> bytes) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before the path is returned and read.
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return folder / name;
    };
    auto trailed = readAll(jpeg);
    trailed.insert(trailed.end(), 4096, 0x42);
    auto unended = readAll(jpeg);
    // A JPEG's end marker is its last two bytes. Dropping them leaves all the pixel data in place,
    // so the picture must not count as cut.
    unended.resize(unended.size() - 2);
    auto camera = readAll(sharedFixture("photos/DSCN0010.jpg"));
    camera.resize(40'000);  // its picture data starts at 15.9 KB
    const struct {
        const char* name;
        std::filesystem::path file;
        bool cut;
    } rows[] = {
        {"a whole JPEG", jpeg, false},
        {"a whole PNG", png, false},
        {"a JPEG cut in half", truncated(folder / "half.jpg", jpeg, 0.5), true},
        {"a PNG cut in half", truncated(folder / "half.png", png, 0.5), true},
        {"a camera's JPEG, the first 40 KB", withBytes("camera.jpg", camera), true},
        {"a JPEG with more after its end", withBytes("trailed.jpg", trailed), false},
        {"a JPEG without its end marker", withBytes("unended.jpg", unended), false},
        {"a HEIF, which tells nothing", sharedFixture("photos/samplefilehub.heif"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ImageFile::cutShort(row.file), row.cut);
    }
    // A cut inside the header is an error, not an answer of true: cutShort can only judge a
    // picture whose header it can read.
    EXPECT_THROW(ImageFile::cutShort(truncated(folder / "header.jpg", jpeg, 0.02)), ImageError);
}

// The file's frame header (SOF0) rewritten to claim `width` × `height`.
std::vector<std::uint8_t> claimingSize(std::vector<std::uint8_t> jpeg, int width, int height) {
    // After the two marker bytes come a two-byte length and one byte of precision, so height
    // starts at offset 5 and width at 7, high byte first: 30000 is 0x7530, stored as 0x75 0x30.
    // The loop's bound keeps offset 8 inside the data. Only the first match is rewritten, in a
    // copy, so the caller's bytes can be used again.
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    // The failure is recorded but doesn't stop the test, which goes on with the size unchanged.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

TEST(ImageFile, NeverLetsAClaimedSizeDecideTheWork) {
    ScratchDirectory folder;
    const auto small = readAll(quadrants(folder / "small.jpg", 64, 48));

    // 65000 × 65000 is past what any photo has: refused before decoding.
    const auto huge = claimingSize(small, 65000, 65000);
    EXPECT_THAT([&] { ImageFile::properties(std::span<const std::uint8_t>(huge)); },
                ThrowsMessage<ImageError>(HasSubstr("more than a photo may have")));

    // 30000 × 30000 is allowed as a claim, but a file that small holds no picture of it: its data ends in
    // the first rows, scaled down or not.
    const auto large = claimingSize(small, 30000, 30000);
    // Reading properties accepts the claim as it stands, since no memory for pixels depends on it.
    // Decoded in full at four bytes a pixel, the same claim would need 3.6 GB, so image has to
    // refuse it below.
    EXPECT_EQ(ImageFile::properties(std::span<const std::uint8_t>(large)).width, 30000);
    EXPECT_THROW(ImageFile::image(std::span<const std::uint8_t>(large), 768), ImageError);
    EXPECT_THAT([&] { ImageFile::image(std::span<const std::uint8_t>(large), std::nullopt); },
                ThrowsMessage<ImageError>(HasSubstr("too large to decode")));
}

TEST(ImageFile, SurvivesDamagedBytes) {
    ScratchDirectory folder;
    const auto jpeg = quadrants(folder / "tagged.jpg", 48, 32);
    setMetadata(jpeg, {"set Exif.Image.Orientation 6", "set Exif.Photo.DateTimeOriginal 2023:07:14 09:30:00"});
    // exiv2 rewrites a TIFF with its directory first, so that cuts reach its pixels too.
    const auto tiff = quadrants(folder / "tagged.tif", 48, 32);
    setMetadata(tiff, {"set Exif.Image.Orientation 6", "set Exif.Photo.DateTimeOriginal 2023:07:14 09:30:00"});
    for (const auto& file : {jpeg, quadrants(folder / "plain.png", 48, 32), heic(folder / "plain.heic", jpeg), tiff}) {
        const auto original = readAll(file);
        // The fixed seed, set anew for each file, makes every run damage the same bytes, so a
        // failure can be repeated.
        std::mt19937 random(7);
        for (int round = 0; round < 150; ++round) {
            // Every round starts from the intact bytes, so damage doesn't pile up until nothing
            // past the header is reached.
            auto bytes = original;
            for (int flips = 0; flips < 4; ++flips)
                bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
            // Cuts less than a quarter off the end: for 1000 bytes, between 0 and 249. Most of the
            // file stays, so many rounds can get beyond the kind check.
            bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(random() % (bytes.size() / 4)), bytes.end());
            const std::span<const std::uint8_t> damaged(bytes);
            // A result and an ImageError are both accepted; any other exception fails the test.
            // The digest has its own try block so that an error there doesn't skip the decoding
            // below.
            try {
                const auto digest = ImageFile::pictureDigest(damaged);
                EXPECT_TRUE(!digest || digest->size() == 32);
            } catch (const ImageError&) {
            }
            try {
                ImageFile::properties(damaged);
                const auto image = ImageFile::image(damaged, 24);
                // Damage may change the claimed size, but the result must still respect the limit
                // that was asked for.
                EXPECT_LE(std::max(image->width(), image->height()), 24);
            } catch (const ImageError&) {
            }
        }
    }
}

TEST(ImageFile, DrawsSvgAtItsOwnOrTheAskedSize) {
    ScratchDirectory folder;
    const auto write = [&](const char* name, const char* text) {
        std::ofstream(folder / name) << text;
        return folder / name;
    };
    const auto sized = write("sized.svg",
                             "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
                             "height=\"20\"><rect width=\"40\" height=\"20\" fill=\"#ff0000\"/></svg>");
    const auto properties = ImageFile::properties(sized);
    EXPECT_EQ(properties.format, ImageFormat::svg);
    EXPECT_EQ(properties.width, 40);
    EXPECT_EQ(properties.height, 20);
    const auto own = ImageFile::image(sized, std::nullopt);
    EXPECT_EQ(own->width(), 40);
    EXPECT_TRUE(shows(*own, 20, 10, kRed, 0));
    // Unlike the pixel formats, a drawing is enlarged to the asked size: 40 × 20 becomes 400 ×
    // 200. The last pixel, 399,199, must be pure red, which shows that the drawing was scaled too
    // and not just its canvas.
    const auto large = ImageFile::image(sized, 400);
    EXPECT_EQ(large->width(), 400);
    EXPECT_EQ(large->height(), 200);
    EXPECT_TRUE(shows(*large, 399, 199, kRed, 0));

    const auto viewBox = write("viewbox.svg",
                               "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 30 60\"><circle cx=\"15\" "
                               "cy=\"30\" r=\"10\"/></svg>");
    // With no width or height attribute, the size comes from the viewBox: 30 × 60.
    EXPECT_EQ(ImageFile::properties(viewBox).height, 60);
    const auto circle = ImageFile::image(viewBox, std::nullopt);
    EXPECT_EQ(circle->row(0)[3], 0);  // transparent around the drawing
    // The alpha byte of the pixel at 15,30, the circle's centre. With a radius of 10 the circle
    // reaches only from y 20 to 40, which leaves row 0 clear.
    EXPECT_EQ(circle->row(30)[15 * 4 + 3], 255);

    const auto sizeless = write("sizeless.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>");
    // A drawing without any size can still be asked for its properties and reports 0. Only drawing
    // it fails, even with a limit given, as there are no proportions to scale from.
    EXPECT_EQ(ImageFile::properties(sizeless).width, 0);
    EXPECT_THAT([&] { ImageFile::image(sizeless, 100); }, ThrowsMessage<ImageError>(HasSubstr("has no size")));
}

}  // namespace
}  // namespace quarrow::photos
