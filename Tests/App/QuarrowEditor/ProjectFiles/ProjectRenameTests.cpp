#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/ActivityLinks.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "Export/ExportJob.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowEditor/ApplicationModel/LinkedTrip.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/BackgroundTask.h"
#include "Support/Fixtures.h"
#include "Support/KilledChild.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/ScriptedWriter.h"
#include "Support/SettingsStore.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::ModelFixture;
using ::testing::StartsWith;
using testing::waitFor;
namespace fs = std::filesystem;

std::optional<bool> renamed(AppModel& model, std::string_view name) {
    std::optional<bool> result;
    ProjectSession::of(model).renameProject(name, [&](bool ok) { result = ok; });
    EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
    return result;
}

/// A saved project "Trip" whose second ride's file lies in its "media" folder.
struct SavedTrip : ModelFixture {
    quarrow::testing::ScratchDirectory folder;
    fs::path media = folder / "Trip" / "media" / "GX010001.MP4";
    std::shared_ptr<RideItem> outside =
        addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    std::shared_ptr<RideItem> inside;
    std::vector<RunningWork::Ticket> held;  // work a test registers

    SavedTrip() {
        fs::create_directories(media.parent_path());
        fs::copy_file(quarrow::testing::sharedFixture("camera/max-heromode.mp4"), media);
        inside = addRide(Ride::load({media}));
        TimelineSet::of(model).addToTimeline(outside, false);
        TimelineSet::of(model).addToTimeline(inside, false);
        EXPECT_TRUE(ProjectSession::of(model).saveProject(folder / "Trip" / "Trip.json"));
    }
};

TEST(ProjectRename, TheFolderMovesWithItsMediaAndTheProjectReopensWhereItWas) {
    SavedTrip trip;
    auto& model = trip.model;
    model.setSelectedRideID(trip.inside->id());
    model.setSelectedClipID(model.timeline()[1].id);
    model.setMode(WorkspaceMode::timeline);

    EXPECT_EQ(renamed(model, "  Alps: day 1 "), true);
    const fs::path folder = trip.folder / "Alps- day 1";
    EXPECT_EQ(model.projectURL(), folder / "Alps- day 1.json");
    EXPECT_TRUE(fs::exists(folder / "Alps- day 1.json"));
    EXPECT_FALSE(fs::exists(trip.folder / "Trip"));
    ASSERT_EQ(model.rides().size(), 2u);
    EXPECT_EQ(model.rides()[1]->cameraRide()->urls(), std::vector<fs::path>{folder / "media" / "GX010001.MP4"});
    EXPECT_EQ(model.selectedRideID(), model.rides()[1]->id());
    EXPECT_EQ(model.selectedClipID(), model.timeline()[1].id);
    EXPECT_EQ(model.mode(), WorkspaceMode::timeline);
    EXPECT_EQ(model.toast(), "Renamed to Alps- day 1");
    EXPECT_FALSE(ProjectSession::of(model).isEdited());
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

// The file was once rewritten only after the reopen, which an open or New Project could overtake for good,
// leaving a file that named media where they no longer were and a rename that never answered.
TEST(ProjectRename, TheFileNamesTheMovedMediaBeforeTheReopenAndAnOvertakenReopenStillAnswers) {
    struct Row {
        const char* name;
        std::function<void(AppModel&)> overtake;
    };
    const std::vector<Row> rows = {
        {"the reopen runs its course", {}},
        {"New Project overtakes it", [](AppModel& model) { ProjectSession::of(model).newProject(); }},
        {"an open overtakes it",
         [](AppModel& model) { ProjectSession::of(model).open(ProjectDocument(), std::nullopt); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedTrip trip;
        auto& model = trip.model;
        std::optional<bool> result;
        ProjectSession::of(model).renameProject("Alps", [&](bool ok) { result = ok; });
        const fs::path file = trip.folder / "Alps" / "Alps.json";
        const auto written = ProjectDocument::read(file);
        ASSERT_EQ(written.rides.size(), 2u);
        EXPECT_EQ(written.rides[1].paths,
                  std::vector<std::string>{(trip.folder / "Alps" / "media" / "GX010001.MP4").string()});
        if (row.overtake) row.overtake(model);
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
        EXPECT_EQ(result, true);
        EXPECT_EQ(ProjectDocument::read(file), written) << "nothing rewrote it after the reopen";
        for (const auto& entry : fs::directory_iterator(trip.folder / "Alps"))
            EXPECT_FALSE(entry.path().extension() == ".part") << entry.path();
    }
}

TEST(ProjectRename, AChangeOfLetterCaseAloneRenames) {
    SavedTrip trip;
    EXPECT_EQ(renamed(trip.model, "trip"), true);
    EXPECT_EQ(trip.model.projectURL(), trip.folder / "trip" / "trip.json");
    EXPECT_TRUE(fs::exists(trip.folder / "trip" / "trip.json"));
    EXPECT_FALSE(fs::exists(trip.folder / "Trip" / "Trip.json"));
    for (const auto& entry : fs::directory_iterator(trip.folder.path()))
        EXPECT_THAT(entry.path().filename().string(), ::testing::Not(StartsWith(".renaming-")));
}

TEST(ProjectRename, PendingPostSavesAreWrittenIntoTheFolderBeforeItMoves) {
    SavedTrip trip;
    auto& work = RunningWork::of(trip.model);
    const auto pending = std::make_shared<TaskHandle::State>();
    work.postSaveTasks()[base::Uuid::random()] = TaskHandle(pending);
    std::vector<bool> folderThere;
    work.setPostWriter([&](const base::Uuid&) { folderThere.push_back(fs::exists(trip.folder / "Trip")); });
    EXPECT_EQ(renamed(trip.model, "Alps"), true);
    EXPECT_THAT(folderThere, ::testing::ElementsAre(true));
    EXPECT_TRUE(pending->stop.stop_requested());
    EXPECT_THAT(work.postSaveTasks(), ::testing::IsEmpty());
}

TEST(ProjectRename, RefusalsSayWhyAndChangeNothing) {
    using Message = std::function<std::optional<std::string>(const SavedTrip&)>;
    struct Row {
        const char* name;
        std::string requested;
        std::function<void(SavedTrip&)> before;
        Message message;
    };
    const std::vector<Row> rows = {
        {"a blank name", "   ", {}, [](const SavedTrip&) { return std::optional<std::string>(); }},
        {"a folder of that name", "Alps", [](SavedTrip& t) { fs::create_directories(t.folder / "Alps"); },
         [](const SavedTrip& t) {
             return std::optional<std::string>("There's already a folder called “Alps” in " +
                                               homeAbbreviated(t.folder.path()) + ". Pick another name.");
         }},
        {"a render into its folder running", "Alps",
         [](SavedTrip& t) {
             RunningTask render;
             render.kind = WorkKind::postRender;
             render.writes = {t.folder / "Trip" / "Publish" / "Day 1"};
             t.held.push_back(RunningWork::of(t.model).add(std::move(render)));
         },
         [](const SavedTrip&) {
             return std::optional<std::string>("Wait until the video has rendered, then rename the project.");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedTrip trip;
        if (row.before) row.before(trip);
        const auto before = trip.model.projectURL();
        EXPECT_EQ(renamed(trip.model, row.requested), false);
        EXPECT_EQ(trip.model.projectURL(), before);
        EXPECT_TRUE(fs::exists(trip.folder / "Trip" / "Trip.json"));
        EXPECT_EQ(trip.model.errorMessage(), row.message(trip));
    }
}

// An export holds the rename while it writes into the project's folder or reads media there; one that touches
// neither goes on beside it.
TEST(ProjectRename, AnExportThatWritesOrReadsInTheFolderHoldsTheRenameAndOtherExportsDoNot) {
    struct Row {
        const char* name;
        bool intoFolder;
        bool mediaInFolder;
    };
    for (const auto& row : {Row{"into the project's exports folder", true, true},
                            Row{"elsewhere, of media in the project's folder", false, true},
                            Row{"elsewhere, of media on a card", false, false}}) {
        SCOPED_TRACE(row.name);
        SavedTrip trip;
        if (!row.mediaInFolder) {
            trip.model.setRides({trip.outside});
            ASSERT_TRUE(ProjectSession::of(trip.model).saveProject(*trip.model.projectURL()));
        }
        const bool holds = row.intoFolder || row.mediaInFolder;
        testing::ScriptedWriter writer;
        const fs::path target =
            row.intoFolder ? trip.folder / "Trip" / "exports" / "Trip.mp4" : trip.folder / "Trip.mp4";
        fs::create_directories(target.parent_path());
        std::optional<ExportEnd> end;
        startExport(
            trip.model, ExportPreset::defaultPreset(), target,
            [](const ExportPreset&, std::stop_token) { return BuiltComposition(); }, &trip.model, [](double) {},
            [&](const ExportEnd& e) { end = e; }, writer.writer());
        ASSERT_TRUE(waitFor([&] { return writer.callCount() == 1; }));
        EXPECT_EQ(renamed(trip.model, "Alps"), !holds);
        if (holds) {
            EXPECT_EQ(trip.model.errorMessage(), "Wait until the export has finished, then rename the project.");
            EXPECT_TRUE(fs::exists(trip.folder / "Trip" / "Trip.json"));
        }
        writer.release();
        ASSERT_TRUE(waitFor([&] { return end.has_value(); }));
        EXPECT_EQ(end->kind, ExportEnd::Kind::written) << end->error;
        EXPECT_TRUE(fs::exists(target));
        if (holds) {
            EXPECT_EQ(renamed(trip.model, "Alps"), true) << "once it has ended";
        }
    }
}

TEST(ProjectRename, ARidesTrackInTheFolderMovesWithIt) {
    SavedTrip trip;
    const fs::path track = trip.folder / "Trip" / "media" / "track.gpx";
    fs::copy_file(quarrow::testing::sharedFixture("activities/gpx/cerknicko-jezero.gpx"), track);
    const auto& camera = *trip.outside->cameraRide();
    trip.addRide(std::make_shared<const Ride>("tracked", camera.chapters(), camera.naturalSize(),
                                              camera.preferredTransform(), camera.frameRate(), camera.creationDate(),
                                              camera.telemetry(), track, 0, RideExtras{}));
    ASSERT_TRUE(ProjectSession::of(trip.model).saveProject(*trip.model.projectURL()));

    EXPECT_EQ(renamed(trip.model, "Alps"), true);
    const fs::path moved = trip.folder / "Alps" / "media" / "track.gpx";
    EXPECT_TRUE(fs::exists(moved));
    const auto written = ProjectDocument::read(trip.folder / "Alps" / "Alps.json");
    ASSERT_EQ(written.rides.size(), 3u);
    EXPECT_EQ(written.rides[2].gpx, moved.string());
}

// A logo kept in the project's folder moves with it: the preview and the exports go on finding it.
TEST(ProjectRename, ALogoInTheFolderMovesWithIt) {
    SavedTrip trip;
    const fs::path logo = trip.folder / "Trip" / "logo.jpg";
    fs::copy_file(quarrow::testing::sharedFixture("photos/Canon_40D.jpg"), logo);
    LogoOverlay overlay;
    overlay.path = logo.string();
    trip.model.setLogo(overlay, false);
    ASSERT_TRUE(ProjectSession::of(trip.model).saveProject(*trip.model.projectURL()));

    EXPECT_EQ(renamed(trip.model, "Alps"), true);
    const fs::path moved = trip.folder / "Alps" / "logo.jpg";
    EXPECT_TRUE(fs::exists(moved));
    ASSERT_TRUE(trip.model.overlay().logo);
    EXPECT_EQ(trip.model.overlay().logo->path, moved.string());
    const auto written = ProjectDocument::read(trip.folder / "Alps" / "Alps.json");
    ASSERT_TRUE(written.overlay.logo);
    EXPECT_EQ(written.overlay.logo->path, moved.string());
}

TEST(ProjectRename, ARenameThatReopensWaitsForTheLinkPassUnderWay) {
    testing::LinkedTrip trip;
    trip.copyMediaIn();
    ASSERT_TRUE(trip.link);
    bool shifted = false;
    ActivityLinks::of(trip.model).setTimeShift(trip.activity, 30, [&] { shifted = true; });
    ASSERT_TRUE(waitFor([&] { return trip.gate.reached(); }));
    std::optional<bool> result;
    ProjectSession::of(trip.model).renameProject("Alps", [&](bool ok) { result = ok; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(result) << "it waits";
    EXPECT_TRUE(fs::exists(trip.scratch / "Trip" / "Trip.json"));

    trip.gate.open();
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_EQ(result, true);
    EXPECT_TRUE(shifted);
    const fs::path file = trip.scratch / "Alps" / "Alps.json";
    ASSERT_EQ(trip.model.projectURL(), file);
    EXPECT_EQ(trip.saved(file), std::make_pair(true, 30.0)) << "the pass's links went into the renamed project";
    ASSERT_EQ(trip.model.rides().size(), 1u);
    EXPECT_TRUE(trip.model.rides().front()->link());
}

TEST(ProjectRename, AnUnsavedProjectIsSavedUnderTheNameUnlessTheNameIsTaken) {
    // A projects folder of its own: a project left in the default one is listed by every later test's first start.
    const quarrow::testing::ScratchDirectory folder;
    ModelFixture fixture;
    fixture.addRide();
    const fs::path projects = folder / "Projects";
    fixture.model.settings().setProjectsFolder(projects);
    fs::create_directories(projects / "Taken");
    EXPECT_EQ(renamed(fixture.model, "Taken"), false);
    EXPECT_EQ(fixture.model.errorMessage(), "There's already a project or folder called “Taken” in " +
                                                homeAbbreviated(projects) + ". Pick another name.");
    EXPECT_EQ(renamed(fixture.model, "Fresh"), true);
    EXPECT_EQ(fixture.model.projectURL(), projects / "Fresh" / "Fresh.json");
}

// The project file lies loose beside its folder, and it cannot take its new name in the folder (a folder
// holds that name there): the folder stays where it is, so the project is not left split.
TEST(ProjectRename, AFileThatCannotTakeItsNewNameLeavesTheFolderWhereItWas) {
    const quarrow::testing::ScratchDirectory folder;
    ModelFixture fixture;
    fixture.addRide();
    const fs::path loose = folder / "Trip.json";
    ProjectDocument().write(loose);
    fixture.model.setProjectURL(loose);
    fs::create_directories(folder / "Trip" / "Alps.json" / "blocker");

    EXPECT_EQ(renamed(fixture.model, "Alps"), false);
    ASSERT_TRUE(fixture.model.errorMessage());
    EXPECT_THAT(*fixture.model.errorMessage(), StartsWith("Couldn't rename the project: "));
    EXPECT_TRUE(fs::exists(folder / "Trip" / "Alps.json" / "blocker"));
    EXPECT_FALSE(fs::exists(folder / "Alps"));
    EXPECT_TRUE(fs::exists(loose));
    EXPECT_EQ(fixture.model.projectURL(), loose);
}

/// The project "Ride1" with both its clips in its "media" folder.
struct SavedRide : ModelFixture {
    quarrow::testing::ScratchDirectory folder;

    SavedRide() {
        for (const char* name : {"GX010001.MP4", "GX020001.MP4"}) {
            const fs::path clip = folder / "Ride1" / "media" / name;
            fs::create_directories(clip.parent_path());
            fs::copy_file(quarrow::testing::sharedFixture("camera/max-heromode.mp4"), clip);
            TimelineSet::of(model).addToTimeline(addRide(Ride::load({clip})), false);
        }
        EXPECT_TRUE(ProjectSession::of(model).saveProject(folder / "Ride1" / "Ride1.json"));
    }
};

/// A start of the program on the preferences `stored`, as a rider finds it.
struct NextStart {
    testing::ManualScheduler scheduler;
    testing::MemorySettingsStore store;
    AppModel model{scheduler, store};

    explicit NextStart(base::Json stored = base::Json::object()) : store(std::move(stored)) {}
    ~NextStart() {
        waitFor([] { return WorkPools::runningCount() == 0; });
    }

    /// Opens `file` as Open and Open Recent do.
    void open(const fs::path& file) {
        bool done = false;
        ProjectSession::of(model).open(ProjectDocument::read(file), file, [&] { done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
    }
    /// Opens the first project of Open Recent; none when it lists none.
    std::optional<fs::path> openRecent() {
        const auto recents = model.settings().existingRecents();
        if (recents.empty()) return std::nullopt;
        open(recents.front());
        return recents.front();
    }
    /// The folders the rides' files lie in.
    std::vector<fs::path> mediaFolders() const {
        std::vector<fs::path> folders;
        for (const auto& ride : model.rides())
            for (const auto& url : ride->cameraRide()->urls()) folders.push_back(url.parent_path());
        return folders;
    }
};

/// The project files and rename records in `folder` and its folders, by name from `folder`.
std::vector<std::string> projectFilesIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (entry.path().extension() == ".json" || name.ends_with(".renaming"))
            found.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A crash between the steps of a rename once left the folder renamed and the file inside it not, with the
// recent list naming a file that was gone: the next start showed an empty project, and the file, opened by
// hand, missed its clips. Stopped before each step, the rename leaves a project that the next start (on the
// preferences as they stood) finds and opens whole: undone while the document under the new name is not
// written, finished from then on.
TEST(ProjectRename, ACrashAtAnyStepLeavesAProjectTheNextStartOpensWhole) {
    using Step = ProjectSession::RenameStep;
    struct Crash {};
    struct Row {
        Step stoppedBefore;
        const char* name;  // of the project the next start opens
        std::vector<std::string> left;
    };
    const std::vector<Row> rows = {
        {Step::record, "Ride1", {"Ride1/Ride1.json"}},
        {Step::newFile, "Ride1", {"Ride1/Ride1.json"}},
        {Step::folder, "Trail2", {"Trail2/Trail2.json"}},
        {Step::oldFile, "Trail2", {"Trail2/Trail2.json"}},
        {Step::recentList, "Trail2", {"Trail2/Trail2.json"}},
        // The recent list names the renamed file, so no start looks for the record: the open removes it, as
        // its rename is done.
        {Step::recordRemoved, "Trail2", {"Trail2/Trail2.json"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.stoppedBefore));
        SavedRide ride;
        base::Json stored;
        ProjectSession::of(ride.model).setRenameStepForTesting([&](Step step) {
            if (step != row.stoppedBefore) return;
            stored = ride.store.stored();
            throw Crash();
        });
        EXPECT_THROW(ProjectSession::of(ride.model).renameProject("Trail2"), Crash);
        // A crash ends the editor's hold on its project with its process; this one lives on, so it lets go.
        ProjectSession::of(ride.model).newProject();

        NextStart next(stored);
        const fs::path folder = ride.folder / row.name;
        EXPECT_EQ(next.openRecent(), folder / (std::string(row.name) + ".json"));
        EXPECT_EQ(next.model.projectURL(), folder / (std::string(row.name) + ".json"));
        EXPECT_EQ(next.model.errorMessage(), std::nullopt);
        EXPECT_EQ(next.mediaFolders(), std::vector<fs::path>(2, folder / "media"));
        // What the open removes goes on its own.
        EXPECT_TRUE(waitFor([&] { return projectFilesIn(ride.folder.path()) == row.left; }))
            << ::testing::PrintToString(projectFilesIn(ride.folder.path()));
    }
}

/// Every entry in `folder` and its folders, by name from `folder`: the hidden ones too.
std::vector<std::string> everythingIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found.push_back(entry.path().lexically_relative(folder).string());
    std::sort(found.begin(), found.end());
    return found;
}

// A change of letter case alone goes through a passage: the file, then the folder, under a hidden name of its
// own. A crash between the two moves of either left the project there, which the next start did not look
// for: it dropped the record, and the recent list named a folder that was gone. Now the next start finishes
// the rename from the passage.
TEST(ProjectRename, ACaseOnlyRenameCutShortInItsPassageIsFinishedByTheNextStart) {
    using Step = ProjectSession::RenameStep;
    struct Crash {};
    struct Row {
        const char* name;
        bool mediaInside;  // the document under the new name is written, not moved
        Step stoppedBefore;
    };
    const std::vector<Row> rows = {
        {"the file halfway", false, Step::fileHalfway},
        {"the folder halfway", false, Step::folderHalfway},
        {"the folder halfway, its media moving with it", true, Step::folderHalfway},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const quarrow::testing::ScratchDirectory folder;
        ModelFixture editor;
        if (row.mediaInside) {
            const fs::path clip = folder / "Ride1" / "media" / "GX010001.MP4";
            fs::create_directories(clip.parent_path());
            fs::copy_file(quarrow::testing::sharedFixture("camera/max-heromode.mp4"), clip);
            TimelineSet::of(editor.model).addToTimeline(editor.addRide(Ride::load({clip})), false);
        } else {
            TimelineSet::of(editor.model)
                .addToTimeline(editor.addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")})),
                               false);
        }
        ASSERT_TRUE(ProjectSession::of(editor.model).saveProject(folder / "Ride1" / "Ride1.json"));
        base::Json stored;
        ProjectSession::of(editor.model).setRenameStepForTesting([&](Step step) {
            if (step != row.stoppedBefore) return;
            stored = editor.store.stored();
            throw Crash();
        });
        EXPECT_THROW(ProjectSession::of(editor.model).renameProject("ride1"), Crash);
        ProjectSession::of(editor.model).newProject();

        NextStart next(stored);
        const fs::path renamed = folder / "ride1" / "ride1.json";
        EXPECT_EQ(next.openRecent(), renamed);
        EXPECT_EQ(next.model.errorMessage(), std::nullopt);
        EXPECT_EQ(next.model.rides().size(), 1u);
        if (row.mediaInside) {
            EXPECT_EQ(next.mediaFolders(), std::vector<fs::path>{folder / "ride1" / "media"});
        }
        ProjectSession::of(next.model).newProject();
        auto left = everythingIn(folder.path());
        std::erase_if(left, [](const std::string& entry) { return entry.starts_with("ride1/media"); });
        EXPECT_EQ(left, (std::vector<std::string>{"ride1", "ride1/ride1.json"}));
    }
}

// A second editor that started while a rename was under way settled its record as a crash's: it moved the
// folder itself, and the rename then failed with "Couldn't rename", its next write landing in a folder made
// again under the old name. A record its writer holds is left to it.
TEST(ProjectRename, AStartMeanwhileLeavesTheRenameUnderWayToItsEditor) {
    using Step = ProjectSession::RenameStep;
    for (const Step step : {Step::newFile, Step::folder, Step::oldFile, Step::recentList}) {
        SCOPED_TRACE(static_cast<int>(step));
        SavedRide ride;
        std::vector<fs::path> listedMeanwhile;
        ProjectSession::of(ride.model).setRenameStepForTesting([&](Step now) {
            if (now != step) return;
            testing::MemorySettingsStore store(ride.store.stored());
            const AppSettings started(store);
            listedMeanwhile = started.recentProjects();
        });
        EXPECT_EQ(renamed(ride.model, "Trail2"), true);
        EXPECT_EQ(ride.model.errorMessage(), std::nullopt);
        EXPECT_EQ(listedMeanwhile, std::vector<fs::path>{ride.folder / "Ride1" / "Ride1.json"})
            << "the start left the list as the rename had it";
        const fs::path trail2 = ride.folder / "Trail2" / "Trail2.json";
        EXPECT_EQ(ride.model.projectURL(), trail2);
        EXPECT_EQ(projectFilesIn(ride.folder.path()), std::vector<std::string>{"Trail2/Trail2.json"});
        EXPECT_EQ(ride.model.settings().recentProjects().front(), trail2);
    }
}

// The recent list is written by the settings' worker after the rename goes on: the record went at once, and a
// crash before the worker wrote left a list naming the old folder, with nothing to say where it went. Killed
// with the list's write not made, the rename leaves its record for the next start, which lists the project
// where it is and removes the record once its list is on disk.
TEST(ProjectRename, TheRecordStaysUntilTheRecentListNamingTheNewFileIsOnDisk) {
    using Step = ProjectSession::RenameStep;
    const quarrow::testing::ScratchDirectory folder;
    const fs::path settings = folder / "config" / "settings.json";
    const fs::path ride1 = folder / "Ride1" / "Ride1.json";
    fs::create_directories(ride1.parent_path());
    ProjectDocument().write(ride1);
    ASSERT_TRUE(quarrow::testing::killedWhile([&] {
        testing::ManualScheduler scheduler;
        FileSettingsStore store(settings);
        AppModel model{scheduler, store};
        model.setProjectURL(ride1);
        store.waitUntilWrittenForTesting();
        std::atomic<bool> holding = false;
        // The writer stops before the list naming the new file reaches the disk.
        store.setWriteStepForTesting([&] {
            while (holding) ::pause();
        });
        ProjectSession::of(model).setRenameStepForTesting([&](Step step) {
            if (step == Step::recentList) holding = true;
        });
        std::optional<bool> result;
        ProjectSession::of(model).renameProject("Trail2", [&](bool ok) { result = ok; });
        if (result == true) quarrow::testing::dieNow();
    }));
    const fs::path trail2 = folder / "Trail2" / "Trail2.json";
    ASSERT_TRUE(fs::exists(trail2));
    EXPECT_TRUE(fs::exists(folder / ".Ride1.renaming"));

    testing::ManualScheduler scheduler;
    FileSettingsStore store(settings);
    AppModel next{scheduler, store};
    EXPECT_EQ(next.settings().existingRecents(), std::vector<fs::path>{trail2});
    EXPECT_TRUE(waitFor([&] { return !fs::exists(folder / ".Ride1.renaming"); }));
    EXPECT_EQ(base::parseJson(base::readFile(settings))["recentProjectPaths"], base::Json::array({trail2.string()}));
}

// A project file in a folder renamed by hand, or by a rename cut short by a crash of an earlier version, names
// its media under the folder it was named after; they are taken from its own folder only when that folder is
// gone and they are found under the same names here.
TEST(ProjectRename, MediaNamedUnderTheFormerFolderAreFoundInThePresentOne) {
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> arrange;  // given the scratch folder holding "Ride1"
        fs::path file;                                 // from the scratch folder
        const char* mediaFolder;                       // where the clips load from; none: not found
    };
    const std::vector<Row> rows = {
        {"the folder renamed, the file not", [](const fs::path& at) { fs::rename(at / "Ride1", at / "Trail2"); },
         "Trail2/Ride1.json", "Trail2/media"},
        {"the file renamed too: the former name is not known",
         [](const fs::path& at) {
             fs::rename(at / "Ride1", at / "Trail2");
             fs::rename(at / "Trail2" / "Ride1.json", at / "Trail2" / "Trail2.json");
         },
         "Trail2/Trail2.json", nullptr},
        {"the former folder is still there",
         [](const fs::path& at) {
             fs::rename(at / "Ride1", at / "Trail2");
             fs::create_directories(at / "Ride1");
         },
         "Trail2/Ride1.json", nullptr},
        {"the clips are not in the present folder",
         [](const fs::path& at) {
             fs::rename(at / "Ride1", at / "Trail2");
             fs::remove_all(at / "Trail2" / "media");
         },
         "Trail2/Ride1.json", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SavedRide ride;
        ProjectSession::of(ride.model).newProject();  // the editor that saved it has closed it
        row.arrange(ride.folder.path());
        NextStart next;
        next.open(ride.folder.path() / row.file);
        EXPECT_EQ(next.model.projectURL(), ride.folder.path() / row.file);
        if (row.mediaFolder) {
            EXPECT_EQ(next.model.errorMessage(), std::nullopt);
            EXPECT_EQ(next.mediaFolders(), std::vector<fs::path>(2, ride.folder / row.mediaFolder));
        } else {
            EXPECT_EQ(next.model.errorMessage(),
                      isolatedName("GX010001.MP4") + " and " + isolatedName("GX020001.MP4") +
                          " aren't there. Is the SD card or drive connected? The project keeps their edits: "
                          "importing them from where they lie now brings them back.");
            EXPECT_THAT(next.model.rides(), ::testing::IsEmpty());
        }
    }
}

TEST(ProjectFiles, ExportsAreListedNewestFirstAndRecentTitlesTellTwinsApart) {
    const quarrow::testing::ScratchDirectory folder;
    ModelFixture fixture;
    ASSERT_TRUE(ProjectSession::of(fixture.model).saveProject(folder / "Trip" / "Trip.json"));
    EXPECT_TRUE(ProjectSession::of(fixture.model).exportFiles().empty());
    const fs::path exports = folder / "Trip" / "exports";
    fs::create_directories(exports);
    for (const char* name : {"old.mp4", "new.MOV", "notes.txt", ".hidden.mp4"})
        base::writeFileAtomically(exports / name, "x");
    fs::last_write_time(exports / "old.mp4", fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(ProjectSession::of(fixture.model).exportFiles(),
              (std::vector<fs::path>{exports / "new.MOV", exports / "old.mp4"}));

    const std::vector<fs::path> recents = {"/a/Trip/Trip.json", "/b/Trip.json", "/c/Solo/Solo.json"};
    EXPECT_EQ(ProjectSession::recentTitle(recents[0], recents), "Trip — /a");
    EXPECT_EQ(ProjectSession::recentTitle(recents[1], recents), "Trip — /b");
    EXPECT_EQ(ProjectSession::recentTitle(recents[2], recents), "Solo");
}

}  // namespace
}  // namespace quarrow::app
