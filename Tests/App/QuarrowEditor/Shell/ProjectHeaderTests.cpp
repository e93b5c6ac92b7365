/*
 * Checks the texts and flags that the project header, the project menu, the copy question, the
 * name edit and the recent list derive from a project's state. Several tests walk a table of rows,
 * and where a model is needed each row or scope builds its own ModelFixture, so no model state
 * carries over between cases. The fixture is brought to a state through its model and the objects
 * reached with of(model), then the values are derived afresh and compared with literal text. The
 * header test saves a project to disk, while the others that need a project file merely set its
 * path.
 */
#include "Shell/CopyMediaQuestion.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "ProjectFiles/ProjectSession.h"
#include "Shell/ProjectHeaderState.h"
#include "Shell/ProjectMenuItems.h"
#include "Shell/ProjectNameEdit.h"
#include "Support/ModelSamples.h"

#include <QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::ModelFixture;
using Path = std::filesystem::path;
using A = ProjectMenuItem::Action;

// Paths built on this are expected back with a leading "~", so the expected texts hold for
// whichever account runs the tests.
Path home() { return QDir::homePath().toStdString(); }

/// A ride of `chapters` files, each outside any project folder.
std::shared_ptr<const Ride> rideOfChapters(int chapters) {
    // One ride with one file per chapter, so 3 chapters count as 3 files in the copy entry's
    // title. The count must not be negative, as the cast would turn it into a huge size.
    testing::RideShape shape;
    shape.chapters.assign(static_cast<std::size_t>(chapters), 30.0);
    return testing::makeRide(shape);
}

TEST(ProjectHeaderState, FollowsTheFileTheContentAndTheEdits) {
    struct Row {
        const char* project;
        std::function<void(ModelFixture&)> make;
        // The rows fill this by position and two of its members are bools, so a reordered struct
        // could still compile with the flags swapped.
        ProjectHeaderState expected;
    };
    const Path folder = home() / "Videos" / "Trips" / "Trip";
    // Each row's project is a fresh one: the file an earlier row saved is no project of its own.
    const auto saved = [folder](ModelFixture& f) {
        // The ride goes in before the save so that the saved project has content. A failed
        // ASSERT_TRUE leaves only this lambda, so the comparisons after the call still run and
        // report as well. Removing a folder that doesn't exist is no error, so the first run needs
        // no special case.
        f.addRide();
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(folder / "Trip.json"));
    };
    const std::string newHelp = "Click to name the project and save it in the projects folder";
    const std::string savedHelp = "Click to rename the project (its folder and file too)";
    const std::vector<Row> rows = {
        {"new and empty",
         [](ModelFixture&) {},
         {"Untitled Project", newHelp, "New project", ProjectHeaderState::Tone::secondary, false, std::nullopt, false}},
        {"rides, never saved",
         [](ModelFixture& f) { f.addRide(); },
         {"Untitled Project", newHelp, "Not saved", ProjectHeaderState::Tone::secondary, false, std::nullopt, true}},
        {"saved, edited since",
         [&](ModelFixture& f) {
             saved(f);
             // The edit has to follow the save. Made before it, it would be part of the saved file
             // and the header would have nothing unsaved to show.
             f.model.rides().front()->setClipEnd(10);
         },
         {"Trip", savedHelp, "Edited · not saved", ProjectHeaderState::Tone::edited, true, "~/Videos/Trips/Trip",
          true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.project);
        ModelFixture f;
        row.make(f);
        EXPECT_EQ(ProjectHeaderState::of(f.model), row.expected);
    }

    SCOPED_TRACE("saved, unchanged");
    // This case stands outside the table because its status goes on after "Saved " with text left
    // open here, so the state can't be compared as a whole.
    ModelFixture f;
    saved(f);
    const auto state = ProjectHeaderState::of(f.model);
    EXPECT_THAT(state.status, ::testing::StartsWith("Saved "));
    EXPECT_EQ(state.tone, ProjectHeaderState::Tone::secondary);
    EXPECT_FALSE(state.editedDot);
    EXPECT_FALSE(state.showsSave);
    EXPECT_EQ(state.folder, "~/Videos/Trips/Trip");
}

// Reduces the items to action and title, which lets a whole menu be compared in order without its
// flags. Those are checked by the tests further down.
std::vector<std::pair<A, std::string>> entries(const std::vector<ProjectMenuItem>& items) {
    std::vector<std::pair<A, std::string>> result;
    for (const auto& item : items) result.emplace_back(item.action, item.title);
    return result;
}

// Returns the first item with the action, or nullptr if there is none. The pointer leads into the
// given vector: with a temporary list it is good only until the end of that same expression, which
// is why the callers read the member at once.
const ProjectMenuItem* find(const std::vector<ProjectMenuItem>& items, A action) {
    for (const auto& item : items)
        if (item.action == action) return &item;
    return nullptr;
}

// ElementsAre demands the exact order and length, so a group that is left out must take its
// separator with it: the new project has one separator, the saved one two.
TEST(ProjectMenuItems, ShowTheGroupsTheProjectHas) {
    using ::testing::ElementsAre;
    using ::testing::Pair;
    {
        SCOPED_TRACE("new, empty project: no media group, no file entries");
        ModelFixture f;
        EXPECT_THAT(entries(projectMenuItems(f.model)),
                    ElementsAre(Pair(A::saveAs, "Save Project As…"), Pair(A::newProject, "New Project"),
                                Pair(A::separator, ""), Pair(A::settings, "Project Settings…")));
    }
    {
        SCOPED_TRACE("saved project with a three-chapter ride outside its folder");
        ModelFixture f;
        // A single ride of three chapters shows that the title counts files, not rides.
        f.addRide(rideOfChapters(3));
        // Only the path is set, nothing is saved. That is enough for the entries that need a
        // project file, and the chapters still lie outside its folder.
        f.model.setProjectURL(home() / "P" / "Trip" / "Trip.json");
        EXPECT_THAT(entries(projectMenuItems(f.model)),
                    ElementsAre(Pair(A::copyMedia, "Copy Media into Project… (3 files)"),
                                Pair(A::analyzeEngine, "Analyze Engine Sound of All Rides…"), Pair(A::separator, ""),
                                Pair(A::showInFolder, "Show in Folder"), Pair(A::rename, "Rename Project…"),
                                Pair(A::saveAs, "Save Project As…"), Pair(A::newProject, "New Project"),
                                Pair(A::separator, ""), Pair(A::settings, "Project Settings…")));
    }
    {
        SCOPED_TRACE("one file outside");
        ModelFixture f;
        f.addRide(rideOfChapters(1));
        EXPECT_EQ(find(projectMenuItems(f.model), A::copyMedia)->title, "Copy Media into Project… (1 file)");
    }
    {
        SCOPED_TRACE("content without media: a second timeline");
        ModelFixture f;
        // A second timeline makes the project count as having content although there are no rides,
        // which brings up the media group with nothing to copy.
        TimelineSet::of(f.model).newTimeline();
        const auto items = projectMenuItems(f.model);
        // A line with no action takes the place of the copy entry, so looking up copyMedia finds
        // nothing instead of a disabled item.
        EXPECT_EQ(items.front(), (ProjectMenuItem{A::none, "All Media Is in the Project", false}));
        EXPECT_EQ(find(items, A::analyzeEngine), nullptr);
        EXPECT_EQ(find(items, A::copyMedia), nullptr);
    }
}

TEST(ProjectMenuItems, RunningWorkDisablesItsEntry) {
    ModelFixture f;
    const auto ride = f.addRide(rideOfChapters(2));
    EXPECT_TRUE(find(projectMenuItems(f.model), A::copyMedia)->enabled);
    EXPECT_TRUE(find(projectMenuItems(f.model), A::analyzeEngine)->enabled);

    // The work counts as running for as long as the returned handle is held, so it must be kept in
    // a variable. A running copy disables its own entry but leaves the engine analysis open.
    auto copy = RunningWork::of(f.model).add(WorkKind::mediaCopy);
    EXPECT_FALSE(find(projectMenuItems(f.model), A::copyMedia)->enabled);
    EXPECT_TRUE(find(projectMenuItems(f.model), A::analyzeEngine)->enabled);

    // The copy is ended first, so that the copy entry found disabled below can only be due to the
    // engine reading. The two kinds of work aren't symmetrical: a reading blocks both entries.
    copy.reset();
    const auto reading = RunningWork::of(f.model).add(WorkKind::engineReading);
    f.model.setEngineJobs({EngineJob{ride->id(), "ride", {}, 0}});
    EXPECT_FALSE(find(projectMenuItems(f.model), A::copyMedia)->enabled) << "a copy's reopen would stop the reading";
    EXPECT_FALSE(find(projectMenuItems(f.model), A::analyzeEngine)->enabled);
}

// Every workspace the project menu sends to is in, the engine's included.
TEST(ProjectMenuItems, EveryItemIsAvailable) {
    ModelFixture f;
    f.addRide(rideOfChapters(2));
    // The project file together with media outside its folder brings in the copy, engine and file
    // entries, so the loop covers more than the short menu of a new project would.
    f.model.setProjectURL(home() / "P" / "Trip" / "Trip.json");
    for (const ProjectMenuItem& item : projectMenuItems(f.model)) {
        SCOPED_TRACE(item.title);
        EXPECT_TRUE(item.available);
    }
}

TEST(CopyMediaQuestion, MessageNamesWhatIsCopiedWhatIsMissingAndTheShortfall) {
    // A fixed locale keeps the decimal point and the units in the sizes the same on every machine.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const Path media = home() / "Videos" / "Olvara" / "Trip" / "media";
    const std::string copies =
        " into ~/Videos/Olvara/Trip/media. The originals stay where they are, and the "
        "project is saved pointing at the copies.";
    struct Row {
        const char* summary;
        // In order: the files to copy, the missing files, the bytes to copy, the bytes needed on
        // the target and the free bytes, if known. Copied and needed bytes may differ: the third
        // row announces 3.4 MB but asks for 3.0 MB of space.
        MediaSummary value;
        std::string expected;
        bool canCopy;
    };
    // Copying is allowed when the free space is unknown or strictly greater than the need: 5'000
    // needed with 5'000 free is refused, while 0 needed with 1'000 free passes although 5'000
    // bytes are copied. Missing files are named without their folders and don't block the copy.
    // Sizes use decimal units, so 5'000 bytes read as 5.0 kB.
    const std::vector<Row> rows = {
        {"one small file, space unknown",
         {{"/card/a.mp4"}, {}, 999, 999, std::nullopt},
         "Copies 1 file (999 bytes)" + copies,
         true},
        {"two files, one card out",
         {{"/card/a.mp4", "/card/b.mp4"}, {"/gone/GX020001.MP4"}, 3'400'000, 3'400'000, 10'000'000'000},
         "Copies 2 files (3.4 MB)" + copies +
             "\n\nNot found, so left as they are: GX020001.MP4. Is the card or drive connected?",
         true},
        {"not enough space",
         {{"/card/a.mp4", "/card/b.mp4"}, {}, 3'400'000, 3'000'000, 1'000'000},
         "Copies 2 files (3.4 MB)" + copies + "\n\nNot enough space: this needs 3.0 MB and 1.0 MB is free.",
         false},
        {"needs exactly what is free",
         {{"/card/a.mp4"}, {}, 5'000, 5'000, 5'000},
         "Copies 1 file (5.0 kB)" + copies + "\n\nNot enough space: this needs 5.0 kB and 5.0 kB is free.",
         false},
        {"same volume: nothing needed",
         {{"/home/a.mp4"}, {"/x/1.mp4", "/y/2.mp4"}, 5'000, 0, 1'000},
         "Copies 1 file (5.0 kB)" + copies +
             "\n\nNot found, so left as they are: 1.mp4, 2.mp4. Is the card or drive connected?",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.summary);
        EXPECT_EQ(CopyMediaQuestion::message(row.value, media, english), row.expected);
        EXPECT_EQ(CopyMediaQuestion::canCopy(row.value), row.canCopy);
    }
}

TEST(ProjectNameEdit, CommitsOnlyANewNameForTheProjectItStartedOn) {
    const Path trip = home() / "P" / "Trip" / "Trip.json";
    struct Row {
        const char* edit;
        // Empty for a project that was never saved.
        std::optional<Path> file;
        std::string typed;
        bool renaming;
        bool projectChanges;
        // Empty when finishing the edit must not lead to a rename.
        std::optional<std::string> renamesTo;
    };
    // The typed text is trimmed first and then compared with the current name, letter case
    // included: " Trip " becomes "Trip" and renames nothing, while "trip" is a new name. The
    // placeholder is refused only as long as the project has no file.
    const std::vector<Row> rows = {
        {"new project named", std::nullopt, "Trip", true, false, "Trip"},
        {"white space and a line break trimmed", std::nullopt, "  Alps\n", true, false, "Alps"},
        {"blank", std::nullopt, " \t ", true, false, std::nullopt},
        {"the placeholder name of a new project", std::nullopt, "Untitled Project", true, false, std::nullopt},
        {"a saved project may be called Untitled Project", trip, "Untitled Project", true, false, "Untitled Project"},
        {"the same name", trip, " Trip ", true, false, std::nullopt},
        {"another name", trip, "Alps", true, false, "Alps"},
        {"letter case alone", trip, "trip", true, false, "trip"},
        {"Escape", trip, "Alps", false, false, std::nullopt},
        {"the project changed meanwhile", trip, "Alps", true, true, std::nullopt},
        {"a new project was saved meanwhile", std::nullopt, "Alps", true, true, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.edit);
        ModelFixture f;
        // The file has to be set before the edit starts, because the edit belongs to the project
        // that is open at that moment. The change further down comes after the start for the same
        // reason.
        if (row.file) f.model.setProjectURL(row.file);
        ProjectNameEdit edit;
        ASSERT_TRUE(edit.start(f.model));
        EXPECT_EQ(edit.draft(), row.file ? "Trip" : "Untitled Project");
        edit.setDraft(row.typed);
        if (row.projectChanges) f.model.setProjectURL(home() / "P" / "Other" / "Other.json");
        EXPECT_EQ(edit.finish(row.renaming, f.model), row.renamesTo);
        EXPECT_FALSE(edit.editing());
        // The focus loss that follows Return or Escape finds the edit over.
        EXPECT_EQ(edit.finish(true, f.model), std::nullopt);
    }
}

TEST(ProjectNameEdit, StartingAgainWhileEditingKeepsTheDraft) {
    ModelFixture f;
    ProjectNameEdit edit;
    ASSERT_TRUE(edit.start(f.model));
    edit.setDraft("Alp");
    // The second start is turned down and says so by returning false, so a repeated click can't
    // overwrite what has been typed.
    EXPECT_FALSE(edit.start(f.model));
    EXPECT_EQ(edit.draft(), "Alp");
}

TEST(RecentTitles, NamesShareATitleOnlyWithTheirFolder) {
    const Path h = home();
    struct Row {
        const char* list;
        std::vector<Path> recents;
        std::vector<std::string> titles;
    };
    // A folder that bears the project's own name tells nothing new, so the one above it is shown:
    // A/Trip/Trip.json gives "~/A", but B/Trip.json gives "~/B". Directly in the home folder that
    // leaves just "~".
    const std::vector<Row> rows = {
        {"one Trip", {h / "A" / "Trip" / "Trip.json"}, {"Trip"}},
        {"two Trips, one in a folder of its name",
         {h / "A" / "Trip" / "Trip.json", h / "B" / "Trip.json", h / "C" / "Solo" / "Solo.json"},
         {"Trip — ~/A", "Trip — ~/B", "Solo"}},
        {"outside the home folder",
         {"/media/card/Trip/Trip.json", h / "Trip" / "Trip.json"},
         {"Trip — /media/card", "Trip — ~"}},
        {"letter case tells names apart", {h / "A" / "trip.json", h / "B" / "Trip.json"}, {"trip", "Trip"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list);
        std::vector<std::string> titles;
        // The list passed along contains the path itself, which must not count as its own
        // namesake: a lone Trip keeps its plain title.
        for (const auto& url : row.recents) titles.push_back(ProjectSession::recentTitle(url, row.recents));
        EXPECT_EQ(titles, row.titles);
    }
}

}  // namespace
}  // namespace quarrow::app
