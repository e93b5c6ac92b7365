/*
 * Tests how the sidebar turns the model into rows. sidebarSections picks the sections from plain
 * counts, and sidebarRows builds the tree of sections, items and files from the model and a
 * SidebarInputs, which brings the export files and a lookup for file facts. The rows are built
 * without reading those facts from the disk; FileFactsCache fetches them separately and signals
 * when they have come. sameShape tells a change of rows from a change of texts, and ExportsKey
 * holds the folder and revision that a list of exports belongs to.
 */
#include "Shell/SidebarContent.h"

#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "ProjectFiles/ProjectSession.h"
#include "Shell/FileFactsCache.h"
#include "Support/FakeVolumes.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <QLocale>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ModelFixture;
using Kind = SidebarRow::Kind;
using S = SidebarSection;

// Goes through the given level only; to check deeper rows, a test passes in the children of a row.
std::vector<std::string> titles(const std::vector<SidebarRow>& rows) {
    std::vector<std::string> list;
    for (const auto& row : rows) list.push_back(row.title);
    return list;
}

std::vector<Kind> kinds(const std::vector<SidebarRow>& rows) {
    std::vector<Kind> list;
    for (const auto& row : rows) list.push_back(row.kind);
    return list;
}

// The pointer leads into the vector passed in, so that vector has to outlive it and stay
// unchanged. It is null when the section is not among the top rows; the tests dereference it
// directly and so rely on the section being shown.
const SidebarRow* section(const std::vector<SidebarRow>& rows, SidebarSection which) {
    for (const auto& row : rows) {
        if (row.section == which) return &row;
    }
    return nullptr;
}

void writeFile(const fs::path& path, std::size_t bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the file has its full
    // size on disk when the function returns.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

TEST(SidebarContent, SectionsFollowWhatTheProjectHoldsAndWhatIsComingIn) {
    const struct {
        const char* name;
        SidebarCounts counts;
        // Compared as a whole, so the order counts as well. Rides give way only when there are
        // photos, no rides and nothing coming in; an import or a copy brings the section back.
        // Timelines need a ride, a photo, a post or a second timeline, which is why activities, a
        // song or exports alone do not show them.
        std::vector<SidebarSection> shown;
    } rows[] = {
        {"new empty project", {}, {S::rides}},
        {"one ride", {.rides = 1}, {S::timelines, S::rides}},
        {"photos only", {.photos = 2}, {S::timelines, S::photos}},
        {"photos while importing", {.photos = 2, .importing = 1}, {S::timelines, S::rides, S::photos}},
        {"photos while copying from Photos", {.photos = 1, .photosCopying = 3}, {S::timelines, S::rides, S::photos}},
        {"photos while copying media", {.photos = 1, .copying = true}, {S::timelines, S::rides, S::photos}},
        {"second timeline in an empty project", {.timelines = 2}, {S::timelines, S::rides}},
        {"a post in an empty project", {.posts = 1}, {S::timelines, S::rides}},
        {"activities only", {.activities = 1}, {S::rides, S::data}},
        {"song only", {.music = true}, {S::rides, S::music}},
        {"exports only", {.exports = 2}, {S::rides, S::exports}},
        {"everything",
         {.rides = 2,
          .photos = 1,
          .activities = 1,
          .timelines = 3,
          .posts = 2,
          .importing = 1,
          .music = true,
          .exports = 1},
         {S::timelines, S::rides, S::data, S::photos, S::music, S::exports}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sidebarSections(row.counts), row.shown);
    }
}

TEST(SidebarContent, RowsListItemsWithTheirFilesAndTheTimelinesWithNewTimelineLast) {
    ModelFixture f;
    testing::RideShape shape;
    // Two chapters make one ride with two files, which the rows list as GX010001.MP4 and
    // GX020001.MP4.
    shape.chapters = {30, 30};
    shape.name = "Morning";
    const auto ride = f.addRide(testing::makeRide(shape));
    const auto photo = f.addPhoto();
    MusicBed song;
    song.url = "/music/song.m4a";
    f.model.setMusic(song);

    // The test creates neither export: the rows come from the list handed over, not from a look at
    // the disk.
    const auto rows = sidebarRows(f.model, {{"/exports/Trip.mp4", "/exports/Trip.png"}, {}});
    EXPECT_THAT(titles(rows), ElementsAre("Timelines", "Rides", "Photos", "Music", "Exports"));

    const auto& timelines = section(rows, S::timelines)->children;
    EXPECT_THAT(kinds(timelines), ElementsAre(Kind::timeline, Kind::newTimeline));
    EXPECT_FALSE(timelines[0].showsChevron) << "no posts, no chevron";

    const auto& rideRow = section(rows, S::rides)->children.at(0);
    EXPECT_EQ(rideRow.id, ride->id());
    EXPECT_EQ(rideRow.title, "Morning");
    EXPECT_TRUE(rideRow.selectable);
    EXPECT_EQ(rideRow.noun, "files");
    EXPECT_THAT(titles(rideRow.children), ElementsAre("GX010001.MP4", "GX020001.MP4"));
    EXPECT_EQ(rideRow.children[0].symbol, "film");
    EXPECT_EQ(rideRow.lines.size(), 2u) << "a ride keeps its date line even without a date";

    const auto& photoRow = section(rows, S::photos)->children.at(0);
    EXPECT_EQ(photoRow.id, photo->id());
    EXPECT_TRUE(photoRow.selectable);
    EXPECT_EQ(photoRow.children.at(0).symbol, "photo");

    EXPECT_EQ(section(rows, S::music)->children.at(0).symbol, "music.note");
    const auto& exports = section(rows, S::exports)->children;
    // The extension is left out of the title, so the video and the picture of one name differ only
    // in their symbols.
    EXPECT_THAT(titles(exports), ElementsAre("Trip", "Trip"));
    EXPECT_EQ(exports[0].symbol, "film");
    EXPECT_EQ(exports[1].symbol, "photo");
    // filePaths gathers the files in the order of the rows, from the ride's chapters down to the
    // exports; the timelines add none.
    EXPECT_THAT(filePaths(rows), ElementsAre("GX010001.MP4", "GX020001.MP4", photo->photo()->url(), "/music/song.m4a",
                                             "/exports/Trip.mp4", "/exports/Trip.png"));
}

TEST(SidebarContent, ProgressRowsFollowTheRidesInTheirOrderWithTheirTexts) {
    ModelFixture f;
    f.addRide();
    f.model.setAligning(1);
    f.model.setImporting(2);
    f.model.setPhotosCopying(1);
    f.model.setPhotosProgress(0.333);
    f.model.setCopyStatus(CopyStatus{"GX030001.MP4", 3, 5, 0.424});
    // The title takes its percentage from the job named first, 0.4 or 40%, not from the mean of
    // both, which would be 20%. The other job appears only in the count, as "1 more".
    f.model.setEngineJobs(
        {EngineJob{base::Uuid::random(), "Pass", {}, 0.4}, EngineJob{base::Uuid::random(), "B", {}, 0}});

    const auto rows = sidebarRows(f.model, {});
    const auto& rides = section(rows, S::rides)->children;
    // One ride and five kinds of work at once, so this pins the full order: the rides first, then
    // the progress rows.
    EXPECT_THAT(kinds(rides), ElementsAre(Kind::ride, Kind::copyProgress, Kind::photosProgress, Kind::telemetryProgress,
                                          Kind::alignProgress, Kind::engineProgress));
    // The ride's own title is taken from the row itself, as only the progress texts matter here.
    // Fractions become whole percent: 0.424 reads 42%, 0.333 reads 33%.
    EXPECT_THAT(titles(rides),
                ElementsAre(rides[0].title, "Copying into the project… 42%", "Copying from Photos… 33%",
                            "Reading telemetry…", "Lining up activity data…", "Reading engine sound… 40%"));
    EXPECT_THAT(rides[1].lines, ElementsAre("GX030001.MP4 (3 of 5)"));
    EXPECT_FALSE(rides[1].canStop) << "no copy task to stop";
    EXPECT_THAT(rides[5].lines, ElementsAre("Pass · 1 more"));
}

TEST(SidebarContent, ProgressTexts) {
    // A single file drops the count; "(1 of 1)" would tell nothing.
    EXPECT_EQ(copyProgressFile({"a.mp4", 1, 1, 0.5}), "a.mp4");
    // Percentages round to the nearest whole number: 99.5 goes up to 100, and 0.4 in the next line
    // goes down to 0.
    EXPECT_EQ(copyProgressTitle({"a.mp4", 1, 1, 0.995}), "Copying into the project… 100%");
    EXPECT_EQ(copyProgressTitle({"a.mp4", 1, 1, 0.004}), "Copying into the project… 0%");
    // No value means the progress is not known and leaves the number out, unlike 0.0, which is
    // shown as 0%.
    EXPECT_EQ(photosProgressTitle(std::nullopt), "Copying from Photos…");
    EXPECT_EQ(photosProgressTitle(0.0), "Copying from Photos… 0%");
    EXPECT_EQ(engineProgressDetail({EngineJob{base::Uuid::random(), "Solo", {}, 0}}), "Solo");
}

TEST(SidebarContent, FileDetailsSayTheSizeOrMissingAndWhereTheFileLies) {
    const fs::path project = "/home/r/Videos/Olvara/Trip";
    // Sizes are worded by the locale, so the expected texts are built with byteCount itself. The
    // check below ties byteCount to Qt's format with one decimal in SI units, which reads 12.3 MB
    // in an English locale.
    const std::string mb = byteCount(12'300'000);
    EXPECT_EQ(mb, QLocale().formattedDataSize(12'300'000, 1, QLocale::DataSizeSIFormat).toStdString());
    // The project goes before the volume: the first file lies on SD_CARD too, yet reads "In
    // project". A size of 0 reads as missing. Trip2 starts with the same letters as Trip but is
    // another folder, so paths have to be compared part by part, not as plain text.
    const struct {
        const char* name;
        fs::path file;
        FileFacts facts;
        std::string detail;
    } rows[] = {
        {"copied into the project", project / "media/GX010001.MP4", {12'300'000, {}, "SD_CARD"}, mb + " · In project"},
        {"on a card", "/media/r/SD_CARD/DCIM/GX010001.MP4", {12'300'000, {}, "SD_CARD"}, mb + " · On “SD_CARD”"},
        {"deleted", "/media/r/SD_CARD/GX01.MP4", {0, {}, "SD_CARD"}, "missing · On “SD_CARD”"},
        {"a folder elsewhere", "/srv/rides/a.gpx", {12'300'000, {}, {}}, mb + " · /srv/rides"},
        {"a sibling folder named like the project",
         "/home/r/Videos/Olvara/Trip2/a.mp4",
         {1, {}, {}},
         byteCount(1) + " · /home/r/Videos/Olvara/Trip2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fileDetail(row.facts.size, fileLocation(row.file, project, row.facts)), row.detail);
    }
    const auto home = fs::path(std::getenv("HOME"));
    // Facts without a volume fall back to the folder, without the file's name and with the home
    // folder shortened to ~.
    EXPECT_EQ(fileLocation(home / "Desktop/rides/a.mp4", project, {}).text, "~/Desktop/rides");
}

TEST(SidebarContent, FileFactsAreReadFromTheDiskAndTheVolumes) {
    const quarrow::testing::ScratchDirectory scratch;
    const auto file = scratch.path() / "card/DCIM/GX010001.MP4";
    writeFile(file, 2048);
    testing::FakeVolumes volumes;
    // Makes the scratch folder card count as a mounted volume, so the test needs no real card.
    volumes.add(scratch.path() / "card", "SD_CARD");

    const auto facts = readFileFacts(file, volumes);
    EXPECT_EQ(facts.size, 2048);
    ASSERT_TRUE(facts.modified);
    // A wide margin either way, since only a time near now is expected, not an exact one.
    EXPECT_NEAR(*facts.modified - base::Date::now(), 0, 600);
    EXPECT_EQ(facts.volume, "SD_CARD");

    // A file that is not there is no error: the facts come back with size 0 and no date, and the
    // export detail then ends after its separator.
    const auto gone = readFileFacts(scratch.path() / "gone.mp4", volumes);
    EXPECT_EQ(gone.size, 0);
    EXPECT_FALSE(gone.modified);
    EXPECT_EQ(exportDetail(gone), byteCount(0) + " · ");
    // The wording of the date is left open; the test asks only for the size in front and for some
    // text after the separator.
    EXPECT_THAT(exportDetail(facts), ::testing::StartsWith(byteCount(2048) + " · "));
    EXPECT_GT(exportDetail(facts).size(), (byteCount(2048) + " · ").size());
}

TEST(SidebarContent, FactsCacheKeepsOldFactsUntilTheNewReadArrives) {
    const quarrow::testing::ScratchDirectory scratch;
    const auto file = scratch.path() / "a.mp4";
    writeFile(file, 100);
    auto volumes = std::make_shared<testing::FakeVolumes>();
    FileFactsCache cache(volumes);
    int updates = 0;
    QObject::connect(&cache, &FileFactsCache::updated, [&] { ++updates; });
    // Nothing is known before the first refresh, and find says so with null instead of reading the
    // file itself.
    EXPECT_EQ(cache.find(file), nullptr);
    cache.refresh({file});
    // The read finishes later and reports through the signal, so the test has to wait before it
    // may look at the facts.
    ASSERT_TRUE(testing::waitFor([&] { return updates == 1; }));
    ASSERT_NE(cache.find(file), nullptr);
    EXPECT_EQ(cache.find(file)->size, 100);

    fs::remove(file);
    cache.refresh({file});
    EXPECT_EQ(cache.find(file)->size, 100) << "still the old facts while the new read runs";
    cache.refresh({file, scratch.path() / "other.mp4"});  // supersedes the read before
    // Only the second refresh asked for other.mp4, so its entry shows that the later read is the
    // one that arrived. The file does not exist, yet it gets facts as well.
    ASSERT_TRUE(testing::waitFor([&] { return cache.find(scratch.path() / "other.mp4") != nullptr; }));
    EXPECT_EQ(cache.find(file)->size, 0);
    // One update from the first refresh and one from the last.
    EXPECT_EQ(updates, 2) << "the superseded read brought nothing";
}

TEST(SidebarContent, ExportSymbolsByExtension) {
    // Only png, in either letter case, counts as a picture; other extensions here, jpg among them,
    // and a name without one get the film symbol.
    const std::map<std::string, std::string> rows = {
        {"Trip.mp4", "film"}, {"Trip.png", "photo"}, {"Trip.PNG", "photo"}, {"Trip.jpg", "film"}, {"Trip", "film"}};
    for (const auto& [file, symbol] : rows) {
        SCOPED_TRACE(file);
        EXPECT_EQ(exportSymbol(file), symbol);
    }
}

TEST(SidebarContent, FileRowsOfAProjectFileShowTheirDetailOnceReadAndTheAccentInside) {
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    f.model.settings().setProjectsFolder(scratch.path());
    const auto projectFile = scratch.path() / "Trip/Trip.json";
    f.model.setProjectURL(projectFile);
    testing::RideShape shape;
    shape.chapters = {10};
    auto ride = testing::makeRide(shape);
    // The chapters are copied because the ride is rebuilt rather than changed: only the first
    // file's place is new, and the other values are carried over from the sample ride.
    std::vector<Ride::Chapter> chapters = ride->chapters();
    // Inside the folder of Trip.json, which is what makes the row's detail read "In project" and
    // take the accent.
    chapters[0].url = scratch.path() / "Trip/media/GX010001.MP4";
    f.addRide(std::make_shared<const Ride>(ride->name(), chapters, ride->naturalSize(), ride->preferredTransform(),
                                           ride->frameRate(), ride->creationDate(), ride->telemetry(), std::nullopt, 0,
                                           RideExtras{}));
    // The lookup below hands out a pointer to this object, so it has to live as long as the inputs
    // are in use.
    const FileFacts facts{4000, {}, {}};
    SidebarInputs inputs;
    // No lookup is set yet, so the file row has no detail line, but the accent is already known
    // from the path alone.
    const auto before = sidebarRows(f.model, inputs);
    const auto& unread = section(before, S::rides)->children.at(0).children.at(0);
    EXPECT_TRUE(unread.accentDetail);
    EXPECT_THAT(unread.lines, IsEmpty()) << "nothing is read while the rows are built";

    inputs.facts = [&](const fs::path&) { return &facts; };
    const auto after = sidebarRows(f.model, inputs);
    EXPECT_THAT(section(after, S::rides)->children.at(0).children.at(0).lines,
                ElementsAre(byteCount(4000) + " · In project"));
    EXPECT_TRUE(before[0].sameShape(after[0])) << "details alone keep the rows";
}

TEST(SidebarContent, ShapeChangesOnlyWithRowsNotWithProgress) {
    ModelFixture f;
    f.addRide();
    f.model.setCopyStatus(CopyStatus{"a", 1, 2, 0.1});
    const auto first = sidebarRows(f.model, {});
    // Another file, another count and another percentage, but still one copy row, so the shape
    // stays the same.
    f.model.setCopyStatus(CopyStatus{"b", 2, 2, 0.7});
    const auto moved = sidebarRows(f.model, {});
    // Stops the test on unequal sizes, since the loop uses one index for both lists.
    ASSERT_EQ(first.size(), moved.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(first[i].sameShape(moved[i]));
    f.addRide();
    const auto grown = sidebarRows(f.model, {});
    // A second ride adds a row under Rides, and that is a change of shape.
    EXPECT_FALSE(section(first, S::rides)->sameShape(*section(grown, S::rides)));
}

TEST(SidebarContent, ExportsKeyFollowsThePreferenceTheProjectAndTheRevision) {
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    f.model.settings().setProjectsFolder(scratch.path() / "Projects");
    f.model.settings().setExportsFolder(scratch.path() / "Exports");
    f.model.settings().setExportsPerProject(true);
    // Kept until the end to compare with the later key. A project not saved yet exports into the
    // shared Untitled folder inside the projects folder.
    const auto unsaved = ExportsKey::of(f.model);
    EXPECT_EQ(unsaved.folder, scratch.path() / "Projects/Untitled/exports");
    f.model.setProjectURL(scratch.path() / "Projects/Trip/Trip.json");
    EXPECT_EQ(ExportsKey::of(f.model).folder, scratch.path() / "Projects/Trip/exports");
    // The revision is part of the key, so a key can change while the folder stays the same.
    f.model.setExportsRevision(3);
    EXPECT_EQ(ExportsKey::of(f.model).revision, 3);
    f.model.settings().setExportsPerProject(false);
    EXPECT_EQ(ExportsKey::of(f.model).folder, scratch.path() / "Exports");
    EXPECT_NE(ExportsKey::of(f.model), unsaved);

    // The hidden file and the text file are there to be left out; just the video and the picture
    // are expected in the list.
    writeFile(scratch.path() / "Exports/old.mp4", 10);
    writeFile(scratch.path() / "Exports/.hidden.mp4", 10);
    writeFile(scratch.path() / "Exports/notes.txt", 10);
    writeFile(scratch.path() / "Exports/new.png", 10);
    // Files written one after the other may get equal times, so old.mp4 is set an hour behind
    // new.png. That makes the expected order, newest first, certain.
    fs::last_write_time(scratch.path() / "Exports/old.mp4",
                        fs::last_write_time(scratch.path() / "Exports/new.png") - std::chrono::hours(1));
    EXPECT_EQ(ProjectSession::exportFiles(ExportsKey::of(f.model).folder), ProjectSession::of(f.model).exportFiles());
    EXPECT_THAT(ProjectSession::of(f.model).exportFiles(),
                ElementsAre(scratch.path() / "Exports/new.png", scratch.path() / "Exports/old.mp4"));
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_THAT(ProjectSession::exportFiles(scratch.path() / "missing"), IsEmpty());
}

TEST(SidebarContent, ExpandFilesOpensEveryListWhateverTheSet) {
    const auto id = base::Uuid::random();
    // A list is open when its id is in the set or when the flag is on; the flag wins even over an
    // empty set.
    EXPECT_FALSE(isExpanded({}, id, false));
    EXPECT_TRUE(isExpanded({id}, id, false));
    EXPECT_TRUE(isExpanded({}, id, true));
    EXPECT_TRUE(expandFilesArgument({"olvara", "--expand-files"}));
    // The argument has to match in full: a value after it or missing dashes do not count.
    EXPECT_FALSE(expandFilesArgument({"olvara", "--expand-files=1", "expand-files"}));
}

}  // namespace
}  // namespace quarrow::app
