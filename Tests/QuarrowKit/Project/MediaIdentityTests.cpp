#include "QuarrowKit/Project/MediaIdentity.h"

#include "CameraChapters.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/Fixtures.h"
#include "Support/StoredBytes.h"

#include <gtest/gtest.h>

#include <concepts>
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
    ride.chapters = std::vector<ChapterFacts>{{4'000'123, 530.53, base::Date{1'714'552'198}}, {1'000, 2.5, {}}};
    ride.gpsStart = base::Date{1'714'552'200};
    EXPECT_EQ(
        testing::expectStoredBytes(
            ride, R"({"chapters":[{"bytes":4000123,"created":"2024-05-01T08:29:58Z","length":530.53},{"bytes":1000,)"
                  R"("length":2.5}],"gpsStart":"2024-05-01T08:30:00Z","gpxOffset":0.0,"paths":["/card/GX010045.MP4",)"
                  R"("/card/GX020045.MP4"]})"),
        ride);
    PhotoEntry photo;
    photo.path = "/card/IMG_0001.JPG";
    photo.bytes = 5'123;
    photo.captured = base::Date{1'714'552'200};
    EXPECT_EQ(testing::expectStoredBytes(
                  photo, R"({"bytes":5123,"captured":"2024-05-01T08:30:00Z","path":"/card/IMG_0001.JPG"})"),
              photo);
    ActivityEntry activity;
    activity.path = "/unit/ride.fit";
    activity.timeShift = 30;
    activity.bytes = 81'000;
    activity.start = base::Date{1'714'552'140};
    EXPECT_EQ(
        testing::expectStoredBytes(
            activity, R"({"bytes":81000,"path":"/unit/ride.fit","start":"2024-05-01T08:29:00Z","timeShift":30.0})"),
        activity);

    // A file of an earlier version has none; a damaged fact is no work of the rider's and costs nothing else.
    const auto damaged = RideEntry::fromJson(base::parseJson(
        R"({"paths":["r.mp4"],"clipStart":1,"chapters":[{"bytes":"many","length":2}],"gpsStart":"noon"})"));
    EXPECT_EQ(damaged.clipStart, 1);
    ASSERT_TRUE(damaged.chapters);
    EXPECT_EQ(damaged.chapters->front(), (ChapterFacts{std::nullopt, 2.0, std::nullopt}));
    EXPECT_EQ(damaged.gpsStart, std::nullopt);
    EXPECT_EQ(RideEntry::fromJson(base::parseJson(R"({"paths":["r.mp4"],"chapters":7})")).chapters, std::nullopt);
    const auto old = PhotoEntry::fromJson(base::parseJson(R"({"path":"p.jpg","captured":12})"));
    EXPECT_EQ(old.captured, std::nullopt);
    EXPECT_EQ(old.bytes, std::nullopt);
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

/// Each file is the same as a renamed copy of itself, and another than each of the others.
template <typename Entry, typename Load>
void expectEachKnownFromTheOthers(const std::vector<fs::path>& files, Load load) {
    testing::ScratchDirectory scratch;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        Entry entry;
        if constexpr (std::same_as<Entry, RideEntry>) entry.paths = {file.string()};
        noteFacts(entry, *load(file));
        const fs::path copy = scratch / ("renamed" + file.extension().string());
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        EXPECT_EQ(identityOf(entry, *load(copy)), Identity::same);
        for (const auto& other : files) {
            if (other == file) continue;
            EXPECT_EQ(identityOf(entry, *load(other)), Identity::another) << other;
        }
    }
}

TEST(MediaIdentity, EveryRealFileIsItselfWhereverItLiesAndAnotherThanEveryOther) {
    testing::ScratchDirectory scratch;
    testing::CameraChapter longer;
    longer.seconds = 3;
    longer.firstSecondOfDay += 600;
    testing::writeCameraChapter(scratch / "GX010045.MP4", {});
    testing::writeCameraChapter(scratch / "GX010046.MP4", longer);
    const auto ride = [](const fs::path& file) { return Ride::load({file}); };
    expectEachKnownFromTheOthers<RideEntry>(loadable(testing::sharedFixture("camera/max-heromode.mp4").parent_path(),
                                                     {scratch / "GX010045.MP4", scratch / "GX010046.MP4"}, ride),
                                            ride);

    const auto photo = [](const fs::path& file) { return Photo::load(file); };
    expectEachKnownFromTheOthers<PhotoEntry>(
        loadable(testing::sharedFixture("photos/Canon_40D.jpg").parent_path(), {}, photo), photo);

    const auto activity = [](const fs::path& file) { return std::make_shared<Activity>(ActivityFile::load(file)); };
    expectEachKnownFromTheOthers<ActivityEntry>(
        loadable(testing::sharedFixture("activities/gpx/cerknicko-jezero.gpx").parent_path().parent_path(), {},
                 activity),
        activity);
}

// Another recording at the same place must not take a ride's edits, and the same one must never lose them: a copy
// that broke off, a copy whole again, a camera without a clock or GPS.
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
        {"whole again", scratch / "cut.mp4", original, Identity::unknown},
        {"cut short, no clock or GPS", undated, scratch / "undated cut.mp4", Identity::same},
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

}  // namespace
}  // namespace quarrow
