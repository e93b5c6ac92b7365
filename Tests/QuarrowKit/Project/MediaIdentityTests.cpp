#include "QuarrowKit/Project/MediaIdentity.h"

#include "CameraChapters.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Photos/PhotoFixtures.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/Command.h"
#include "Support/EnvironmentZone.h"
#include "Support/Fixtures.h"
#include "Support/StoredBytes.h"

#include <gtest/gtest.h>

#include <concepts>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quarrow {
namespace {

namespace fs = std::filesystem;

TEST(MediaIdentity, TheFactsOfAFileAreStoredInItsEntryAndMissingOrDamagedOnesReadAsAbsent) {
    RideEntry ride;
    ride.paths = {"/card/GX010045.MP4", "/card/GX020045.MP4"};
    ChapterFacts first{4'000'123, 530.53, base::Date{1'714'552'198}};
    first.muid = "733a0698";
    first.gumi = "5c1539ce";
    first.cut = true;
    ChapterFacts second{1'000, 2.5, {}};
    second.gps = base::Date{1'714'552'730};
    second.cut = false;
    ride.chapters = std::vector<ChapterFacts>{first, second};
    EXPECT_EQ(
        testing::expectStoredBytes(
            ride,
            R"({"chapters":[{"bytes":4000123,"created":"2024-05-01T08:29:58Z","cut":true,"gumi":"5c1539ce",)"
            R"("length":530.53,"muid":"733a0698"},{"bytes":1000,"cut":false,"gps":"2024-05-01T08:38:50Z","length":2.5}],)"
            R"("gpxOffset":0.0,"paths":["/card/GX010045.MP4","/card/GX020045.MP4"]})"),
        ride);
    PhotoEntry photo;
    photo.path = "/card/IMG_0001.JPG";
    photo.bytes = 5'123;
    photo.cameraTime = "2024-05-01T10:30:00+02:00";
    photo.imageID = "A16LSIA00VM";
    EXPECT_EQ(testing::expectStoredBytes(photo, R"({"bytes":5123,"cameraTime":"2024-05-01T10:30:00+02:00",)"
                                                R"("imageID":"A16LSIA00VM","path":"/card/IMG_0001.JPG"})"),
              photo);
    ActivityEntry activity;
    activity.path = "/unit/ride.fit";
    activity.timeShift = 30;
    activity.bytes = 81'000;
    activity.start = base::Date{1'714'552'140};
    activity.serial = 3'883'373'394;
    activity.created = base::Date{1'714'552'100};
    EXPECT_EQ(testing::expectStoredBytes(activity,
                                         R"({"bytes":81000,"created":"2024-05-01T08:28:20Z","path":"/unit/ride.fit",)"
                                         R"("serial":3883373394,"start":"2024-05-01T08:29:00Z","timeShift":30.0})"),
              activity);

    // A file of an earlier version has none; a damaged fact is no work of the rider's and costs nothing else.
    const auto damaged = RideEntry::fromJson(base::parseJson(
        R"({"paths":["r.mp4"],"clipStart":1,"chapters":[{"bytes":"many","length":2}],"gpsStart":"noon"})"));
    EXPECT_EQ(damaged.clipStart, 1);
    ASSERT_TRUE(damaged.chapters);
    EXPECT_EQ(damaged.chapters->front(), (ChapterFacts{std::nullopt, 2.0, std::nullopt}));
    EXPECT_EQ(damaged.gpsStart, std::nullopt);
    EXPECT_EQ(RideEntry::fromJson(base::parseJson(R"({"paths":["r.mp4"],"chapters":7})")).chapters, std::nullopt);
    const auto old = PhotoEntry::fromJson(base::parseJson(R"({"path":"p.jpg","captured":12,"cameraTime":5})"));
    EXPECT_EQ(old.captured, std::nullopt);
    EXPECT_EQ(old.cameraTime, std::nullopt);
    EXPECT_EQ(old.bytes, std::nullopt);

    // What an earlier version noted on the clocks of the ride or the computer stays readable, and is noted no more.
    const auto earlier =
        RideEntry::fromJson(base::parseJson(R"({"paths":["r.mp4"],"gpsStart":"2024-05-01T08:30:00Z"})"));
    EXPECT_EQ(earlier.gpsStart, base::Date{1'714'552'200});
}

/// Every real file under `folder` of the shared fixtures that loads as its kind, and `generated` beside them.
template <typename Load>
std::vector<fs::path> loadable(const fs::path& folder, const std::vector<fs::path>& generated, Load load) {
    std::vector<fs::path> files = generated;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        try {
            load(entry.path());
            files.push_back(entry.path());
        } catch (const std::exception&) {
            // not a file of the kind (a table of expected records, a damaged file)
        }
    }
    return files;
}

/// Each file is the same as a renamed copy of itself, and of each other file what `tells` says.
template <typename Entry, typename Load, typename Tells>
void expectEachKnownFromTheOthers(const std::vector<fs::path>& files, Load load, Tells tells) {
    testing::ScratchDirectory scratch;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        Entry entry;
        if constexpr (std::same_as<Entry, RideEntry>) entry.paths = {file.string()};
        const auto loaded = load(file);
        noteFacts(entry, *loaded);
        const fs::path copy = scratch / ("renamed" + file.extension().string());
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        EXPECT_EQ(identityOf(entry, *load(copy)), Identity::same);
        for (const auto& other : files) {
            if (other == file) continue;
            const auto found = load(other);
            EXPECT_EQ(identityOf(entry, *found), tells(*loaded, *found)) << other;
        }
    }
}

TEST(MediaIdentity, EveryRealFileIsItselfWhereverItLiesAndAnotherWhereAFactOfItsOwnTellsItApart) {
    testing::ScratchDirectory scratch;
    testing::CameraChapter longer;
    longer.seconds = 3;
    longer.firstSecondOfDay += 600;
    testing::writeCameraChapter(scratch / "GX010045.MP4", {});
    testing::writeCameraChapter(scratch / "GX010046.MP4", longer);
    const auto ride = [](const fs::path& file) { return Ride::load({file}); };
    // Recordings of a camera differ in length, creation time, GPS time or ids, where they are no copies.
    expectEachKnownFromTheOthers<RideEntry>(loadable(testing::sharedFixture("camera/max-heromode.mp4").parent_path(),
                                                     {scratch / "GX010045.MP4", scratch / "GX010046.MP4"}, ride),
                                            ride, [](const Ride&, const Ride&) { return Identity::another; });

    // Photos are told apart by the camera's times or ids only: a viewer rewrites bytes and the time of the change.
    const auto photo = [](const fs::path& file) { return Photo::load(file); };
    expectEachKnownFromTheOthers<PhotoEntry>(
        loadable(testing::sharedFixture("photos/Canon_40D.jpg").parent_path(), {}, photo), photo,
        [](const Photo& a, const Photo& b) {
            const bool told = (a.uniqueID() && b.uniqueID() && a.uniqueID() != b.uniqueID()) ||
                              (a.cameraTime() && b.cameraTime() && a.cameraTime() != b.cameraTime());
            return told ? Identity::another : Identity::unknown;
        });

    // Activities by a FIT file's own id, which the files of one recording share (one cut short, one damaged), else
    // by their starts: a tool that re-saves one changes its size.
    const auto activity = [](const fs::path& file) { return std::make_shared<Activity>(ActivityFile::load(file)); };
    expectEachKnownFromTheOthers<ActivityEntry>(
        loadable(testing::sharedFixture("activities/gpx/cerknicko-jezero.gpx").parent_path().parent_path(), {},
                 activity),
        activity, [](const Activity& a, const Activity& b) {
            const bool serialsDiffer = a.fileSerial && b.fileSerial && *a.fileSerial != *b.fileSerial;
            if (a.fileCreated && b.fileCreated)
                return serialsDiffer || *a.fileCreated != *b.fileCreated ? Identity::another : Identity::same;
            return serialsDiffer || a.start != b.start ? Identity::another : Identity::unknown;
        });
}

// Another recording at the same place must not take a ride's edits, and the same one must never lose them: a copy
// that broke off, a copy whole again; without a clock or GPS, a copy cut short or whole again tells nothing.
TEST(MediaIdentity, ARecordingIsKnownByWhatItsFilesAreNotByTheirNames) {
    testing::ScratchDirectory scratch;
    const auto chapter = [](double seconds, int laterBy, std::optional<std::string> created, bool gps = true) {
        testing::CameraChapter made;
        made.seconds = seconds;
        made.rate = "25";
        made.indexFirst = true;
        made.firstSecondOfDay += laterBy;
        made.creationTime = std::move(created);
        made.gps = gps;
        return made;
    };
    const auto written = [&](const char* name, const testing::CameraChapter& made) {
        testing::writeCameraChapter(scratch / name, made);
        return scratch / name;
    };
    const fs::path original = written("original.mp4", chapter(4, 0, "2024-05-01T08:29:58Z"));
    const fs::path undated = written("undated.mp4", chapter(4, 0, std::nullopt, false));
    testing::writeBrokenCopy(original, scratch / "cut.mp4", 0.6);
    testing::writeBrokenCopy(undated, scratch / "undated cut.mp4", 0.6);
    struct Row {
        const char* name;
        fs::path noted;  // the file the entry was written for
        fs::path found;  // the file found for it
        Identity identity;
    };
    const Row rows[] = {
        {"the same file", original, original, Identity::same},
        {"cut short", original, scratch / "cut.mp4", Identity::same},
        {"whole again", scratch / "cut.mp4", original, Identity::same},
        {"cut short, no clock or GPS", undated, scratch / "undated cut.mp4", Identity::unknown},
        {"whole again, no clock or GPS", scratch / "undated cut.mp4", undated, Identity::unknown},
        {"another, longer", original, written("longer.mp4", chapter(6, 600, "2024-05-01T08:39:58Z")),
         Identity::another},
        {"another, shorter", original, written("shorter.mp4", chapter(2, 600, "2024-05-01T08:39:58Z")),
         Identity::another},
        {"another start, as long", original, written("later.mp4", chapter(4, 600, "2024-05-01T08:39:58Z")),
         Identity::another},
        {"another clock, the same GPS", original, written("reset.mp4", chapter(4, 0, "2016-01-01T00:00:00Z")),
         Identity::another},
        {"another without clock or GPS, as long and smaller", undated,
         written("undated other.mp4",
                 [&] {
                     auto made = chapter(4, 0, std::nullopt, false);
                     made.sound = false;
                     return made;
                 }()),
         Identity::another},
        {"a real recording", original, testing::sharedFixture("camera/max-heromode.mp4"), Identity::another},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RideEntry entry;
        entry.paths = {row.noted.string()};
        noteFacts(entry, *Ride::load({row.noted}));
        EXPECT_EQ(identityOf(entry, *Ride::load({row.found})), row.identity);
        entry.chapters.reset();
        entry.gpsStart.reset();
        EXPECT_EQ(identityOf(entry, *Ride::load({row.found})), Identity::unknown) << "an earlier version's entry";
    }
}

// The chapters an import finds of a recording the project keeps are told by the chapters they stand for.
TEST(MediaIdentity, ChaptersAreToldByTheOnesTheyStandFor) {
    testing::ScratchDirectory scratch;
    testing::CameraChapter first;
    first.creationTime = "2024-05-01T08:29:58Z";
    testing::CameraChapter second = first;
    second.seconds = 3;
    second.firstSecondOfDay += 2;
    second.creationTime = "2024-05-01T08:30:00Z";
    testing::writeCameraChapter(scratch / "GX010045.MP4", first);
    testing::writeCameraChapter(scratch / "GX020045.MP4", second);
    RideEntry entry;
    entry.paths = {(scratch / "GX010045.MP4").string(), (scratch / "GX020045.MP4").string()};
    noteFacts(entry, *Ride::load(entry.urls()));
    ASSERT_TRUE(entry.chapters && entry.chapters->size() == 2);

    const auto second1 = Ride::load({scratch / "GX020045.MP4"});
    EXPECT_EQ(identityOf(entry, *second1, std::vector<std::optional<std::size_t>>{1}), Identity::unknown)
        << "one chapter of it vouches for no whole ride";
    EXPECT_EQ(identityOf(entry, *second1, std::vector<std::optional<std::size_t>>{0}), Identity::another)
        << "the second chapter is not the first";
    EXPECT_EQ(identityOf(entry, *Ride::load(entry.urls())), Identity::same);
}

/// A ride's chapters written into `folder` as a camera names them, the first of them `first`, the next `second`.
std::vector<fs::path> writeRide(const fs::path& folder, const testing::CameraChapter& first,
                                const testing::CameraChapter& second) {
    fs::create_directories(folder);
    testing::writeCameraChapter(folder / "GX010045.MP4", first);
    testing::writeCameraChapter(folder / "GX020045.MP4", second);
    return {folder / "GX010045.MP4", folder / "GX020045.MP4"};
}

Identity identityOfFound(const std::vector<fs::path>& noted, const std::vector<fs::path>& found) {
    RideEntry entry;
    for (const auto& file : noted) entry.paths.push_back(file.string());
    noteFacts(entry, *Ride::load(noted));
    return identityOf(entry, *Ride::load(found));
}

// A cold start: the camera found its fix only in the second chapter. A copy of the first that broke off moved the
// ride's clock under that fix, and took the recording, saved whole or saved cut short, for another.
TEST(MediaIdentity, AFixInALaterChapterTellsTheRecordingWhateverAChapterBeforeItHolds) {
    for (const bool dated : {true, false}) {
        SCOPED_TRACE(dated ? "with a clock" : "without a clock");
        testing::ScratchDirectory scratch;
        testing::CameraChapter first;
        first.seconds = 8;
        first.rate = "25";
        first.indexFirst = true;
        first.gps = false;
        testing::CameraChapter second = first;
        second.seconds = 2;
        second.gps = true;
        second.firstSecondOfDay += 8;
        if (dated) {
            first.creationTime = "2024-05-01T08:30:00Z";
            second.creationTime = "2024-05-01T08:30:08Z";
        }
        const auto whole = writeRide(scratch / "whole", first, second);
        const std::vector<fs::path> cut = {scratch / "cut" / "GX010045.MP4", scratch / "cut" / "GX020045.MP4"};
        fs::create_directories(scratch / "cut");
        testing::writeBrokenCopy(whole[0], cut[0], 0.4);
        fs::copy_file(whole[1], cut[1]);
        ASSERT_TRUE(Ride::load(cut)->chapters()[0].isCutShort());
        ASSERT_TRUE(Ride::load(whole)->chapters()[1].gpsAnchor);
        EXPECT_EQ(Ride::load(cut)->chapters()[1].gpsAnchor, Ride::load(whole)->chapters()[1].gpsAnchor);

        EXPECT_EQ(identityOfFound(whole, cut), Identity::same) << "the first chapter cut short";
        EXPECT_EQ(identityOfFound(cut, whole), Identity::same) << "saved cut short, then the whole chapter back";

        // Another recording's fix tells it apart though every other fact agrees.
        testing::CameraChapter later = second;
        later.firstSecondOfDay += 600;
        EXPECT_EQ(identityOfFound(whole, writeRide(scratch / "other", first, later)), Identity::another);
    }
}

// A camera without a clock or GPS writes loop segments of one length: nothing but its own ids, where it writes them,
// tells one from another, and a larger segment is a copy made whole only where the entry's copy had broken off.
TEST(MediaIdentity, ACameraWithoutClockOrGPSIsToldByItsIDsOrByNothing) {
    testing::ScratchDirectory scratch;
    const auto segment = [&](const char* name, bool sound, std::optional<std::string> created) {
        testing::CameraChapter made;
        made.seconds = 4;
        made.rate = "25";
        made.indexFirst = true;
        made.gps = false;
        made.sound = sound;
        made.creationTime = std::move(created);
        testing::writeCameraChapter(scratch / name, made);
        return scratch / name;
    };
    const auto withIDs = [&](const fs::path& file, const char* name, std::uint8_t seed) {
        fs::copy_file(file, scratch / name);
        testing::writeRecordingIDs(scratch / name, seed);
        return scratch / name;
    };
    // The one without sound is the smaller.
    const fs::path quiet = segment("quiet.mp4", false, std::nullopt);
    const fs::path loud = segment("loud.mp4", true, std::nullopt);
    const fs::path quietAtEpoch = segment("quiet 1970.mp4", false, "1970-01-01T00:00:00Z");
    const fs::path loudAtEpoch = segment("loud 1970.mp4", true, "1970-01-01T00:00:00Z");
    testing::writeBrokenCopy(quiet, scratch / "quiet cut.mp4", 0.6);
    struct Row {
        const char* name;
        fs::path noted;
        fs::path found;
        Identity identity;
    };
    const Row rows[] = {
        {"another, as long and larger", quiet, loud, Identity::another},
        {"another, its clock at the epoch as this one's", quietAtEpoch, loudAtEpoch, Identity::another},
        {"larger than a copy that broke off", scratch / "quiet cut.mp4", loud, Identity::unknown},
        {"the same ids, whatever the bytes", withIDs(quiet, "quiet 7.mp4", 7), withIDs(loud, "loud 7.mp4", 7),
         Identity::same},
        {"other ids, the same picture and sound", withIDs(quiet, "quiet 8.mp4", 8), scratch / "quiet 7.mp4",
         Identity::another},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(identityOfFound({row.noted}, {row.found}), row.identity);
    }
    // The ids as the camera writes them, read from a real recording.
    const auto real = Ride::load({testing::sharedFixture("camera/max-heromode.mp4")});
    EXPECT_EQ(real->chapters()[0].recordingIDs.gumi, "5c1539ceb3e946cc64dcfeea41a4656b");
    EXPECT_EQ(real->chapters()[0].recordingIDs.muid.value_or("").size(), 64u);
}

// A viewer that turns a photo rewrites its bytes and the time it was changed; the computer's time zone moves how a
// date without an offset reads. None of it is another photo; the camera's own time as it wrote it, and its id, are.
TEST(MediaIdentity, APhotoIsToldByWhatItsCameraWroteNeverByWhatAViewerOrAComputerChanges) {
    testing::ScratchDirectory scratch;
    int made = 0;
    const auto photo = [&](const char* fixture, const std::vector<std::string>& commands) {
        const fs::path file = scratch / ("photo " + std::to_string(++made) + ".jpg");
        fs::copy_file(testing::sharedFixture(fixture), file);
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
        if (!commands.empty()) testing::photos::setMetadata(file, commands);
        return file;
    };
    const std::vector<std::string> turned = {"set Exif.Image.Orientation 6", "set Exif.Image.Software Viewer 2.1",
                                             "set Exif.Image.DateTime 2024:06:01 12:00:00",
                                             "set Xmp.xmp.CreatorTool Viewer 2.1"};
    const fs::path stripped = photo("photos/Canon_40D.jpg", {});
    testing::runCommand("exiv2 -q -d a '" + stripped.string() + "'");
    struct Row {
        const char* name;
        fs::path noted;
        fs::path found;
        Identity identity;
        const char* foundIn = "Europe/Ljubljana";  // the computer's zone when it is found
    };
    const Row rows[] = {
        {"a copy, in another time zone", photo("photos/Canon_40D.jpg", {}), photo("photos/Canon_40D.jpg", {}),
         Identity::same, "America/New_York"},
        {"turned by a viewer, in another time zone", photo("photos/Canon_40D.jpg", {}),
         photo("photos/Canon_40D.jpg", turned), Identity::unknown, "America/New_York"},
        {"turned, its only date the time of a change", photo("photos/67-0_length_string.jpg", {}),
         photo("photos/67-0_length_string.jpg", turned), Identity::unknown},
        {"turned, without a date", photo("photos/portrait_6.jpg", {}), photo("photos/portrait_6.jpg", turned),
         Identity::unknown},
        {"its metadata stripped", photo("photos/Canon_40D.jpg", {}), stripped, Identity::unknown},
        {"an offset a tool added", photo("photos/Canon_40D.jpg", {}),
         photo("photos/Canon_40D.jpg", {"set Exif.Photo.OffsetTimeOriginal +02:00"}), Identity::unknown},
        {"another camera time", photo("photos/Canon_40D.jpg", {}),
         photo("photos/Canon_40D.jpg", {"set Exif.Photo.DateTimeOriginal 2008:05:30 15:56:09"}), Identity::another},
        {"another offset", photo("photos/Canon_40D.jpg", {"set Exif.Photo.OffsetTimeOriginal +02:00"}),
         photo("photos/Canon_40D.jpg", {"set Exif.Photo.OffsetTimeOriginal -05:00"}), Identity::another},
        {"its id, turned and dated anew", photo("photos/Canon_40D.jpg", {"set Exif.Photo.ImageUniqueID 4F3A"}),
         photo("photos/Canon_40D.jpg",
               {"set Exif.Photo.ImageUniqueID 4F3A", "set Exif.Photo.DateTimeOriginal 2024:01:01 00:00:00"}),
         Identity::same},
        {"another id, as taken", photo("photos/Canon_40D.jpg", {"set Exif.Photo.ImageUniqueID 4F3A"}),
         photo("photos/Canon_40D.jpg", {"set Exif.Photo.ImageUniqueID 4F3B"}), Identity::another},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PhotoEntry entry;
        {
            const testing::EnvironmentZone zone("Europe/Ljubljana");
            noteFacts(entry, *Photo::load(row.noted));
        }
        const testing::EnvironmentZone zone(row.foundIn);
        const auto found = Photo::load(row.found);
        if (row.identity == Identity::unknown) {
            ASSERT_NE(found->bytes(), entry.bytes) << "rewritten as a viewer does";
        }
        EXPECT_EQ(identityOf(entry, *found), row.identity);
    }
}

// A tool that re-saves an activity (other line ends or indentation, an elevation mended by hand, the last point
// cropped) changes its size and never its start; a FIT file's own id outlasts any of it.
TEST(MediaIdentity, AnActivityIsToldByItsStartOrItsFileIDNeverByItsSize) {
    const auto activityOf = [](std::int64_t bytes, double start, std::optional<std::int64_t> serial,
                               std::optional<double> created) {
        Activity activity("ride", base::Date{start});
        activity.fileBytes = bytes;
        activity.fileSerial = serial;
        if (created) activity.fileCreated = base::Date{*created};
        return activity;
    };
    constexpr double kStart = 1'714'552'140;
    struct Row {
        const char* name;
        Activity noted;
        Activity found;
        Identity identity;
    };
    const Row rows[] = {
        {"re-saved", activityOf(81'000, kStart, {}, {}), activityOf(83'500, kStart, {}, {}), Identity::unknown},
        {"another start", activityOf(81'000, kStart, {}, {}), activityOf(81'000, kStart + 60, {}, {}),
         Identity::another},
        {"a FIT file of the same id, cropped", activityOf(81'000, kStart, 3'883'373'394, kStart - 5),
         activityOf(79'000, kStart + 30, 3'883'373'394, kStart - 5), Identity::same},
        {"another FIT file of the device", activityOf(81'000, kStart, 3'883'373'394, kStart - 5),
         activityOf(81'000, kStart, 3'883'373'394, kStart + 3'600), Identity::another},
        {"a FIT file of another device", activityOf(81'000, kStart, 3'883'373'394, kStart - 5),
         activityOf(81'000, kStart, 1'000'000'001, kStart - 5), Identity::another},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ActivityEntry entry;
        noteFacts(entry, row.noted);
        EXPECT_EQ(identityOf(entry, row.found), row.identity);
    }

    // Every real GPX and TCX file, re-saved as tools do.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    const auto withoutLastPoint = [](std::string text) {
        for (const auto& [open, close] : {std::pair<std::string, std::string>{"<trkpt", "</trkpt>"},
                                          std::pair<std::string, std::string>{"<Trackpoint>", "</Trackpoint>"}}) {
            const auto at = text.rfind(open);
            const auto end = at == std::string::npos ? at : text.find(close, at);
            if (end != std::string::npos) return text.erase(at, end + close.size() - at);
        }
        return text;
    };
    const auto mended = [](std::string text) {
        for (const std::string tag : {"<ele>", "<AltitudeMeters>"})
            if (const auto at = text.find(tag); at != std::string::npos) return text.insert(at + tag.size(), "1");
        return text;
    };
    const std::pair<const char*, std::function<std::string(const std::string&)>> tools[] = {
        {"other line ends", [&](const std::string& text) { return replaced(text, "\n", "\r\n"); }},
        {"other indentation", [&](const std::string& text) { return replaced(text, "\n<", "\n    <"); }},
        {"an elevation mended", mended},
        {"the last point cropped", withoutLastPoint},
    };
    testing::ScratchDirectory scratch;
    const auto load = [](const fs::path& file) { return ActivityFile::load(file); };
    for (const auto& file : loadable(
             testing::sharedFixture("activities/gpx/cerknicko-jezero.gpx").parent_path().parent_path(), {}, load)) {
        if (file.extension() == ".fit") continue;
        ActivityEntry entry;
        noteFacts(entry, load(file));
        for (const auto& [tool, resave] : tools) {
            SCOPED_TRACE(file.filename().string() + ", " + tool);
            const fs::path copy = scratch / ("re-saved" + file.extension().string());
            base::writeFileAtomically(copy, resave(base::readFile(file)));
            std::optional<Activity> found;
            try {
                found = load(copy);
            } catch (const std::exception&) {
                continue;  // too few points left to be an activity
            }
            EXPECT_NE(identityOf(entry, *found), Identity::another);
        }
    }
}

}  // namespace
}  // namespace quarrow
