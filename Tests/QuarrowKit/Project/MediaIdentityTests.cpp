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

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <concepts>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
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
                         "4096:fd61a03af4f77d870fc21e05e7e80678",  "64:3e23e8160039594a33894f6564e1b134",
                         "64:a1b2c3d4e5f60718293a4b5c6d7e8f90",    "11:0f1e2d3c4b5a69788796a5b4c3d2e1f0"};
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
            R"("pictureSizes":"64:3e23e8160039594a33894f6564e1b134",)"
            R"("sound":"371:60303ae22b998861bce3b28f33eec1be","soundSizes":"64:a1b2c3d4e5f60718293a4b5c6d7e8f90",)"
            R"("telemetry":"4096:fd61a03af4f77d870fc21e05e7e80678",)"
            R"("telemetrySizes":"11:0f1e2d3c4b5a69788796a5b4c3d2e1f0"},)"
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
    photo.layout = "5d41402abc4b2a76b9719d911017c592";
    EXPECT_EQ(testing::expectStoredBytes(photo, R"({"bytes":5123,"cameraTime":"2024-05-01T10:30:00+02:00",)"
                                                R"("fingerprint":"fcde2b2edba56bf408601fb721fe9b5c",)"
                                                R"("imageID":"A16LSIA00VM",)"
                                                R"("layout":"5d41402abc4b2a76b9719d911017c592",)"
                                                R"("path":"/card/IMG_0001.JPG","subSeconds":"23"})"),
              photo);
    ActivityEntry activity;
    activity.path = "/unit/ride.fit";
    activity.timeShift = 30;
    activity.bytes = 81'000;
    activity.start = base::Date{1'714'552'140};
    activity.serial = 3'883'373'394;
    activity.created = base::Date{1'714'552'100};
    activity.fingerprint = "ab0a9ad1f3d5a6d1a4a9b2c2e4d0c7f3";
    activity.points = std::vector<Activity::Landmark>{{1'714'552'140'000, 460'500'000, 145'000'000},
                                                      {1'714'555'741'500, -339'000'001, -1'800'000'000}};
    EXPECT_EQ(testing::expectStoredBytes(activity,
                                         R"({"bytes":81000,"created":"2024-05-01T08:28:20Z",)"
                                         R"("fingerprint":"ab0a9ad1f3d5a6d1a4a9b2c2e4d0c7f3","path":"/unit/ride.fit",)"
                                         R"("points":[[1714552140000,460500000,145000000],)"
                                         R"([1714555741500,-339000001,-1800000000]],)"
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
    for (const char* points : {R"("points":[[1,2]])", R"("points":[[1,2,"3"]])", R"("points":7)"}) {
        SCOPED_TRACE(points);
        const auto damagedPoints = ActivityEntry::fromJson(
            base::parseJson(std::string(R"({"path":"a.gpx","timeShift":4,"fingerprint":"ab",)") + points + "}"));
        EXPECT_EQ(damagedPoints.points, std::nullopt);
        EXPECT_EQ(damagedPoints.fingerprint, "ab");
        EXPECT_EQ(damagedPoints.timeShift, 4);
    }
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
    // A track whose times were stripped from all but its last five points is the recording cropped to its last
    // minute: the whole is taken for it, while it holds too few of the whole's points to stand for it.
    const fs::path cropped = activities / "gpx" / "cerknicko-without-times.gpx";
    const fs::path whole = activities / "gpx" / "cerknicko-jezero.gpx";
    expectEachKnownFromTheOthers<ActivityEntry>(
        loadable(activities, {}, activity), activity, [&](const fs::path& a, const fs::path& b) {
            const bool one = std::any_of(recordings.begin(), recordings.end(), [&](const std::set<fs::path>& files) {
                return files.contains(a) && files.contains(b);
            });
            return one || (a == cropped && b == whole) ? Identity::same : Identity::another;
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
    // Its clock started at the default and ran on for the seconds before this recording began.
    const fs::path quietRunning = segment("quiet 2016 running.mp4", false, "2016-01-01T00:00:12Z", 0);
    const fs::path loudRunning = segment("loud 2016 running.mp4", true, "2016-01-01T00:00:12Z", 150);
    testing::writeBrokenCopy(quiet, scratch / "quiet cut.mp4", 0.6);
    testing::writeBrokenCopy(loud, scratch / "loud cut.mp4", 0.6);
    const fs::path clockFixed = withIDs(quietAtDefault, "quiet 2016 fixed.mp4", 9);
    testing::shiftCreationTime(clockFixed, 100 * 86'400);
    fs::copy_file(quietRunning, scratch / "quiet 2016 running copy.mp4");
    struct Row {
        const char* name;
        fs::path noted;
        fs::path found;
        Identity now;
        Identity earlier;  // to an entry without the media
    };
    // Without the media, ids that agree vouch only where the size does too, as does a copy made whole without a
    // clock: in doubt, the entry is kept and told, never given to the file.
    const Row rows[] = {
        {"another, as long and larger", quiet, loud, Identity::another, Identity::another},
        {"another, its clock at the default as this one's", quietAtDefault, loudAtDefault, Identity::another,
         Identity::another},
        {"another, its clock running from the default as this one's", quietRunning, loudRunning, Identity::another,
         Identity::another},
        {"itself, its clock running from the default", quietRunning, scratch / "quiet 2016 running copy.mp4",
         Identity::same, Identity::same},
        {"another, larger than a copy that broke off", scratch / "quiet cut.mp4", loud, Identity::another,
         Identity::doubt},
        {"itself, whole again", scratch / "loud cut.mp4", loud, Identity::same, Identity::doubt},
        {"another of the same ids", withIDs(quiet, "quiet 7.mp4", 7), withIDs(loud, "loud 7.mp4", 7), Identity::another,
         Identity::doubt},
        {"itself with other ids", withIDs(quiet, "quiet 8.mp4", 8), scratch / "quiet 7.mp4", Identity::same,
         Identity::another},
        {"itself, its ids kept and its clock fixed in place", withIDs(quietAtDefault, "quiet 2016 9.mp4", 9),
         clockFixed, Identity::same, Identity::same},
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

// What a chapter's noted media say of those found in a file: its picture, and a telemetry both have, by their first
// samples and the sizes of those that follow; another sound under the same picture is its sound made anew only where
// the sizes of the pictures agree on both sides, as a first black frame alone vouches for nothing.
TEST(MediaIdentity, AChaptersMediaTellItByItsFirstSamplesAndTheSizesThatFollow) {
    const MediaFingerprint noted{"633:22c030d6bbb69884bce2b3dd49f42a19",  "4:811f17a6ed8fd7175eba21d33735afdf",
                                 "4096:fd61a03af4f77d870fc21e05e7e80678", "64:3e23e8160039594a33894f6564e1b134",
                                 "64:a1b2c3d4e5f60718293a4b5c6d7e8f90",   "11:0f1e2d3c4b5a69788796a5b4c3d2e1f0"};
    const auto with = [&](const std::function<void(MediaFingerprint&)>& change, MediaFingerprint media = {}) {
        if (media.empty()) media = noted;
        change(media);
        return media;
    };
    const auto firstSamplesOnly = [](MediaFingerprint& media) {
        media.pictureSizes.reset();
        media.soundSizes.reset();
        media.telemetrySizes.reset();
    };
    const auto otherSound = [](MediaFingerprint& media) {
        media.sound = "371:60303ae22b998861bce3b28f33eec1be";
        media.soundSizes = "64:27ae41e4649b934ca495991b7852b855";
    };
    const auto earlier = with(firstSamplesOnly);
    struct Row {
        const char* name;
        MediaFingerprint noted;
        MediaFingerprint found;
        Identity identity;
    };
    const Row rows[] = {
        {"the same", noted, noted, Identity::same},
        {"its sound and telemetry dropped", noted, with([](auto& m) {
             m.sound.reset();
             m.soundSizes.reset();
             m.telemetry.reset();
             m.telemetrySizes.reset();
         }),
         Identity::same},
        {"its last telemetry sample dropped by a remux", noted,
         with([](auto& m) { m.telemetrySizes = "10:9e107d9d372bb6826bd81d3542a419d6"; }), Identity::same},
        {"another picture after the same first", noted,
         with([](auto& m) { m.pictureSizes = "64:e4d909c290d0fb1ca068ffaddf22cbd0"; }), Identity::another},
        {"another first picture", noted, with([](auto& m) { m.picture = "640:22c030d6bbb69884bce2b3dd49f42a19"; }),
         Identity::another},
        {"another telemetry after the same first sample", noted,
         with([](auto& m) { m.telemetrySizes = "11:9e107d9d372bb6826bd81d3542a419d6"; }), Identity::another},
        {"its sound made anew", noted, with(otherSound), Identity::soundRemade},
        {"its sound made anew after the same silent first sample", noted,
         with([](auto& m) { m.soundSizes = "64:27ae41e4649b934ca495991b7852b855"; }), Identity::soundRemade},
        {"its sound made anew and its telemetry dropped", noted, with([&](auto& m) {
             otherSound(m);
             m.telemetry.reset();
             m.telemetrySizes.reset();
         }),
         Identity::soundRemade},
        {"another sound and another telemetry", noted, with([&](auto& m) {
             otherSound(m);
             m.telemetry = "4096:8277e0910d750195b448797616e091ad";
         }),
         Identity::another},
        {"another sound, the pictures' sizes of other counts", noted, with([&](auto& m) {
             otherSound(m);
             m.pictureSizes = "63:3e23e8160039594a33894f6564e1b134";
         }),
         Identity::another},
        {"no picture found", noted, with([](auto& m) { m.picture.reset(); }), Identity::unknown},
        {"an earlier version's entry, the same file", earlier, noted, Identity::same},
        {"an earlier version's entry, another sound", earlier, with(otherSound), Identity::another},
        {"an earlier version's entry cannot tell what follows the first picture", earlier,
         with([](auto& m) { m.pictureSizes = "64:e4d909c290d0fb1ca068ffaddf22cbd0"; }), Identity::same},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(identityOf(row.noted, row.found), row.identity);
    }
}

/// A chapter of 4 s at 25 frames that opens on half a second of black and, where it has sound, a silent first half
/// second, without telemetry: a dashcam with its microphone off, a drone, a camera that mutes its first frames.
/// `look` turns the scene that follows, `tone` the sound.
fs::path openingOnBlack(const fs::path& file, bool sound, int look, int tone = 440) {
    testing::CameraChapter made;
    made.seconds = 4;
    made.rate = "25";
    made.indexFirst = true;
    made.metadata = false;
    made.black = 0.5;
    made.sound = sound;
    made.silence = sound ? 0.5 : 0;
    made.look = look;
    made.tone = tone;
    testing::writeCameraChapter(file, made);
    return file;
}

/// `from` put through the `ffmpeg` command with `options`, as `to` in its folder.
fs::path tool(const fs::path& from, const char* to, const std::string& options) {
    const fs::path out = from.parent_path() / to;
    testing::runCommand("ffmpeg -nostdin -v error -y -i '" + from.string() + "' " + options + " '" + out.string() +
                        "'");
    return out;
}

/// The identity of the ride in `found` to an entry written for `noted` now, and to one an earlier version wrote,
/// which noted only each track's first sample.
std::pair<Identity, Identity> nowAndByFirstSamples(const fs::path& noted, const fs::path& found) {
    RideEntry entry;
    entry.paths = {noted.string()};
    noteFacts(entry, *Ride::load({noted}));
    const auto ride = Ride::load({found});
    const Identity now = identityOf(entry, *ride);
    for (auto& chapter : *entry.chapters) {
        chapter.fingerprint->pictureSizes.reset();
        chapter.fingerprint->soundSizes.reset();
        chapter.fingerprint->telemetrySizes.reset();
    }
    return {now, identityOf(entry, *ride)};
}

/// A recording an entry noted, the one found at its place, and what the found one is to an entry written now and to
/// one that noted only the first samples.
struct Judged {
    const char* name;
    fs::path noted;
    fs::path found;
    Identity now;
    Identity byFirstSamples;
};

void expectJudged(const Judged& row) {
    const auto [now, byFirstSamples] = nowAndByFirstSamples(row.noted, row.found);
    EXPECT_EQ(now, row.now);
    EXPECT_EQ(byFirstSamples, row.byFirstSamples);
}

// Two recordings that open on black from one encoder, without sound or with a silent first half second, and without
// telemetry, share their first samples: the other took the ride's edits. The sizes of the pictures that follow tell
// them apart, and every tool that keeps the media keeps them. An entry that noted the first samples alone is judged
// by them, as before.
TEST(MediaIdentity, RecordingsThatBeginAlikeAreToldApartByThePicturesThatFollow) {
    testing::ScratchDirectory scratch;
    const fs::path quiet = openingOnBlack(scratch / "quiet.mp4", false, 0);
    const fs::path loud = openingOnBlack(scratch / "loud.mp4", true, 0);
    testing::writeBrokenCopy(loud, scratch / "loud cut.mp4", 0.6);
    const Judged rows[] = {
        {"another without sound", quiet, openingOnBlack(scratch / "quiet other.mp4", false, 150), Identity::another,
         Identity::same},
        {"another whose sound opens silent", loud, openingOnBlack(scratch / "loud other.mp4", true, 150, 660),
         Identity::another, Identity::same},
        {"another of the same sound", loud, openingOnBlack(scratch / "loud same tone.mp4", true, 150),
         Identity::another, Identity::same},
        {"itself remuxed", loud, tool(loud, "remux.mp4", "-c copy"), Identity::same, Identity::same},
        {"itself remuxed with its index last", loud, tool(loud, "index last.mp4", "-map 0 -c copy -map_metadata -1"),
         Identity::same, Identity::same},
        {"itself, a copy cut short", loud, scratch / "loud cut.mp4", Identity::same, Identity::same},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(Ride::load({row.noted})->chapters()[0].fingerprint.picture,
                  Ride::load({row.found})->chapters()[0].fingerprint.picture)
            << "the same first picture";
        expectJudged(row);
    }
}

// A wind filter in another program makes the sound anew and leaves picture and telemetry as they were: the same
// recording, which keeps its edits, told apart from one with other sound only. Where the telemetry differs too, or
// the entry noted the first samples alone, it is another.
TEST(MediaIdentity, ARecordingWhoseSoundWasMadeAnewIsItselfWithAnotherSound) {
    testing::ScratchDirectory scratch;
    testing::CameraChapter made;
    made.seconds = 3;
    made.rate = "25";
    made.creationTime = "2024-05-01T08:29:58Z";
    testing::writeCameraChapter(scratch / "GX010045.MP4", made);
    const fs::path ride = scratch / "GX010045.MP4";
    testing::CameraChapter elsewhere = made;
    elsewhere.latitude += 0.01;
    testing::writeCameraChapter(scratch / "elsewhere.mp4", elsewhere);
    elsewhere.tone = 660;
    testing::writeCameraChapter(scratch / "elsewhere 660.mp4", elsewhere);
    const fs::path real = testing::sharedFixture("camera/max-heromode.mp4");
    fs::copy_file(real, scratch / "real.mp4");
    const std::string windFilter = "-af highpass=f=200 -c:a aac -b:a 96k";
    const Judged rows[] = {
        {"its sound filtered for wind", ride, tool(ride, "filtered.mp4", "-map 0 -c copy -copy_unknown " + windFilter),
         Identity::soundRemade, Identity::another},
        {"its sound filtered, its telemetry dropped", ride, tool(ride, "filtered bare.mp4", "-c:v copy " + windFilter),
         Identity::soundRemade, Identity::another},
        {"the real recording, its sound filtered", scratch / "real.mp4",
         tool(scratch / "real.mp4", "real filtered.mp4", "-c:v copy " + windFilter), Identity::soundRemade,
         Identity::another},
        {"the same picture and sound, another telemetry", ride, scratch / "elsewhere.mp4", Identity::another,
         Identity::another},
        {"the same picture, another sound and telemetry", ride, scratch / "elsewhere 660.mp4", Identity::another,
         Identity::another},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        expectJudged(row);
        // A loaded ride whose file changed under it, as a check before a read judges it.
        const auto held = Ride::load({row.noted});
        const auto found = Ride::load({row.found});
        EXPECT_EQ(identityOf(*held, *found), row.now);
        EXPECT_EQ(isAnother(*held, *found), row.now == Identity::another);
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
        Identity now = Identity::same;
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
        // Equal pictures whose cameras' times no time zone explains are two alike.
        {"its date fixed", photo("photos/Canon_40D.jpg", {}),
         photo("photos/Canon_40D.jpg", {"set Exif.Photo.DateTimeOriginal 2008:05:30 15:56:09"}), Identity::another,
         "Europe/Ljubljana", Identity::another},
        {"its clock set to another zone", photo("photos/Canon_40D.jpg", {}),
         photo("photos/Canon_40D.jpg", {"set Exif.Photo.DateTimeOriginal 2008:05:30 18:56:01"}), Identity::another},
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
        EXPECT_EQ(identityOf(entry, *found), row.now);
        entry.fingerprint.reset();
        entry.subSeconds.reset();
        EXPECT_EQ(identityOf(entry, *found), row.earlier) << "an earlier version's entry";
    }
}

// Two pictures whose first rows are alike (a scanner's border, an export's frame, a clipped sky) shared a TIFF's
// fingerprint, its first strip, and took each other's edits though taken half an hour apart. The sizes of its strips
// and parts of them spread to its end tell them apart; where the pictures are equal, their cameras' times do, unless
// no more than a time zone's whole offset lies between them.
TEST(MediaIdentity, TwoPicturesThatBeginAlikeAreToldApartByWhatFollowsAndByTheirCamerasTimes) {
    testing::ScratchDirectory scratch;
    int made = 0;
    // A scene below a white band of 40 rows, as the `ffmpeg` command writes a TIFF, taken at `taken`.
    const auto tiff = [&](int look, const char* compression, const std::string& taken,
                          const std::vector<std::string>& more = {}) {
        const fs::path file = scratch / ("picture " + std::to_string(++made) + ".tif");
        testing::photos::generated(
            file,
            "testsrc=s=160x120:d=1,hue=h=" + std::to_string(look) + ",drawbox=x=0:y=0:w=160:h=40:color=white:t=fill",
            std::string("-c:v tiff -pix_fmt rgb24 -compression_algo ") + compression);
        std::vector<std::string> commands = {"set Exif.Photo.DateTimeOriginal " + taken};
        commands.insert(commands.end(), more.begin(), more.end());
        testing::photos::setMetadata(file, commands);
        return file;
    };
    const auto jpeg = [&](const std::string& taken) {
        const fs::path file = scratch / ("picture " + std::to_string(++made) + ".jpg");
        fs::copy_file(testing::sharedFixture("photos/Canon_40D.jpg"), file);
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
        testing::photos::setMetadata(file, {"set Exif.Photo.DateTimeOriginal " + taken});
        return file;
    };
    const std::string at = "2024:05:01 10:30:00";
    const std::string halfHourLater = "2024:05:01 11:00:00";
    const std::vector<std::string> plusTwo = {"set Exif.Photo.OffsetTimeOriginal +02:00"};
    struct Row {
        const char* name;
        fs::path noted;
        fs::path found;
        Identity now;
        Identity byFirstRows;  // to an entry that noted no more than the first strip
    };
    const Row rows[] = {
        {"another scene below the band", tiff(0, "raw", at), tiff(150, "raw", at), Identity::another, Identity::same},
        {"another scene below the band, half an hour later", tiff(0, "raw", at), tiff(150, "raw", halfHourLater),
         Identity::another, Identity::another},
        {"another scene below the band, compressed", tiff(0, "packbits", at), tiff(150, "packbits", at),
         Identity::another, Identity::same},
        {"itself, its metadata rewritten", tiff(0, "raw", at), tiff(0, "raw", at, {"set Exif.Image.Artist A rider"}),
         Identity::same, Identity::same},
        {"itself, its clock set to another zone", tiff(0, "packbits", at), tiff(0, "packbits", "2024:05:01 12:30:00"),
         Identity::same, Identity::same},
        {"itself, one instant in two zones", tiff(0, "raw", at, plusTwo),
         tiff(0, "raw", "2024:05:01 09:30:00", {"set Exif.Photo.OffsetTimeOriginal +01:00"}), Identity::same,
         Identity::same},
        {"a picture alike, half an hour later in the same zone", tiff(0, "raw", at, plusTwo),
         tiff(0, "raw", halfHourLater, plusTwo), Identity::another, Identity::another},
        {"a picture alike, two days later", tiff(0, "raw", at), tiff(0, "raw", "2024:05:03 10:30:00"),
         Identity::another, Identity::another},
        {"a JPEG alike, half an hour later", jpeg(at), jpeg(halfHourLater), Identity::another, Identity::another},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PhotoEntry entry;
        noteFacts(entry, *Photo::load(row.noted));
        const auto found = Photo::load(row.found);
        EXPECT_EQ(identityOf(entry, *found), row.now);
        EXPECT_EQ(isAnother(*Photo::load(row.noted), *found), row.now == Identity::another);
        entry.layout.reset();
        EXPECT_EQ(identityOf(entry, *found), row.byFirstRows);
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
                               std::optional<double> created, double north = 0, int cropped = 0) {
        std::vector<Activity::Sample> samples;
        for (int i = cropped; i < 40; ++i) {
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
         activityOf(79'000, kStart, 3'883'373'394, kStart - 5, 0, 30), Identity::same, Identity::same},
        {"another ride at the same time, alongside", activityOf(81'000, kStart, {}, {}),
         activityOf(81'000, kStart, {}, {}, 0.0001), Identity::another, Identity::same},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ActivityEntry entry;
        noteFacts(entry, row.noted);
        ASSERT_TRUE(entry.fingerprint && entry.points);
        EXPECT_EQ(identityOf(entry, row.found), row.identity);
        entry.points.reset();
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
            EXPECT_EQ(identityOf(entry, *found), Identity::same);
            entry.points.reset();
            entry.fingerprint.reset();
            EXPECT_NE(identityOf(entry, *found), Identity::another) << "an earlier version's entry";
            noteFacts(entry, load(file));
        }
    }
}

/// The spans of a GPX or TCX text's points that have a time, in order: those without are no activity's.
std::vector<std::pair<std::size_t, std::size_t>> pointSpans(const std::string& text) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const auto& [open, close, time] :
         {std::tuple<std::string, std::string, std::string>{"<trkpt", "</trkpt>", "<time>"},
          std::tuple<std::string, std::string, std::string>{"<Trackpoint>", "</Trackpoint>", "<Time>"}}) {
        for (auto at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
            const auto end = text.find(close, at);
            if (end == std::string::npos) break;
            if (text.substr(at, end - at).find(time) != std::string::npos) spans.emplace_back(at, end + close.size());
        }
        if (!spans.empty()) break;
    }
    return spans;
}

/// `text` with only its points from the `from`th up to the `to`th kept.
std::string pointsKept(std::string text, std::size_t from, std::size_t to) {
    const auto spans = pointSpans(text);
    for (std::size_t i = spans.size(); i-- > 0;)
        if (i < from || i >= to) text.erase(spans[i].first, spans[i].second - spans[i].first);
    return text;
}

/// `text` with every latitude and longitude rewritten by `write`, as a tool that saves a track anew does.
std::string positionsRewritten(const std::string& text, const std::function<double(double, bool)>& write) {
    static const std::regex kPosition(R"re((lat="|lon="|<LatitudeDegrees>|<LongitudeDegrees>)(-?[0-9]+\.?[0-9]*))re");
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator match(text.begin(), text.end(), kPosition), end; match != end; ++match) {
        out.append(last, (*match)[0].first);
        const std::string key = (*match)[1];
        const bool latitude = key == "lat=\"" || key == "<LatitudeDegrees>";
        out += key + fmt::format("{:.6f}", write(std::stod((*match)[2]), latitude));
        last = (*match)[0].second;
    }
    out.append(last, text.cend());
    return out;
}

// A GPX written again with six decimals, a track cropped at its start for privacy or at either end, its elevations
// mended: its first points changed, and the rider's own activity was "another", its shift and links lost. Its points
// spread over the whole recording agree wherever the two overlap in time; another ride, the same ride elsewhere or at
// another time does not. An entry that noted the first points alone is judged by them.
TEST(MediaIdentity, AnActivityIsTheSameWhereItsPointsAgreeWhereverTheyOverlap) {
    testing::ScratchDirectory scratch;
    const auto load = [](const fs::path& file) { return ActivityFile::load(file); };
    const fs::path activities =
        testing::sharedFixture("activities/gpx/cerknicko-jezero.gpx").parent_path().parent_path();
    const auto sixDecimals = [](const std::string& text) {
        return positionsRewritten(text, [](double degrees, bool) { return degrees; });
    };
    struct Tool {
        const char* name;
        std::function<std::string(const std::string&)> apply;
        Identity now;
        Identity byFirstPoints;  // to an entry that noted its first points alone
    };
    const Tool tools[] = {
        {"written again with six decimals", sixDecimals, Identity::same, Identity::another},
        {"its first point cropped", [](const std::string& t) { return pointsKept(t, 1, pointSpans(t).size()); },
         Identity::same, Identity::another},
        {"its first tenth cropped, with six decimals",
         [&](const std::string& t) {
             return sixDecimals(pointsKept(t, pointSpans(t).size() / 10, pointSpans(t).size()));
         },
         Identity::same, Identity::another},
        {"cropped at both ends", [](const std::string& t) { return pointsKept(t, 20, pointSpans(t).size() - 20); },
         Identity::same, Identity::another},
        {"its second half alone",
         [](const std::string& t) { return pointsKept(t, pointSpans(t).size() / 2, pointSpans(t).size()); },
         Identity::same, Identity::another},
        {"its last points cropped", [](const std::string& t) { return pointsKept(t, 0, pointSpans(t).size() - 20); },
         Identity::same, Identity::same},
        {"its elevations mended",
         [](std::string t) {
             for (const std::string tag : {"<ele>", "<AltitudeMeters>"})
                 for (auto at = t.find(tag); at != std::string::npos; at = t.find(tag, at + 1))
                     t.insert(at + tag.size(), "1");
             return t;
         },
         Identity::same, Identity::same},
        {"the same ride 20 m further north",
         [](const std::string& t) {
             return positionsRewritten(
                 t, [](double degrees, bool latitude) { return latitude ? degrees + 0.00018 : degrees; });
         },
         Identity::another, Identity::another},
    };
    for (const char* name : {"gpx/cerknicko-jezero.gpx", "gpx/korita-zbevnica.gpx", "tcx/test.tcx"}) {
        const fs::path file = activities / name;
        const std::string text = base::readFile(file);
        ASSERT_GT(pointSpans(text).size(), 200u) << name;
        ActivityEntry entry;
        noteFacts(entry, load(file));
        ASSERT_TRUE(entry.points && entry.points->size() == Activity::kLandmarks);
        for (const auto& tool : tools) {
            SCOPED_TRACE(std::string(name) + ", " + tool.name);
            const fs::path copy = scratch / ("re-saved" + file.extension().string());
            base::writeFileAtomically(copy, tool.apply(text));
            const auto found = load(copy);
            EXPECT_EQ(identityOf(entry, found), tool.now);
            auto byFirstPoints = entry;
            byFirstPoints.points.reset();
            EXPECT_EQ(identityOf(byFirstPoints, found), tool.byFirstPoints);
        }
        // Its first half written as a ride of its own, and the rest as the next: two rides of one day.
        const std::size_t half = pointSpans(text).size() / 2;
        base::writeFileAtomically(scratch / "morning.gpx", pointsKept(text, 0, half));
        base::writeFileAtomically(scratch / "afternoon.gpx", pointsKept(text, half, pointSpans(text).size()));
        ActivityEntry morning;
        noteFacts(morning, load(scratch / "morning.gpx"));
        EXPECT_EQ(identityOf(morning, load(scratch / "afternoon.gpx")), Identity::another) << name;
    }
    // Another ride.
    ActivityEntry entry;
    noteFacts(entry, load(activities / "gpx/cerknicko-jezero.gpx"));
    EXPECT_EQ(identityOf(entry, load(activities / "gpx/korita-zbevnica.gpx")), Identity::another);
}

}  // namespace
}  // namespace quarrow
