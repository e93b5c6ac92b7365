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
#include <set>
#include <string>
#include <string_view>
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
    first.fingerprint =
        MediaFingerprint{"51234:9f86d081884c7d659a2feaa0c55ad015", "371:60303ae22b998861bce3b28f33eec1be",
                         "4096:fd61a03af4f77d870fc21e05e7e80678"};
    ChapterFacts second{1'000, 2.5, {}};
    second.gps = base::Date{1'714'552'730};
    second.cut = false;
    second.fingerprint = MediaFingerprint{"48001:2c26b46b68ffc68ff99b453c1d304134", std::nullopt, std::nullopt};
    ride.chapters = std::vector<ChapterFacts>{first, second};
    EXPECT_EQ(
        testing::expectStoredBytes(
            ride,
            R"({"chapters":[{"bytes":4000123,"created":"2024-05-01T08:29:58Z","cut":true,)"
            R"("fingerprint":{"picture":"51234:9f86d081884c7d659a2feaa0c55ad015",)"
            R"("sound":"371:60303ae22b998861bce3b28f33eec1be","telemetry":"4096:fd61a03af4f77d870fc21e05e7e80678"},)"
            R"("gumi":"5c1539ce","length":530.53,"muid":"733a0698"},{"bytes":1000,"cut":false,)"
            R"("fingerprint":{"picture":"48001:2c26b46b68ffc68ff99b453c1d304134"},"gps":"2024-05-01T08:38:50Z",)"
            R"("length":2.5}],"gpxOffset":0.0,"paths":["/card/GX010045.MP4","/card/GX020045.MP4"]})"),
        ride);
    PhotoEntry photo;
    photo.path = "/card/IMG_0001.JPG";
    photo.bytes = 5'123;
    photo.cameraTime = "2024-05-01T10:30:00+02:00";
    photo.imageID = "A16LSIA00VM";
    photo.subSeconds = "23";
    photo.fingerprint = "fcde2b2edba56bf408601fb721fe9b5c";
    EXPECT_EQ(testing::expectStoredBytes(photo, R"({"bytes":5123,"cameraTime":"2024-05-01T10:30:00+02:00",)"
                                                R"("fingerprint":"fcde2b2edba56bf408601fb721fe9b5c",)"
                                                R"("imageID":"A16LSIA00VM","path":"/card/IMG_0001.JPG",)"
                                                R"("subSeconds":"23"})"),
              photo);
    ActivityEntry activity;
    activity.path = "/unit/ride.fit";
    activity.timeShift = 30;
    activity.bytes = 81'000;
    activity.start = base::Date{1'714'552'140};
    activity.serial = 3'883'373'394;
    activity.created = base::Date{1'714'552'100};
    activity.fingerprint = "ab0a9ad1f3d5a6d1a4a9b2c2e4d0c7f3";
    EXPECT_EQ(testing::expectStoredBytes(activity,
                                         R"({"bytes":81000,"created":"2024-05-01T08:28:20Z",)"
                                         R"("fingerprint":"ab0a9ad1f3d5a6d1a4a9b2c2e4d0c7f3","path":"/unit/ride.fit",)"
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
    const auto odd = RideEntry::fromJson(
        base::parseJson(R"({"paths":["r.mp4"],"chapters":[{"fingerprint":{"picture":5,"sound":"1:ab"}}]})"));
    ASSERT_TRUE(odd.chapters && odd.chapters->front().fingerprint);
    EXPECT_EQ(*odd.chapters->front().fingerprint, (MediaFingerprint{std::nullopt, "1:ab", std::nullopt}));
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

/// Each file is the same as a renamed copy of itself, and of each other file what `tells` says of the two files.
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
            EXPECT_EQ(identityOf(entry, *found), tells(file, other)) << other;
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
    // Every recording and photo has media of its own: no other file is it.
    const auto another = [](const fs::path&, const fs::path&) { return Identity::another; };
    expectEachKnownFromTheOthers<RideEntry>(loadable(testing::sharedFixture("camera/max-heromode.mp4").parent_path(),
                                                     {scratch / "GX010045.MP4", scratch / "GX010046.MP4"}, ride),
                                            ride, another);
    const auto photo = [](const fs::path& file) { return Photo::load(file); };
    expectEachKnownFromTheOthers<PhotoEntry>(
        loadable(testing::sharedFixture("photos/Canon_40D.jpg").parent_path(), {}, photo), photo, another);

    // So has every activity, but for the files of one: a FIT file cut short and one damaged after its first points,
    // and a TCX file written again without its heart rate.
    const auto activity = [](const fs::path& file) { return std::make_shared<Activity>(ActivityFile::load(file)); };
    const auto activities = testing::sharedFixture("activities/gpx/cerknicko-jezero.gpx").parent_path().parent_path();
    const std::vector<std::set<fs::path>> recordings = {
        {activities / "fit" / "activity-filecrc.fit", activities / "fit" / "activity-unexpected-eof.fit",
         activities / "fit" / "activity-settings-corruptheader.fit"},
        {activities / "tcx" / "test.tcx", activities / "tcx" / "no_hr.tcx"}};
    expectEachKnownFromTheOthers<ActivityEntry>(
        loadable(activities, {}, activity), activity, [&](const fs::path& a, const fs::path& b) {
            const bool one = std::any_of(recordings.begin(), recordings.end(), [&](const std::set<fs::path>& files) {
                return files.contains(a) && files.contains(b);
            });
            return one ? Identity::same : Identity::another;
        });
}

// Another recording at the same place must not take a ride's edits, and the same one must never lose them: a copy
// that broke off, a copy whole again, with or without a clock or GPS. An earlier version's entry, which noted
// nothing, tells nothing.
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
        {"cut short, no clock or GPS", undated, scratch / "undated cut.mp4", Identity::same},
        {"whole again, no clock or GPS", scratch / "undated cut.mp4", undated, Identity::same},
        {"another, longer", original, written("longer.mp4", chapter(6, 600, "2024-05-01T08:39:58Z")),
         Identity::another},
        {"another, shorter", original, written("shorter.mp4", chapter(2, 600, "2024-05-01T08:39:58Z")),
         Identity::another},
        {"another start, as long", original, written("later.mp4", chapter(4, 600, "2024-05-01T08:39:58Z")),
         Identity::another},
        {"another clock, the same media", original, written("reset.mp4", chapter(4, 0, "2016-01-01T00:00:00Z")),
         Identity::same},
        {"another without clock or GPS, as long and smaller", undated,
         written("undated other.mp4",
                 [&] {
                     auto made = chapter(4, 0, std::nullopt, false);
                     made.sound = false;
                     made.look = 120;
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

/// The identity of the ride in `found` to an entry written for `noted`, and to one an earlier version wrote, which
/// noted no media.
std::pair<Identity, Identity> nowAndEarlier(const fs::path& noted, const fs::path& found) {
    RideEntry entry;
    entry.paths = {noted.string()};
    noteFacts(entry, *Ride::load({noted}));
    const auto ride = Ride::load({found});
    const Identity now = identityOf(entry, *ride);
    for (auto& chapter : *entry.chapters) chapter.fingerprint.reset();
    return {now, identityOf(entry, *ride)};
}

// A camera without a clock battery writes loop segments of one length, dated 2016-01-01 or never, often with one set
// of ids in every file: only their pictures tell them apart. An earlier version's entry goes by the ids, and takes a
// larger segment for a copy made whole only where the entry's copy had broken off.
TEST(MediaIdentity, ACameraWithoutClockOrGPSIsToldByItsOwnPictures) {
    testing::ScratchDirectory scratch;
    const auto segment = [&](const char* name, bool sound, std::optional<std::string> created, int look) {
        testing::CameraChapter made;
        made.seconds = 4;
        made.rate = "25";
        made.indexFirst = true;
        made.gps = false;
        made.sound = sound;
        made.look = look;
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
    const fs::path quiet = segment("quiet.mp4", false, std::nullopt, 0);
    const fs::path loud = segment("loud.mp4", true, std::nullopt, 150);
    const fs::path quietAtDefault = segment("quiet 2016.mp4", false, "2016-01-01T00:00:00Z", 0);
    const fs::path loudAtDefault = segment("loud 2016.mp4", true, "2016-01-01T00:00:00Z", 150);
    testing::writeBrokenCopy(quiet, scratch / "quiet cut.mp4", 0.6);
    testing::writeBrokenCopy(loud, scratch / "loud cut.mp4", 0.6);
    struct Row {
        const char* name;
        fs::path noted;
        fs::path found;
        Identity now;
        Identity earlier;  // to an entry without the media
    };
    const Row rows[] = {
        {"another, as long and larger", quiet, loud, Identity::another, Identity::another},
        {"another, its clock at the default as this one's", quietAtDefault, loudAtDefault, Identity::another,
         Identity::another},
        {"another, larger than a copy that broke off", scratch / "quiet cut.mp4", loud, Identity::another,
         Identity::unknown},
        {"itself, whole again", scratch / "loud cut.mp4", loud, Identity::same, Identity::unknown},
        {"another of the same ids", withIDs(quiet, "quiet 7.mp4", 7), withIDs(loud, "loud 7.mp4", 7), Identity::another,
         Identity::same},
        {"itself with other ids", withIDs(quiet, "quiet 8.mp4", 8), scratch / "quiet 7.mp4", Identity::same,
         Identity::another},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [now, earlier] = nowAndEarlier(row.noted, row.found);
        EXPECT_EQ(now, row.now);
        EXPECT_EQ(earlier, row.earlier);
    }

    // An earlier version's entry did not note whether its copy was whole: a larger file vouches for nothing then.
    RideEntry earlier;
    earlier.paths = {quiet.string()};
    noteFacts(earlier, *Ride::load({quiet}));
    earlier.chapters->front().fingerprint.reset();
    earlier.chapters->front().cut.reset();
    EXPECT_EQ(identityOf(earlier, *Ride::load({loud})), Identity::another);

    // The ids as the camera writes them, read from a real recording.
    const auto real = Ride::load({testing::sharedFixture("camera/max-heromode.mp4")});
    EXPECT_EQ(real->chapters()[0].recordingIDs.gumi, "5c1539ceb3e946cc64dcfeea41a4656b");
    EXPECT_EQ(real->chapters()[0].recordingIDs.muid.value_or("").size(), 64u);
}

// What tools do to a recording's file changes its metadata, name, size or length, never its own media: a clock fixed
// in place, a remux with or without the metadata, a title written, a copy cut short. Two recordings that both begin
// with the same picture and sound are told apart by their telemetry.
TEST(MediaIdentity, ARecordingIsItselfWhateverAToolDidToItsFile) {
    testing::ScratchDirectory scratch;
    testing::CameraChapter made;
    made.seconds = 3;
    made.rate = "25";
    made.creationTime = "2024-05-01T08:29:58Z";
    testing::writeCameraChapter(scratch / "GX010045.MP4", made);
    testing::writeRecordingIDs(scratch / "GX010045.MP4", 7);
    const auto tool = [&](const fs::path& from, const char* name, const std::string& options) {
        const fs::path to = scratch / name;
        testing::runCommand("ffmpeg -nostdin -v error -y -i '" + from.string() + "' " + options + " '" + to.string() +
                            "'");
        return to;
    };
    const auto clockFixed = [&](const fs::path& from, const char* name) {
        fs::copy_file(from, scratch / name);
        fs::permissions(scratch / name, fs::perms::owner_write, fs::perm_options::add);
        testing::shiftCreationTime(scratch / name, 2 * 3600);
        return scratch / name;
    };
    made.firstSecondOfDay += 600;
    testing::writeCameraChapter(scratch / "GX010046.MP4", made);
    const fs::path real = testing::sharedFixture("camera/max-heromode.mp4");
    struct Row {
        const char* name;
        fs::path noted;
        fs::path found;
        Identity identity;
    };
    const Row rows[] = {
        {"its clock fixed in place", scratch / "GX010045.MP4", clockFixed(scratch / "GX010045.MP4", "fixed.mp4"),
         Identity::same},
        {"remuxed as a trimming tool does", scratch / "GX010045.MP4",
         tool(scratch / "GX010045.MP4", "remux.mp4", "-c copy"), Identity::same},
        {"remuxed without its metadata", scratch / "GX010045.MP4",
         tool(scratch / "GX010045.MP4", "bare.mp4", "-map 0 -c copy -copy_unknown -map_metadata -1"), Identity::same},
        {"a title written", scratch / "GX010045.MP4",
         tool(scratch / "GX010045.MP4", "titled.mp4",
              "-map 0 -c copy -copy_unknown -metadata title=Stelvio -movflags +faststart"),
         Identity::same},
        {"another begun with the same picture and sound", scratch / "GX010045.MP4", scratch / "GX010046.MP4",
         Identity::another},
        {"a real recording with its clock fixed", real, clockFixed(real, "real fixed.mp4"), Identity::same},
        {"a real recording remuxed", real, tool(real, "real remux.mp4", "-c copy -map_metadata -1"), Identity::same},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RideEntry entry;
        entry.paths = {row.noted.string()};
        noteFacts(entry, *Ride::load({row.noted}));
        ASSERT_TRUE(entry.chapters && entry.chapters->front().fingerprint);
        EXPECT_EQ(identityOf(entry, *Ride::load({row.found})), row.identity);
    }
}

// A viewer that turns a photo by its tag rewrites its bytes and the time it was changed; a tool fixes its date or
// strips its metadata; the computer's time zone moves how a date without an offset reads. None of it changes the
// picture, which tells the photo. An earlier version's entry, which noted no picture, went by the camera's own time as
// it wrote it, and its id.
TEST(MediaIdentity, APhotoIsToldByItsPictureNeverByWhatAViewerOrAComputerChanges) {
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
        Identity earlier;                          // to an entry that noted no picture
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
        {"its date fixed", photo("photos/Canon_40D.jpg", {}),
         photo("photos/Canon_40D.jpg", {"set Exif.Photo.DateTimeOriginal 2008:05:30 15:56:09"}), Identity::another},
        {"its offset fixed", photo("photos/Canon_40D.jpg", {"set Exif.Photo.OffsetTimeOriginal +02:00"}),
         photo("photos/Canon_40D.jpg", {"set Exif.Photo.OffsetTimeOriginal -05:00"}), Identity::another},
        {"its id, turned and dated anew", photo("photos/Canon_40D.jpg", {"set Exif.Photo.ImageUniqueID 4F3A"}),
         photo("photos/Canon_40D.jpg",
               {"set Exif.Photo.ImageUniqueID 4F3A", "set Exif.Photo.DateTimeOriginal 2024:01:01 00:00:00"}),
         Identity::same},
        {"another id written", photo("photos/Canon_40D.jpg", {"set Exif.Photo.ImageUniqueID 4F3A"}),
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
        ASSERT_TRUE(entry.fingerprint);
        EXPECT_EQ(identityOf(entry, *found), Identity::same);
        entry.fingerprint.reset();
        entry.subSeconds.reset();
        EXPECT_EQ(identityOf(entry, *found), row.earlier) << "an earlier version's entry";
    }
}

// The frames of a burst share the second they were taken in, and often an id a camera repeats; their sub-seconds and
// pictures differ. Another picture is another photo, unless the camera's time to the sub-second is the same: a viewer
// that turns the picture itself or saves it anew, which tells nothing, so it keeps its edits only at its place. An
// earlier version noted the time a photo was taken in the zone of the computer: another photo is one whose time it
// cannot be in any zone.
TEST(MediaIdentity, BurstFramesAreNeverOneAnother) {
    testing::ScratchDirectory scratch;
    int made = 0;
    const auto frame = [&](const char* fixture, const std::string& subSeconds, const std::string& quality = {}) {
        const fs::path file = scratch / ("frame " + std::to_string(++made) + ".jpg");
        if (quality.empty()) {
            fs::copy_file(testing::sharedFixture(fixture), file);
        } else {
            // Encoded anew from the same pixels, as a viewer that saves the picture does; its times are written below.
            testing::runCommand("ffmpeg -nostdin -v error -y -i '" + testing::sharedFixture(fixture).string() +
                                "' -q:v " + quality + " '" + file.string() + "'");
        }
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
        std::vector<std::string> commands = {"set Exif.Photo.DateTimeOriginal 2024:05:01 10:30:00",
                                             "set Exif.Photo.ImageUniqueID 00000000000000000000000000000001"};
        if (!subSeconds.empty()) commands.push_back("set Exif.Photo.SubSecTimeOriginal " + subSeconds);
        testing::photos::setMetadata(file, commands);
        return file;
    };
    struct Row {
        const char* name;
        fs::path noted;
        fs::path found;
        Identity identity;
    };
    const Row rows[] = {
        {"the next frame", frame("photos/Canon_40D.jpg", "10"), frame("photos/DSCN0010.jpg", "35"), Identity::another},
        {"the next frame, of a camera that writes no sub-seconds", frame("photos/Canon_40D.jpg", ""),
         frame("photos/DSCN0010.jpg", ""), Identity::another},
        {"another frame at the same sub-second", frame("photos/Canon_40D.jpg", "00"),
         frame("photos/DSCN0010.jpg", "00"), Identity::another},
        {"saved anew by a viewer", frame("photos/Canon_40D.jpg", "10"), frame("photos/Canon_40D.jpg", "100", "9"),
         Identity::unknown},
        {"itself, its sub-seconds added", frame("photos/Canon_40D.jpg", ""), frame("photos/Canon_40D.jpg", "10"),
         Identity::same},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PhotoEntry entry;
        noteFacts(entry, *Photo::load(row.noted));
        EXPECT_EQ(identityOf(entry, *Photo::load(row.found)), row.identity);
    }

    // An entry of the version before, which noted the size and the time taken as the computer read it.
    const testing::EnvironmentZone zone("Europe/Ljubljana");
    const fs::path noted = frame("photos/Canon_40D.jpg", "10");
    const fs::path turned = frame("photos/Canon_40D.jpg", "10");
    testing::photos::setMetadata(turned,
                                 {"set Exif.Image.Orientation 6", "set Exif.Image.Software Photo Viewer 3.40.1"});
    const fs::path other = frame("photos/DSCN0010.jpg", "10");
    testing::photos::setMetadata(other, {"set Exif.Photo.DateTimeOriginal 2024:05:01 10:37:00"});
    PhotoEntry earlier;
    earlier.path = noted.string();
    earlier.bytes = Photo::load(noted)->bytes();
    const auto takenAt = [](const char* text) { return *base::parseISO8601(text); };
    struct Earlier {
        const char* name;
        base::Date captured;
        fs::path found;
        Identity identity;
    };
    const Earlier earlierRows[] = {
        {"the same file", takenAt("2024-05-01T08:30:00Z"), noted, Identity::same},
        {"turned, read in the zone of the computer", takenAt("2024-05-01T08:30:00Z"), turned, Identity::unknown},
        {"turned, read in another zone", takenAt("2024-05-01T16:30:00Z"), turned, Identity::unknown},
        {"another photo taken 7 minutes later", takenAt("2024-05-01T08:30:00Z"), other, Identity::another},
    };
    for (const auto& row : earlierRows) {
        SCOPED_TRACE(row.name);
        earlier.captured = row.captured;
        EXPECT_EQ(identityOf(earlier, *Photo::load(row.found)), row.identity);
    }
}

// A tool that re-saves an activity (other line ends or indentation, an elevation mended by hand, the last point
// cropped, a FIT file written with a new creation time) changes its size and metadata, never its first points: they
// tell it. An earlier version's entry, which noted none, goes by its start and a FIT file's own id.
TEST(MediaIdentity, AnActivityIsToldByItsFirstPointsNeverByItsFile) {
    constexpr double kStart = 1'714'552'140;
    const auto activityOf = [](std::int64_t bytes, double start, std::optional<std::int64_t> serial,
                               std::optional<double> created, double north = 0) {
        std::vector<Activity::Sample> samples;
        for (int i = 0; i < 40; ++i) {
            Activity::Sample sample(base::Date{start + i});
            sample.lat = 46.05 + north + 1e-5 * i;
            sample.lon = 14.5;
            samples.push_back(sample);
        }
        auto activity = *Activity::build("ride", std::move(samples), {}, std::nullopt, std::nullopt);
        activity.fileBytes = bytes;
        activity.fileSerial = serial;
        if (created) activity.fileCreated = base::Date{*created};
        return activity;
    };
    struct Row {
        const char* name;
        Activity noted;
        Activity found;
        Identity identity;
        Identity earlier;  // to an entry that noted no points
    };
    const Row rows[] = {
        {"re-saved", activityOf(81'000, kStart, {}, {}), activityOf(83'500, kStart, {}, {}), Identity::same,
         Identity::unknown},
        {"another start", activityOf(81'000, kStart, {}, {}), activityOf(81'000, kStart + 60, {}, {}),
         Identity::another, Identity::another},
        {"another track, the same start and size", activityOf(81'000, kStart, {}, {}),
         activityOf(81'000, kStart, {}, {}, 0.001), Identity::another, Identity::same},
        {"a FIT file re-saved with a new creation time", activityOf(81'000, kStart, 3'883'373'394, kStart - 5),
         activityOf(81'200, kStart, 3'883'373'394, kStart + 3'600), Identity::same, Identity::unknown},
        {"a FIT file of another device", activityOf(81'000, kStart, 3'883'373'394, kStart - 5),
         activityOf(81'000, kStart, 1'000'000'001, kStart - 5), Identity::same, Identity::another},
        {"a FIT file of the same id, cropped at its start", activityOf(81'000, kStart, 3'883'373'394, kStart - 5),
         activityOf(79'000, kStart + 30, 3'883'373'394, kStart - 5), Identity::another, Identity::same},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ActivityEntry entry;
        noteFacts(entry, row.noted);
        ASSERT_TRUE(entry.fingerprint);
        EXPECT_EQ(identityOf(entry, row.found), row.identity);
        entry.fingerprint.reset();
        EXPECT_EQ(identityOf(entry, row.found), row.earlier) << "an earlier version's entry";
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
            // A track of few points cropped at its end has other first points.
            if (std::string_view(tool) != "the last point cropped" || found->count() >= 32) {
                EXPECT_EQ(identityOf(entry, *found), Identity::same);
            }
            entry.fingerprint.reset();
            EXPECT_NE(identityOf(entry, *found), Identity::another) << "an earlier version's entry";
            noteFacts(entry, load(file));
        }
    }
}

}  // namespace
}  // namespace quarrow
