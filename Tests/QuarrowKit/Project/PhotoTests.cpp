/*
 * Checks what loading a photo reads from its file: size, dates, position, camera and fingerprint,
 * and which files are refused with which message. It then asks loaded photos for scaled pictures,
 * which come from a cache, also from several threads at once. Shared real photos cover what
 * cameras write, while the edge cases are small pictures made in a scratch folder and given their
 * metadata before the load. Since facts are read at load time, a test that changes a file loads it
 * again to see the change.
 */
#include "QuarrowKit/Project/Photo.h"

#include "Platform/Photos/ImageFile.h"
#include "Platform/Photos/PhotoFixtures.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

namespace quarrow {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using namespace quarrow::testing::photos;
using quarrow::testing::ScratchDirectory;
using quarrow::testing::sharedFixture;

// A missing date becomes "-", so a table can hold expected results as plain text and a failure
// prints a readable time instead of an optional.
std::string iso(std::optional<base::Date> date) { return date ? base::formatISO8601(*date) : "-"; }

TEST(Photo, LoadsTheFactsOfRealPhotos) {
    struct Case {
        const char* file;
        const char* name;
        base::Size size;
        std::optional<std::string> exifDate;  // none: the file's own date stands in
        std::optional<double> latitude, longitude;
        std::optional<std::string> camera;
        int thumbWidth, thumbHeight;
    };
    // The last two numbers are the picture asked for at 768 pixels. The longer side is brought
    // down to 768 and the other follows: 4032 x 2012 gives 2012 * 768 / 4032 = 383.2, so 383.
    // Photos already smaller keep their own size.
    const Case cases[] = {
        {"Canon_40D.jpg", "Canon_40D", {100, 68}, "2008:05:30 15:56:01", {}, {}, "Canon EOS 40D", 100, 68},
        {"DSCN0010.jpg",
         "DSCN0010",
         {640, 480},
         "2008:10:22 16:28:39",
         43.467448,
         11.885127,
         "COOLPIX P6000",
         640,
         480},
        {"portrait_6.jpg", "portrait_6", {450, 600}, {}, {}, {}, {}, 450, 600},
        {"samplefilehub.heif", "samplefilehub", {640, 426}, {}, {}, {}, {}, 640, 426},
        {"image01137.jpg", "image01137", {88, 64}, "2009:09:14 09:20:45", {}, {}, {}, 88, 64},
        {"67-0_length_string.jpg",
         "67-0_length_string",
         {4032, 2012},
         "2016:09:12 10:05:31",
         51.025,
         7.591944,
         "SM-G930F",
         768,
         383},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto photo = Photo::load(sharedFixture(std::string("photos/") + c.file));
        EXPECT_EQ(photo->name(), c.name);
        EXPECT_EQ(photo->pixelSize(), c.size);
        if (c.exifDate) {
            // Both sides read the text in the computer's own zone, so the comparison holds
            // wherever the test runs. A fixed UTC time would hold in one zone only.
            EXPECT_EQ(iso(photo->captureDate()), iso(Photo::exifDate(*c.exifDate, std::nullopt)));
        } else {
            EXPECT_TRUE(photo->captureDate());
        }
        EXPECT_EQ(photo->hasLocation(), c.latitude.has_value());
        // The table gives positions to six decimals, so half a unit of the last one is the
        // tolerance. The line above has already told a missing position from one at 0.
        EXPECT_NEAR(photo->latitude().value_or(0), c.latitude.value_or(0), 5e-7);
        EXPECT_NEAR(photo->longitude().value_or(0), c.longitude.value_or(0), 5e-7);
        EXPECT_EQ(photo->camera(), c.camera);
        const auto thumb = photo->image(768);
        ASSERT_TRUE(thumb);
        EXPECT_EQ(thumb->width(), c.thumbWidth);
        EXPECT_EQ(thumb->height(), c.thumbHeight);
    }
}

TEST(Photo, ReadsTheCaptureTimeWithAndWithoutItsOffset) {
    struct Case {
        std::optional<std::string_view> date, offset;
        const char* zone;
        const char* expected;
    };
    // An offset is subtracted to reach UTC: 09:30 at +02:00 is 07:30, and at -0330, written
    // without a colon, it is 13:00. Without an offset the named zone counts with its summer time,
    // so New York in July is four hours behind and gives 13:30. A day that doesn't exist, such as
    // 30 February, gives no date rather than rolling over into March.
    const Case cases[] = {
        {"2023:07:14 09:30:00", "+02:00", "America/New_York", "2023-07-14T07:30:00Z"},
        {"2023:07:14 09:30:00", "-0330", "UTC", "2023-07-14T13:00:00Z"},
        {"2023:07:14 09:30:00", {}, "Europe/Berlin", "2023-07-14T07:30:00Z"},
        {"2023:07:14 09:30:00", {}, "America/New_York", "2023-07-14T13:30:00Z"},
        {"2023:07:14 09:30:00", "", "UTC", "2023-07-14T09:30:00Z"},
        {"2023:07:14 09:30:00", "+2", "UTC", "2023-07-14T09:30:00Z"},  // an unreadable offset: local time
        {"2023:07:14 09:30:00", "Z", "UTC", "2023-07-14T09:30:00Z"},
        {"2023:02:30 09:30:00", "+02:00", "UTC", "-"},
        {"    :  :     :  :  ", {}, "UTC", "-"},
        {"", "+02:00", "UTC", "-"},
        {{}, "+02:00", "UTC", "-"},
    };
    for (const auto& [date, offset, zone, expected] : cases) {
        EXPECT_EQ(iso(Photo::exifDate(date, offset, zone)), expected) << date.value_or("(none)") << " " << zone;
    }

    ScratchDirectory folder;
    const auto withOffset = quadrants(folder / "offset.jpg", 32, 24);
    // Exif.Image.DateTime is set to another year here, so the expected result also shows that
    // DateTimeOriginal goes first.
    setMetadata(withOffset,
                {"set Exif.Photo.DateTimeOriginal 2023:07:14 09:30:00", "set Exif.Photo.OffsetTimeOriginal +02:00",
                 "set Exif.Image.DateTime 2024:01:01 00:00:00"});
    EXPECT_EQ(iso(Photo::load(withOffset)->captureDate()), "2023-07-14T07:30:00Z");

    // Without an offset the computer's own zone reads it.
    const auto local = quadrants(folder / "local.jpg", 32, 24);
    setMetadata(local, {"set Exif.Photo.DateTimeOriginal 2023:07:14 09:30:00"});
    EXPECT_EQ(iso(Photo::load(local)->captureDate()), iso(Photo::exifDate("2023:07:14 09:30:00", std::nullopt)));

    // With DateTimeOriginal absent, Exif.Image.DateTime stands in, again read in the computer's
    // zone.
    const auto tiffOnly = quadrants(folder / "tiff.jpg", 32, 24);
    setMetadata(tiffOnly, {"set Exif.Image.DateTime 2021:03:04 05:06:07"});
    EXPECT_EQ(iso(Photo::load(tiffOnly)->captureDate()), iso(Photo::exifDate("2021:03:04 05:06:07", std::nullopt)));

    // No date at all: the file's own, which the test has just made.
    const auto before = base::Date::now();
    const auto undated = quadrants(folder / "undated.jpg", 32, 24);
    const auto date = Photo::load(undated)->captureDate();
    ASSERT_TRUE(date);
    // Five seconds either way allow for file times that are coarser than the clock or slightly
    // apart from it.
    EXPECT_GE(*date, before - 5);
    EXPECT_LE(*date, base::Date::now() + 5);

    // The file's own date is the one its copies keep: a copy is born when it is made, and keeps the
    // modification time.
    const timespec taken{1559383200, 0};  // 2019-06-01 10:00:00 UTC
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    const std::array<timespec, 2> times{taken, taken};
    ASSERT_EQ(::utimensat(AT_FDCWD, undated.c_str(), times.data(), 0), 0);
    EXPECT_EQ(Photo::load(undated)->captureDate(), base::Date{1559383200});
}

TEST(Photo, KnowsItsPictureByItsFingerprintAndItsTimeToTheFractionOfASecond) {
    // The fraction of a second is kept as text: "00" is a value of its own and differs from a
    // photo that carries none.
    const std::pair<const char*, std::optional<std::string>> real[] = {
        {"Canon_40D.jpg", "00"},          {"DSCN0010.jpg", std::nullopt},
        {"portrait_6.jpg", std::nullopt}, {"samplefilehub.heif", std::nullopt},
        {"image01137.jpg", std::nullopt}, {"67-0_length_string.jpg", std::nullopt},
    };
    for (const auto& [name, subSeconds] : real) {
        SCOPED_TRACE(name);
        const auto file = sharedFixture(std::string("photos/") + name);
        const auto photo = Photo::load(file);
        ASSERT_TRUE(photo->fingerprint());
        EXPECT_EQ(photo->fingerprint(), photos::ImageFile::pictureDigest(file));
        EXPECT_EQ(photo->cameraSubSeconds(), subSeconds);
    }

    // Frames of one burst: one second, two pictures.
    ScratchDirectory folder;
    struct Frame {
        const char* source;
        const char* subSeconds;  // as the camera writes it
        std::optional<std::string> read;
    };
    // The digits come back as written, so "23" and "230" stay apart although they are the same
    // fraction of a second. "2a" isn't all digits and is dropped, while the date beside it is
    // still read.
    const Frame frames[] = {
        {"testsrc=size=64x48", "23", "23"},
        {"testsrc2=size=64x48", "230", "230"},
        {"smptebars=size=64x48", "2a", std::nullopt},
    };
    std::vector<std::string> fingerprints;
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.subSeconds);
        const auto file = generated(folder / (std::string(frame.subSeconds) + ".jpg"), frame.source);
        setMetadata(file, {"set Exif.Photo.DateTimeOriginal 2023:07:14 09:30:00",
                           std::string("set Exif.Photo.SubSecTimeOriginal ") + frame.subSeconds});
        const auto photo = Photo::load(file);
        // The camera's time has no zone mark, because it is the wall clock as written and isn't
        // converted to UTC.
        EXPECT_EQ(photo->cameraTime(), "2023-07-14T09:30:00");
        EXPECT_EQ(photo->cameraSubSeconds(), frame.read);
        ASSERT_TRUE(photo->fingerprint());
        fingerprints.push_back(*photo->fingerprint());
    }
    EXPECT_NE(fingerprints[0], fingerprints[1]);
    EXPECT_NE(fingerprints[1], fingerprints[2]);

    // A picture whose scan holds nothing still loads, without a fingerprint.
    auto bytes = readAll(quadrants(folder / "whole.jpg", 32, 24));
    // FF DA is the JPEG marker that starts a scan. Its header follows, and then the compressed
    // pixels.
    const std::uint8_t scanHeader[] = {0xFF, 0xDA};
    const auto scan = std::search(bytes.begin(), bytes.end(), std::begin(scanHeader), std::end(scanHeader));
    ASSERT_NE(scan, bytes.end());
    // The two bytes after the marker hold the header's length, high byte first, and count
    // themselves. Marker plus length is therefore where the pixel data starts: with a length of 00
    // 0C, 2 + 12 = 14 bytes stay and all after them goes.
    bytes.erase(scan + 2 + (scan[2] << 8 | scan[3]), bytes.end());
    // The end marker goes back on, so the file is complete in form and isn't taken for one cut
    // short.
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    std::ofstream(folder / "empty-scan.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto empty = Photo::load(folder / "empty-scan.jpg");
    EXPECT_EQ(empty->pixelSize(), (base::Size{32, 24}));
    EXPECT_FALSE(empty->fingerprint());
}

TEST(Photo, ReadsPositionAndCamera) {
    ScratchDirectory folder;
    struct Case {
        const char* name;
        std::vector<std::string> metadata;
        std::optional<double> latitude, longitude;
        std::optional<std::string> camera;
    };
    // Degrees, minutes and seconds add up as 45 + 30/60 = 45.5 and 73 + 15/60 = 73.25, and S or W
    // in either case makes them negative. Zero for both counts as no position. A zero denominator
    // spoils the latitude alone, and a longitude of degrees only still reads as 7. Camera names
    // lose their outer spaces but keep the inner ones.
    const Case cases[] = {
        {"south-west",
         {"set Exif.GPSInfo.GPSLatitude 45/1 30/1 0/1", "set Exif.GPSInfo.GPSLatitudeRef s",
          "set Exif.GPSInfo.GPSLongitude 73/1 15/1 0/1", "set Exif.GPSInfo.GPSLongitudeRef w"},
         -45.5,
         -73.25,
         {}},
        {"north-east",
         {"set Exif.GPSInfo.GPSLatitude 45/1 30/1 0/1", "set Exif.GPSInfo.GPSLatitudeRef N",
          "set Exif.GPSInfo.GPSLongitude 73/1 15/1 0/1", "set Exif.GPSInfo.GPSLongitudeRef E"},
         45.5,
         73.25,
         {}},
        {"null-island",
         {"set Exif.GPSInfo.GPSLatitude 0/1 0/1 0/1", "set Exif.GPSInfo.GPSLatitudeRef N",
          "set Exif.GPSInfo.GPSLongitude 0/1 0/1 0/1", "set Exif.GPSInfo.GPSLongitudeRef E"},
         {},
         {},
         {}},
        {"latitude-only", {"set Exif.GPSInfo.GPSLatitude 45/1 30/1 0/1"}, 45.5, {}, {}},
        {"zero-denominator",
         {"set Exif.GPSInfo.GPSLatitude 45/1 30/0 0/1", "set Exif.GPSInfo.GPSLongitude 7/1"},
         {},
         7,
         {}},
        {"blank-camera", {"set Exif.Image.Model Ascii \"   \""}, {}, {}, {}},
        {"camera", {"set Exif.Image.Model Ascii \" GoPro  Max \""}, {}, {}, "GoPro  Max"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = quadrants(folder / (std::string(c.name) + ".jpg"), 32, 24);
        setMetadata(file, c.metadata);
        const auto photo = Photo::load(file);
        // Exact comparison works because 45.5, 73.25 and 7 have exact binary forms; a new case
        // with other fractions would need a tolerance.
        EXPECT_EQ(photo->latitude(), c.latitude);
        EXPECT_EQ(photo->longitude(), c.longitude);
        EXPECT_EQ(photo->hasLocation(), c.latitude && c.longitude);
        EXPECT_EQ(photo->camera(), c.camera);
    }
}

TEST(Photo, HandsOutPicturesAtTheSizesAskedFromTheCache) {
    ScratchDirectory folder;
    const auto file = quadrants(folder / "portrait.jpg", 64, 48);
    // Orientation 6 means a quarter turn, so the stored 64 x 48 is shown, and measured, as 48 x
    // 64.
    setMetadata(file, {"set Exif.Image.Orientation 6"});
    const auto photo = Photo::load(file);
    EXPECT_EQ(photo->pixelSize(), (base::Size{48, 64}));

    struct Case {
        std::optional<int> maxPixel;
        int width, height;
    };
    // The size asked for limits the longer side, here 64. A request for 8 is raised to 16, giving
    // 48 * 16 / 64 = 12 by 16; 40 gives 30 by 40; and 5000 stops at the photo's own size.
    const Case cases[] = {{8, 12, 16}, {16, 12, 16}, {40, 30, 40}, {5000, 48, 64}, {std::nullopt, 48, 64}};
    for (const auto& [maxPixel, width, height] : cases) {
        SCOPED_TRACE(maxPixel.value_or(0));
        const auto image = photo->image(maxPixel);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), width);
        EXPECT_EQ(image->height(), height);
        EXPECT_EQ(photo->image(maxPixel), image);  // a hit hands out the same picture
    }
    // 5000 and none both come down to the photo's own size: one entry.
    EXPECT_EQ(photo->image(5000), photo->image());
    // Another load of the same file is another photo with pictures of its own.
    const auto again = Photo::load(file);
    EXPECT_NE(again->id(), photo->id());
    EXPECT_NE(again->image(40), photo->image(40));

    // A photo smaller than 16 pixels is never enlarged.
    const auto tiny = Photo::load(quadrants(folder / "tiny.png", 10, 8));
    // The request for 8 is raised to 16, and the photo's own longer side of 10 then limits it.
    EXPECT_EQ(tiny->image(8)->width(), 10);
}

TEST(Photo, TellsPhotoFilesByNameAndRefusesWhatIsNoPhoto) {
    struct Case {
        const char* name;
        bool photo;
    };
    // Only the name is judged, as none of these files exist. Case doesn't matter and the last
    // extension decides, so "i.jpg.mov" is out; ".jpg" is a bare name with a leading dot and has
    // no extension.
    const Case cases[] = {{"a.jpg", true},        {"B.JPEG", true}, {"c.HEIC", true},     {"d.png", true},
                          {"e.heif", true},       {"f.svg", false}, {"g.SVG", false},     {"h.txt", false},
                          {"noextension", false}, {".jpg", false},  {"i.jpg.mov", false}, {"j.tif", true},
                          {"k.TIFF", true}};
    for (const auto& [name, photo] : cases) EXPECT_EQ(Photo::isPhotoFile(name), photo) << name;

    ScratchDirectory folder;
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // load reads it.
    std::ofstream(folder / "notes.jpg") << "a text file with a picture's name";
    EXPECT_THAT([&] { Photo::load(folder / "notes.jpg"); },
                ThrowsMessage<QuarrowError>(HasSubstr("notes.jpg: it is no JPEG, PNG, HEIF or TIFF picture")));
    EXPECT_THAT([&] { Photo::load(folder / "missing.jpg"); },
                ThrowsMessage<QuarrowError>(HasSubstr("missing.jpg: the file isn't there")));
    std::ofstream(folder / "logo.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>";
    EXPECT_THAT([&] { Photo::load(folder / "logo.svg"); },
                ThrowsMessage<QuarrowError>(HasSubstr("logo.svg: it is a drawing, not a photo")));
}

// A picture cut short inside its pixels, which would come in as a part over black with an empty thumbnail, is
// refused as cut short; one with more after its end (a motion photo's video) is whole.
TEST(Photo, RefusesAPictureCutShortAndRetriesAFileThatFailed) {
    ScratchDirectory folder;
    const auto whole = generated(folder / "whole.jpg", "testsrc2=s=256x256");
    const auto half = truncated(folder / "half.jpg", whole, 0.5);
    EXPECT_THAT([&] { Photo::load(half); },
                ThrowsMessage<QuarrowError>(
                    HasSubstr("half.jpg: the file is cut short inside its picture: a copy of it broke off")));
    std::filesystem::copy_file(whole, folder / "motion.jpg");
    // Append mode leaves the picture as it is and puts 4096 more bytes behind its end marker.
    std::ofstream(folder / "motion.jpg", std::ios::app | std::ios::binary) << std::string(4096, '\x42');
    EXPECT_EQ(Photo::load(folder / "motion.jpg")->pixelSize(), (base::Size{256, 256}));

    // A file that breaks after loading gives no picture, and nothing is kept for it.
    const auto file = folder / "changing.jpg";
    std::filesystem::copy_file(whole, file);
    const auto photo = Photo::load(file);
    // No picture has been asked for yet, so the cache can't answer and the photo must go back to
    // its path, where nothing is left.
    std::filesystem::rename(file, folder / "away.jpg");
    EXPECT_FALSE(photo->image(64));
    std::filesystem::rename(folder / "away.jpg", file);
    // The same request works once the file is back. Had the failure been cached, this would still
    // come up empty.
    EXPECT_TRUE(photo->image(64));
}

TEST(Photo, SharesItsPicturesAcrossThreads) {
    ScratchDirectory folder;
    // The longer sides are 64 and 40, so even the largest request below, 40, is met exactly by
    // both photos.
    const std::vector<std::shared_ptr<const Photo>> photos{Photo::load(quadrants(folder / "one.jpg", 64, 48)),
                                                           Photo::load(quadrants(folder / "two.png", 40, 30))};
    std::vector<std::thread> threads;
    std::atomic<int> pictures = 0;
    for (int t = 0; t < 6; ++t) {
        // The photos and the counter are shared by reference, which holds because every thread is
        // joined before they go away. The thread number is copied, since the loop goes on changing
        // it.
        threads.emplace_back([&photos, &pictures, t] {
            for (int i = 0; i < 20; ++i) {
                const auto& photo = photos[(t + i) % photos.size()];
                // Sizes run through 16, 24, 32 and 40. With two photos that makes eight different
                // pictures, each asked for 15 times in all, so threads meet both on first requests
                // and on repeated ones.
                const int maxPixel = 16 + (i % 4) * 8;
                const auto image = photo->image(maxPixel);
                if (image && std::max(image->width(), image->height()) == maxPixel) ++pictures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // A missing picture or one of the wrong size isn't counted, so a single bad answer leaves the
    // total below 120.
    EXPECT_EQ(pictures.load(), 6 * 20);
}

}  // namespace
}  // namespace quarrow
