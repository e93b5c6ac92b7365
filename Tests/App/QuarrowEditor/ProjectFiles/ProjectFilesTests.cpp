/*
 * Checks how a project travels between the model in memory and its JSON file: what a save writes
 * and where, what an open brings back, and what the rider is told when either falls short. Most
 * tests fill a model, go through its ProjectSession, then look at both the model and the bytes on
 * disk, often reopening the file in a second model so that nothing can carry over in memory.
 * Opening is asynchronous and moves to the Trash run on a worker, so the tests wait for those
 * before checking results. Saves answer at once with true or false, or leave a question on the
 * model. Files go to a scratch folder for each test, but the Trash is shared by the whole program,
 * so counts in it are compared before and after.
 */
#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/ProjectLock.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Widgets/TextOverlay.h"
#include "Support/FileSizeLimit.h"
#include "Support/Fixtures.h"
#include "Support/HangWatch.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/OtherUser.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace quarrow::app {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using testing::ModelFixture;
using ::testing::Not;
using ::testing::StartsWith;
using testing::waitFor;
namespace fs = std::filesystem;

// The shared recordings are only read. Tests put these paths into documents, so an open loads a
// real recording; a test that needs a damaged or shortened file writes its own in a scratch
// folder.
fs::path cameraFile() { return quarrow::testing::sharedFixture("camera/max-heromode.mp4"); }
fs::path photoFile() { return quarrow::testing::sharedFixture("photos/Canon_40D.jpg"); }
fs::path activityFile() { return quarrow::testing::sharedFixture("activities/gpx/cerknicko-jezero.gpx"); }

/// A model holding a camera ride, a photo and an activity read from the shared recordings, each edited.
struct FilledProject : ModelFixture {
    // These member initialisers already use the model: ModelFixture is the base, so it is fully
    // built before them, and they all run before the constructor body, which relies on each item
    // being there.
    std::shared_ptr<RideItem> ride = addRide(Ride::load({cameraFile()}));
    std::shared_ptr<PhotoItem> photo = addPhoto(6);
    // The last argument is the activity's time shift. The round trip reads 2.5 back through
    // timeShift(), so it has to differ from zero to prove that the value went through the file.
    std::shared_ptr<ActivityItem> activity = std::make_shared<ActivityItem>(
        activityFile(), std::make_shared<const Activity>(ActivityFile::load(activityFile())), 2.5);

    // Gives the items settings that a freshly loaded one would not have, so that a value dropped
    // on the way to the file and back shows up as a difference. The ride goes on the timeline
    // before the photo, which makes the two clips the round trip counts.
    FilledProject() {
        model.setActivities({activity});
        // Trims half a second off each end, so both the in and the out point differ from the whole
        // recording. The recording must be longer than one second for the range to run forwards.
        ride->setClip(0.5, ride->ride()->duration() - 0.5);
        ride->setClockCorrection(0.5);
        photo->setSlowZoom(false);
        TimelineSet::of(model).addToTimeline(ride, false);
        TimelineSet::of(model).addToTimeline(photo);
        model.setCompareAID(ride->id());
        model.setNameA("Me");
    }
};

/// Opens `document` into `model` and waits until the open has ended.
void openAndWait(AppModel& model, ProjectDocument document, std::optional<fs::path> url = std::nullopt) {
    // The callback sets this local by reference, so the helper must stay in this frame until the
    // open has ended. A project that fails to load some of its files still ends; callers find that
    // in the model's error message.
    bool done = false;
    ProjectSession::of(model).open(std::move(document), std::move(url), [&] { done = true; });
    // A failed ASSERT returns from this helper only, not from the calling test, which then goes on
    // with a half-opened model. That is why callers assert the number of rides or photos before
    // they index into them.
    ASSERT_TRUE(waitFor([&] { return done; }));
}

// Decodes what is on disk rather than what a model holds, so a test can check what a save wrote,
// including entries that an open would show differently or leave out.
ProjectDocument readProject(const fs::path& file) { return ProjectDocument::decode(base::readFile(file)); }

// Saves in one model, reopens in another, and encodes the second one again. Equal bytes are the
// strictest check here: a lost field, a changed order or a number that does not survive its text
// form would all show.
TEST(ProjectFiles, ASavedProjectOpensToTheSameBytesAndIsNotEdited) {
    const quarrow::testing::ScratchDirectory folder;
    FilledProject project;
    ASSERT_TRUE(ProjectSession::of(project.model).saveProject(folder / "Trip.json"));
    // The save was asked for Trip.json in the folder and puts it in a folder of its own name. The
    // URL checks below use this path, not the one passed in.
    const fs::path file = folder / "Trip" / "Trip.json";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(project.model.projectURL(), file);
    EXPECT_FALSE(ProjectSession::of(project.model).isEdited());
    EXPECT_EQ(project.model.toast(), "Saved Trip");
    const std::string saved = base::readFile(file);
    // The editor that saved it lets go of it, so that another may open it.
    ProjectSession::of(project.model).newProject();

    // A second model with nothing in it, so each value checked below has to come from the file.
    ModelFixture other;
    openAndWait(other.model, readProject(file), file);
    EXPECT_EQ(other.model.errorMessage(), std::nullopt);
    // Asserted rather than expected, as the lines below index the first element of each list.
    ASSERT_EQ(other.model.rides().size(), 1u);
    ASSERT_EQ(other.model.photos().size(), 1u);
    ASSERT_EQ(other.model.activities().size(), 1u);
    EXPECT_EQ(other.model.activities()[0]->timeShift(), 2.5);
    EXPECT_EQ(other.model.rides()[0]->clockCorrection(), 0.5);
    EXPECT_FALSE(other.model.photos()[0]->slowZoom());
    // The file names the compared ride by its place, so the reopened model is checked against the
    // id of its own ride and not against the id in the first project.
    EXPECT_EQ(other.model.compareAID(), other.model.rides()[0]->id());
    EXPECT_EQ(other.model.selectedRideID(), other.model.rides()[0]->id());
    EXPECT_EQ(other.model.timeline().size(), 2u);
    EXPECT_EQ(other.model.importing(), 0);
    EXPECT_FALSE(ProjectSession::of(other.model).isEdited());
    // makeDocument(true) gives what a save writes, which is why its encoding can be held against
    // the file byte for byte. With false, empty lists such as the bookmarks are left out, as the
    // next test shows.
    EXPECT_EQ(ProjectSession::of(other.model).makeDocument(true).encoded(), saved);
    EXPECT_EQ(other.model.projectURL(), file);
    EXPECT_THAT(ProjectSession::of(other.model).projectStatus(), StartsWith("Saved "));
}

// Optional fields stay empty when they hold the neutral value, so a reader can tell "never set"
// from "set". Items are named by their index: the second ride, at index 1, is saved as compare B =
// 1, whatever its id is.
TEST(ProjectFiles, TheDocumentLeavesOutWhatIsNeutralAndNamesItemsByPlace) {
    ModelFixture fixture;
    auto& model = fixture.model;
    const auto first = fixture.addRide();
    const auto second = fixture.addRide();
    second->setClockCorrection(0.5);
    first->setActivityGPS(true);  // without a link: not written
    model.setCompareBID(second->id());
    // Marks belong to the pair being compared, so they are set after B is chosen. Set the other
    // way round they would belong to another pair and would not be in the document.
    model.setCompareMarks({SyncMark(1, 2)});

    const auto document = ProjectSession::of(model).makeDocument(false);
    ASSERT_EQ(document.rides.size(), 2u);
    EXPECT_EQ(document.rides[0].clockCorrection, std::nullopt);
    EXPECT_EQ(document.rides[1].clockCorrection, 0.5);
    EXPECT_EQ(document.rides[0].activityGPS, std::nullopt);
    EXPECT_EQ(document.rides[0].adjust, std::nullopt);
    EXPECT_EQ(document.rides[0].framings, std::nullopt);
    EXPECT_EQ(document.rides[0].bookmarks, std::nullopt);
    EXPECT_EQ(document.look, std::nullopt);
    ASSERT_TRUE(document.compare);
    // Only B was chosen. A stays absent instead of falling to index 0, which would name the first
    // ride.
    EXPECT_EQ(document.compare->a, std::nullopt);
    EXPECT_EQ(document.compare->b, 1);
    EXPECT_EQ(document.compare->layout, "Auto");
    ASSERT_TRUE(document.compare->marks);
    EXPECT_EQ(document.compare->marks->size(), 1u);

    model.setCompareBID(first->id());  // another pair, without marks: the earlier pair's are not saved
    EXPECT_EQ(ProjectSession::of(model).makeDocument(false).compare->marks, std::nullopt);
    // The one difference between the two forms checked here: with true, a ride without bookmarks
    // carries an empty list, where with false it carries none at all.
    EXPECT_EQ(ProjectSession::of(model).makeDocument(true).rides[0].bookmarks, std::vector<Bookmark>());
}

// The clips of the active timeline live in the model's working fields, not in its list entry, so
// makeDocument has to put them into the right entry. Here the first timeline comes out with 0
// clips and the second with 1. The older single timeline key follows the first timeline even
// though the second is active, so it is empty.
TEST(ProjectFiles, TheSecondTimelineActiveIsSavedWithItsWorkingStateAndTheOlderKeysMirrorTheFirst) {
    ModelFixture fixture;
    auto& model = fixture.model;
    const auto ride = fixture.addRide();
    TimelineSet::of(model).newTimeline();
    TimelineSet::of(model).addToTimeline(ride, false);  // only in the working fields of the active, second timeline
    const auto document = ProjectSession::of(model).makeDocument(false);
    ASSERT_TRUE(document.timelines);
    ASSERT_EQ(document.timelines->size(), 2u);
    EXPECT_TRUE((*document.timelines)[0].clips.empty());
    EXPECT_EQ((*document.timelines)[1].clips.size(), 1u);
    EXPECT_EQ(document.activeTimelineID, model.activeTimelineID());
    EXPECT_TRUE(document.timeline.empty());
}

// Whether a project is edited is decided by comparing its content with that of the last save, not
// by a flag that a change sets. Each change below is therefore undone by hand, and the project
// must count as unedited again without another save.
TEST(ProjectFiles, EditedAndStatusFollowTheSavedSignature) {
    const quarrow::testing::ScratchDirectory folder;
    ModelFixture fixture;
    auto& model = fixture.model;
    // A new model has no saved state to compare with, and being empty it is not edited. Adding
    // rides makes the same unsaved project edited, with the status "Not saved" rather than
    // "Edited".
    EXPECT_FALSE(ProjectSession::of(model).isEdited());
    EXPECT_EQ(ProjectSession::of(model).projectStatus(), "New project");
    const auto ride = fixture.addRide();
    const auto other = fixture.addRide();
    EXPECT_TRUE(ProjectSession::of(model).isEdited());
    EXPECT_EQ(ProjectSession::of(model).projectStatus(), "Not saved");

    // Two clips, as moving one needs another to trade places with.
    TimelineSet::of(model).addToTimeline(ride, false);
    TimelineSet::of(model).addToTimeline(other, false);
    ASSERT_TRUE(ProjectSession::of(model).saveProject(folder / "Edits" / "Edits.json"));
    EXPECT_FALSE(ProjectSession::of(model).isEdited());
    EXPECT_THAT(ProjectSession::of(model).projectStatus(), StartsWith("Saved "));

    // Kept by id because its index changes: the move by 1 takes the clip from place 0 to place 1,
    // and the move by -1 must find the same clip there to bring the saved order back.
    const auto clip = model.timeline()[0].id;
    TimelineSet::of(model).moveClip(clip, 1);
    EXPECT_TRUE(ProjectSession::of(model).isEdited());
    EXPECT_EQ(ProjectSession::of(model).projectStatus(), "Edited · not saved");
    TimelineSet::of(model).moveClip(clip, -1);
    EXPECT_FALSE(ProjectSession::of(model).isEdited());
    // The signature is kept between changes: a change of an item, not of the model, must still count.
    ride->setClipStart(2);
    EXPECT_TRUE(ProjectSession::of(model).isEdited());
    ride->setClipStart(0);
    EXPECT_FALSE(ProjectSession::of(model).isEdited());
    // What the window shows is no edit, and showing something else after an edit keeps the edit.
    ride->setClipStart(3);
    // Mode, selection and detail are changed while the ride's trim is still at 3. If any of them
    // refreshed the saved state, the edit would be forgotten and the next check would fail.
    model.setMode(WorkspaceMode::timeline);
    model.setSelectedRideID(other->id());
    model.setShowingDetail(!model.showingDetail());
    EXPECT_TRUE(ProjectSession::of(model).isEdited());
    // Only the trim and the mode go back. The other ride stays selected and the detail stays
    // toggled, yet the project is unedited, so neither of them takes part in the comparison.
    ride->setClipStart(0);
    model.setMode(WorkspaceMode::edit);
    EXPECT_FALSE(ProjectSession::of(model).isEdited());

    // Remembered now, because making a timeline also makes the new one active. A new timeline is
    // an edit even while it is empty, whereas switching between two saved ones is not.
    const auto first = model.activeTimelineID();
    TimelineSet::of(model).newTimeline();
    EXPECT_TRUE(ProjectSession::of(model).isEdited());
    // The URL can be dereferenced because the earlier save set it. Saving to it again takes the
    // two timelines as the new state to compare with.
    ASSERT_TRUE(ProjectSession::of(model).saveProject(*model.projectURL()));
    TimelineSet::of(model).switchTimeline(first);  // which timeline is active is no change
    EXPECT_FALSE(ProjectSession::of(model).isEdited());
}

// A post still waiting to be saved belongs to the project file it was started for. Any action that
// puts another project or another file under the model has to deal with it first, while a plain
// Save to the same file leaves it waiting.
TEST(ProjectFiles, PendingPostSavesAreWrittenBeforeTheProjectChangesUnderThem) {
    // Each row is one way to act on a saved project. The last field says whether the pending post
    // save must have been taken care of by the time the action returns.
    struct Row {
        const char* action;
        std::function<void(AppModel&, const fs::path&)> act;
        bool writes;
    };
    // Save As is the row that saves to another path: Other.json, next to the project file. The
    // Save row passes the project's own path back, and this alone makes the expected result
    // differ, as both go through saveProject.
    const Row rows[] = {
        {"New Project", [](AppModel& m, const fs::path&) { ProjectSession::of(m).newProject(); }, true},
        {"open", [](AppModel& m, const fs::path& file) { openAndWait(m, readProject(file), file); }, true},
        {"Save As",
         [](AppModel& m, const fs::path& file) {
             ProjectSession::of(m).saveProject(file.parent_path() / "Other.json");
         },
         true},
        {"Save", [](AppModel& m, const fs::path& file) { ProjectSession::of(m).saveProject(file); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        const quarrow::testing::ScratchDirectory folder;
        ModelFixture fixture;
        fixture.addRide();
        const fs::path file = folder / "Posts" / "Posts.json";
        // Saved first so that the project has a file to leave. Without one, neither the plain Save
        // nor the Save As row would mean what its name says.
        ASSERT_TRUE(ProjectSession::of(fixture.model).saveProject(file));
        // A handle with no task behind it. The test keeps its own share of the state, so it can
        // still ask whether a stop was requested after the map has dropped the handle.
        auto pending = std::make_shared<TaskHandle::State>();
        RunningWork::of(fixture.model).postSaveTasks()[base::Uuid::random()] = TaskHandle(pending);
        row.act(fixture.model, file);
        // Both must agree with the row: the handle was told to stop and is gone from the map, or
        // it was left running and is still there.
        EXPECT_EQ(pending->stop.stop_requested(), row.writes);
        EXPECT_EQ(RunningWork::of(fixture.model).postSaveTasks().empty(), row.writes);
    }
}

// A project without rides, photos or clips still has content once a second timeline exists, as the
// rider made it and a project thrown away would lose it.
TEST(ProjectFiles, TwoEmptyTimelinesAreContent) {
    ModelFixture fixture;
    EXPECT_FALSE(ProjectSession::of(fixture.model).hasContent());
    TimelineSet::of(fixture.model).newTimeline();
    EXPECT_TRUE(ProjectSession::of(fixture.model).hasContent());
}

// A loose file is a project file that is not in a folder of its own name. Save takes it as an
// older layout: it writes Trip/Trip.json and then clears the old file away, so that two copies of
// the project do not stand side by side.
TEST(ProjectFiles, SaveOfALooseFileMovesItIntoItsFolderAndTheOldFileToTheTrash) {
    const quarrow::testing::ScratchDirectory folder;
    const fs::path loose = folder / "Trip.json";
    ModelFixture fixture;
    fixture.addRide();
    // Writes an empty project straight to disk and points the model at it, without an open. The
    // model then counts the loose file as its own, so the save moves it without asking.
    ProjectDocument().write(loose);
    fixture.model.setProjectURL(loose);

    ProjectSession::of(fixture.model).saveCurrent();
    EXPECT_EQ(fixture.model.projectURL(), folder / "Trip" / "Trip.json");
    EXPECT_TRUE(fs::exists(folder / "Trip" / "Trip.json"));
    // The project is already in its folder when saveCurrent returns; only the old file's move runs
    // later, hence the wait. The Trash is looked at after it.
    EXPECT_TRUE(waitFor([&] { return !fs::exists(loose); })) << "moved off the GUI thread";
    // The test program must have set XDG_DATA_HOME, since a path cannot be built from a null
    // pointer. Under the desktop Trash layout, trashed files are in Trash/files below it.
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files";
    EXPECT_TRUE(fs::exists(trash / "Trip.json"));
}

// A Trash the rider cannot write (its folders left to root by a file manager once run with sudo) refuses the loose
// file: the save returns at once (the move runs off the GUI thread and fails at once), the project is saved in
// its folder, the alert says the former file stays. The rider is not root: the test acts as "nobody".
TEST(ProjectFiles, SaveOfALooseFileTheTrashRefusesSaysSoAndNeverHoldsTheWindow) {
    const quarrow::testing::ScratchDirectory folder;
    const fs::path loose = folder / "Trip.json";
    ModelFixture fixture;
    fixture.addRide();
    ProjectDocument().write(loose);
    fixture.model.setProjectURL(loose);
    // The order matters: folders are opened and handed over while the test still has the rights to
    // do so, then the Trash is made unwritable, and only after that does the test act as the
    // rider.
    const auto rider = quarrow::testing::nobody();
    quarrow::testing::openToOthers(folder.path());
    quarrow::testing::giveTo(folder.path(), rider);
    const quarrow::testing::TrashLeftToRoot trash(std::getenv("XDG_DATA_HOME"), rider);
    {
        // The scope holds the wait as well as the save. The move runs on another thread, so it
        // must have failed under the rider's rights before they are given back, or it could
        // succeed as root.
        const quarrow::testing::ActingAs asRider(rider);
        {
            // Watches the save alone. The wait for the alert below is meant to take time and must
            // not count as the window hanging.
            const quarrow::testing::HangWatch watch("Save");
            ProjectSession::of(fixture.model).saveCurrent();
        }
        ASSERT_TRUE(waitFor([&] { return fixture.model.errorMessage().has_value(); }));
    }
    // The refused move is no failed save: the project's file is the new one, and the old one stays
    // on disk beside the folder.
    EXPECT_EQ(fixture.model.projectURL(), folder / "Trip" / "Trip.json");
    EXPECT_TRUE(fs::exists(folder / "Trip" / "Trip.json"));
    EXPECT_TRUE(fs::exists(loose)) << "left where it was";
    EXPECT_EQ(fixture.model.errorTitle(), "Couldn't move to the Trash");
    EXPECT_THAT(fixture.model.errorMessage().value_or(""),
                StartsWith("Couldn't move the project's former file \u201c" + isolatedName("Trip.json") +
                           "\u201d to the Trash: Permission denied."));
    // Left there, it is no longer the project: Open Recent no longer offers it, which an open and a save would take
    // for the project and write its old state over the one in the folder.
    const auto& recent = fixture.model.settings().recentProjects();
    // Counted rather than searched for, so that the new path is there exactly once and the loose
    // one not at all.
    EXPECT_EQ(std::count(recent.begin(), recent.end(), loose), 0);
    EXPECT_EQ(std::count(recent.begin(), recent.end(), folder / "Trip" / "Trip.json"), 1);
}

/// The files in the scratch Trash of the test program, which every test shares.
std::vector<std::string> trashed() {
    // Other tests leave files here too, and a second file of a name may be stored under another
    // one. Tests that use this list therefore compare its length before and after.
    return quarrow::testing::namesIn(fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files");
}

// A loose Trip.json moved into Trip/ at Save and replaced the Trip/Trip.json there, another project or this one's
// newer state, without a word, a copy or anything in the Trash. Every save where a file this project did not come
// from stands asks first: Keep Both saves it beside under a free name, Replace puts the one there in the Trash,
// Cancel writes nothing; a save waited for (the quit's, New Project's) gets the answer's outcome.
TEST(ProjectFiles, NoSaveWritesOverAFileThisProjectDidNotComeFrom) {
    using Answer = ProjectSession::SaveOverAnswer;
    // Built anew for each way and answer. Members are destroyed in reverse order, so the fixture
    // with its model goes before the folder its files are in.
    struct Scene {
        quarrow::testing::ScratchDirectory folder;
        ModelFixture fixture;
        fs::path there;  // the file that stands where the save writes
        std::string thereBytes;
        std::optional<fs::path> loose;  // the project's own file outside a folder of its name
    };
    struct Way {
        const char* name;
        std::function<void(Scene&)> make;    // opens the project as the rider has it, and the file there
        std::function<void(Scene&)> saveAs;  // none: Save
    };
    // The other project is empty, while the one under test has one ride. The number of rides in a
    // file thus tells later which of the two was written there; the kept bytes show whether it was
    // touched at all.
    const auto otherProject = [](Scene& s, const fs::path& file) {
        fs::create_directories(file.parent_path());
        ProjectDocument().write(file);
        s.there = file;
        s.thereBytes = base::readFile(file);
    };
    // The first two ways differ in when the other file appears: after the open in the first,
    // before it in the second. Either way the project did not come from that file. In the third
    // the project is already saved elsewhere, so it has no loose file and no unsaved change.
    const Way ways[] = {
        {"a loose project moving into its folder, where another project is",
         [&](Scene& s) {
             s.loose = s.folder / "Trip.json";
             ProjectDocument().write(*s.loose);
             openAndWait(s.fixture.model, readProject(*s.loose), *s.loose);
             s.fixture.addRide();
             otherProject(s, s.folder / "Trip" / "Trip.json");
         },
         {}},
        {"a former loose file opened again once the project moved into its folder",
         [&](Scene& s) {
             s.loose = s.folder / "Trip.json";
             ProjectDocument().write(*s.loose);
             otherProject(s, s.folder / "Trip" / "Trip.json");
             openAndWait(s.fixture.model, readProject(*s.loose), *s.loose);
             s.fixture.addRide();
         },
         {}},
        {"Save As onto another project",
         [&](Scene& s) {
             s.fixture.addRide();
             ASSERT_TRUE(ProjectSession::of(s.fixture.model).saveProject(s.folder / "Coast" / "Coast.json"));
             otherProject(s, s.folder / "Trip" / "Trip.json");
         },
         [](Scene& s) { ProjectSession::of(s.fixture.model).saveProject(s.folder / "Trip" / "Trip.json"); }},
    };
    // An empty answer stands for the save made before leaving the project, which is then answered
    // with Keep Both and has to report the result to its callback.
    const struct {
        std::optional<Answer> answer;  // none: the save before leaving, answered Keep Both
    } answers[] = {{Answer::keepBoth}, {Answer::replace}, {Answer::cancel}, {std::nullopt}};
    // Three ways with four answers make 12 scenes, less the one skipped below: 11 runs, each with
    // its own folder and model.
    for (const auto& way : ways) {
        for (const auto& [answer] : answers) {
            // Save As is no save before leaving: that one saves the project where it is.
            if (!answer && way.saveAs) continue;
            SCOPED_TRACE(std::string(way.name) + ", " +
                         (!answer                       ? "saved before leaving"
                          : *answer == Answer::keepBoth ? "Keep Both"
                          : *answer == Answer::replace  ? "Replace"
                                                        : "Cancel"));
            Scene s;
            way.make(s);
            // Read before the save, as the URL must stay at this value while the question is open
            // and after Cancel.
            const auto openedAs = s.fixture.model.projectURL();
            auto& session = ProjectSession::of(s.fixture.model);
            // Three states are told apart: empty while the callback has not run, true once saved,
            // false when it was not. A plain bool could not show that the save before leaving is
            // still waiting.
            std::optional<bool> left;
            if (answer && way.saveAs)
                way.saveAs(s);
            else if (answer)
                session.saveCurrent();
            else
                session.saveBeforeLeaving([&](bool saved) { left = saved; });
            // The question has to be on the model as soon as the save call returns. From here to
            // the answer nothing may have changed: not the file there, not the URL, and no error
            // shown.
            ASSERT_TRUE(s.fixture.model.saveOverQuestion());
            EXPECT_EQ(s.fixture.model.saveOverQuestion()->target, s.there);
            EXPECT_EQ(s.fixture.model.errorMessage(), std::nullopt);
            EXPECT_EQ(base::readFile(s.there), s.thereBytes) << "nothing written before the answer";
            EXPECT_EQ(s.fixture.model.projectURL(), openedAs);
            EXPECT_FALSE(left) << "the save before leaving waits for the answer";

            // Taken after the question and before the answer, so the difference counts only what
            // this answer put in the Trash.
            const auto trashedBefore = trashed().size();
            session.answerSaveOver(answer.value_or(Answer::keepBoth));
            EXPECT_FALSE(s.fixture.model.saveOverQuestion());
            // Moves to the Trash run on the work pools. Their count must reach zero before the
            // Trash or the loose file is looked at.
            ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 0; }));
            // The free name is found for folder and file together. With the file there at
            // Trip/Trip.json, two steps up is the scratch folder, which gives Trip 2/Trip 2.json.
            const fs::path beside = s.there.parent_path().parent_path() / "Trip 2" / "Trip 2.json";
            switch (answer.value_or(Answer::keepBoth)) {
            case Answer::keepBoth:
                EXPECT_EQ(base::readFile(s.there), s.thereBytes);
                EXPECT_EQ(s.fixture.model.projectURL(), beside);
                ASSERT_TRUE(fs::exists(beside));
                EXPECT_EQ(readProject(beside).rides.size(), 1u);
                // Keep Both replaces nothing, so the only file that can go is the project's own
                // loose one: one more in the Trash for the two loose ways, none for Save As.
                EXPECT_EQ(trashed().size(), trashedBefore + (s.loose ? 1 : 0)) << "the loose file, as it moved";
                break;
            case Answer::replace:
                EXPECT_EQ(s.fixture.model.projectURL(), s.there);
                EXPECT_EQ(readProject(s.there).rides.size(), 1u);
                // Replace sends the other project's file to the Trash, and a loose project's old
                // file follows: two more for the loose ways, one for Save As.
                EXPECT_EQ(trashed().size(), trashedBefore + (s.loose ? 2 : 1)) << "the one replaced is in the Trash";
                EXPECT_EQ(quarrow::testing::namesIn(s.there.parent_path()).size(), 2u)
                    << "the project file and its lock, nothing kept beside";
                break;
            case Answer::cancel:
                EXPECT_EQ(base::readFile(s.there), s.thereBytes);
                EXPECT_EQ(s.fixture.model.projectURL(), openedAs);
                EXPECT_FALSE(fs::exists(beside));
                EXPECT_EQ(trashed().size(), trashedBefore);
                // Cancel keeps the state from before the save. The loose projects got a ride after
                // they were opened and are still edited; the Save As project was saved to Coast
                // just before and is not.
                EXPECT_EQ(ProjectSession::of(s.fixture.model).isEdited(), s.loose.has_value());
                break;
            }
            // An empty answer also compares unequal to cancel, so this covers the save before
            // leaving too. A loose file must be gone after each of these.
            if (s.loose && answer != Answer::cancel) {
                EXPECT_FALSE(fs::exists(*s.loose));
            }
            if (!answer) {
                // The answer was Keep Both and the save went through, so the one waiting to leave
                // is told true.
                EXPECT_EQ(left, true);
            }
            EXPECT_EQ(s.fixture.model.errorMessage(), std::nullopt);
        }
    }
}

// A path already in a folder of its own name is used as it stands, so Trip/Trip.json is not nested
// again, while Y/Other.json becomes Y/Other/Other.json. The first file still being there is what
// tells Save As from the move of a loose file.
TEST(ProjectFiles, SaveAsWritesANewFolderAndMovesNothingToTheTrash) {
    const quarrow::testing::ScratchDirectory folder;
    ModelFixture fixture;
    fixture.addRide();
    ASSERT_TRUE(ProjectSession::of(fixture.model).saveProject(folder / "Trip" / "Trip.json"));
    ASSERT_TRUE(ProjectSession::of(fixture.model).saveProject(folder / "Y" / "Other.json"));
    EXPECT_EQ(fixture.model.projectURL(), folder / "Y" / "Other" / "Other.json");
    EXPECT_TRUE(fs::exists(folder / "Trip" / "Trip.json"));
    EXPECT_TRUE(fs::exists(folder / "Y" / "Other" / "Other.json"));
}

TEST(ProjectFiles, AFailedSaveSaysSoAndChangesNothing) {
    const quarrow::testing::ScratchDirectory folder;
    ModelFixture fixture;
    fixture.addRide();
    // A plain file stands where the save needs a folder, so the folder cannot be made whoever runs
    // the test. Taking away permissions would not stop a test that runs as root.
    base::writeFileAtomically(folder / "blocker", "a file where a folder should be");
    EXPECT_FALSE(ProjectSession::of(fixture.model).saveProject(folder / "blocker" / "Trip.json"));
    ASSERT_TRUE(fixture.model.errorMessage());
    EXPECT_THAT(*fixture.model.errorMessage(), StartsWith("Couldn't save: "));
    // A failed save must not adopt the path it was given, nor count the content as saved, or a
    // later quit would drop the rides without asking.
    EXPECT_EQ(fixture.model.projectURL(), std::nullopt);
    EXPECT_TRUE(ProjectSession::of(fixture.model).isEdited());
}

// Saved as a rider who may not write the folder chosen, the save said "No such file or directory": the folder it
// could not make, not why. It says the folder and the permission.
TEST(ProjectFiles, ASaveAFolderCannotBeMadeForSaysWhy) {
    const quarrow::testing::ScratchDirectory folder;
    ModelFixture fixture;
    fixture.addRide();
    const fs::path shared = folder / "Shared";
    fs::create_directories(shared);  // root's, which the rider may read but not write
    quarrow::testing::openToOthers(shared);
    {
        // Only the save runs as the other user. The checks below need no such limits, and the
        // scratch folder is removed with the rights it was made with.
        const quarrow::testing::ActingAs asRider(quarrow::testing::nobody());
        EXPECT_FALSE(ProjectSession::of(fixture.model).saveProject(shared / "Trip" / "Trip.json"));
    }
    EXPECT_EQ(fixture.model.errorTitle(), "Couldn't save");
    // The message names the folder that could not be made, the one it should be in, and the reason
    // from the system. The project's file is not mentioned, as the save never got that far.
    EXPECT_EQ(fixture.model.errorMessage(), "Couldn't save: the folder \u201c" + isolatedName("Trip") +
                                                "\u201d can't be made in " + shared.string() + ": Permission denied.");
    EXPECT_FALSE(fs::exists(shared / "Trip"));
    EXPECT_EQ(fixture.model.projectURL(), std::nullopt);
}

// With no file to write to, Save puts a request for the sheet on the model and leaves the choice
// of a path to the window.
TEST(ProjectFiles, SaveWithoutAFileAsksForTheSheet) {
    ModelFixture fixture;
    ProjectSession::of(fixture.model).saveCurrent();
    EXPECT_EQ(fixture.model.saveSheet(), SaveSheetRequest::save());
}

// The paths are a list because a ride can be loaded from several files; an empty list is allowed
// and stands for an entry that names none. The remaining fields stay absent, as in a file without
// those keys.
ProjectDocument::RideEntry rideEntry(std::vector<std::string> paths) {
    ProjectDocument::RideEntry entry;
    entry.paths = std::move(paths);
    return entry;
}

/// The camera ride linked to the activity file 12.5 s in, taking the activity's GPS or the camera's.
ProjectDocument linkedRideDocument(bool activityGPS) {
    // Builds the document by hand, so the link is tested apart from what a save writes. The ride's
    // activity is an index into the document's own list: 0 means the single entry pushed here.
    ProjectDocument document;
    ProjectDocument::ActivityEntry activity;
    activity.path = activityFile().string();
    document.activities.push_back(activity);
    auto entry = rideEntry({cameraFile().string()});
    entry.activity = 0;
    ActivityAlignment alignment;
    alignment.offset = 12.5;
    entry.alignment = alignment;
    entry.activityGPS = activityGPS;
    document.rides.push_back(entry);
    return document;
}

// Each row opens one document into a model that already holds a ride. The loop checks what must be
// true after every open, and the row checks what is special to its document.
TEST(ProjectFiles, OpenReadsEachKindOfDocument) {
    const quarrow::testing::ScratchDirectory scratch;
    // The document comes from a function, as some rows write files to the scratch folder while
    // building it; that happens only when the row runs. The before step may be left empty.
    struct Row {
        const char* name;
        std::function<ProjectDocument()> document;
        std::function<void(AppModel&)> before;
        std::function<void(const AppModel&)> check;
    };
    const std::vector<Row> rows = {
        {"missing files are named in the order activities, rides, photos",
         [] {
             ProjectDocument document;
             // One of the four files listed is there, so the title counts three, and the ride that
             // can be read still opens. The message takes the order the items are loaded in, not
             // the order they were pushed in.
             ProjectDocument::ActivityEntry activity;
             activity.path = "/gone/ride.gpx";
             document.activities.push_back(activity);
             document.rides.push_back(rideEntry({cameraFile().string()}));
             document.rides.push_back(rideEntry({"/gone/GX010001.MP4"}));
             ProjectDocument::PhotoEntry photo;
             photo.path = "/gone/photo.jpg";
             document.photos.push_back(photo);
             return document;
         },
         {},
         [](const AppModel& model) {
             EXPECT_EQ(model.rides().size(), 1u);
             EXPECT_EQ(model.errorTitle(), "Opened without 3 files");
             // The characters around each name are Unicode directional isolates. They keep a name
             // in a right-to-left script from reordering the sentence around it, and they are part
             // of the exact text compared here.
             EXPECT_EQ(model.errorMessage(),
                       "\u2068ride.gpx\u2069, \u2068GX010001.MP4\u2069 and "
                       "\u2068photo.jpg\u2069 aren't there. Is the SD card or drive connected? The project keeps "
                       "their edits: they come back once they are where they were.");
         }},
        {"two missing files of one name are told apart by their folders, a third by its name",
         [] {
             ProjectDocument document;
             // The two folders just above the file are the same on both cards, so the shown name
             // grows upwards until it reaches the one that differs, card A or card B. The third
             // file has a name of its own and stays short.
             document.rides.push_back(rideEntry({"/media/rider/card A/DCIM/100GOPRO/GX010045.MP4"}));
             document.rides.push_back(rideEntry({"/media/rider/card B/DCIM/100GOPRO/GX010045.MP4"}));
             document.rides.push_back(rideEntry({"/media/rider/card B/DCIM/100GOPRO/GX010046.MP4"}));
             return document;
         },
         {},
         [](const AppModel& model) {
             EXPECT_EQ(model.errorTitle(), "Opened without 3 files");
             EXPECT_EQ(model.errorMessage(),
                       "\u2068card A/DCIM/100GOPRO/GX010045.MP4\u2069, \u2068card B/DCIM/100GOPRO/GX010045.MP4\u2069 "
                       "and \u2068GX010046.MP4\u2069 aren't there. Is the SD card or drive connected? The project "
                       "keeps their edits: they come back once they are where they were.");
         }},
        {"files that are there but cannot be read say why, and no drive is asked for",
         [&scratch] {
             ProjectDocument document;
             ProjectDocument::ActivityEntry activity;
             // A track with places but no times: well-formed, there on disk, and still of no use
             // as an activity. It has to be told apart from a missing file, for which the message
             // asks about the drive.
             activity.path = (scratch / "untimed.gpx").string();
             base::writeFileAtomically(activity.path, R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test"><trk><trkseg>
<trkpt lat="46.0" lon="14.0"><ele>300</ele></trkpt><trkpt lat="46.001" lon="14.001"><ele>301</ele></trkpt>
</trkseg></trk></gpx>)");
             document.activities.push_back(activity);
             base::writeFileAtomically(scratch / "broken.mp4", "not a video at all");
             document.rides.push_back(rideEntry({(scratch / "broken.mp4").string()}));
             ProjectDocument::PhotoEntry photo;
             photo.path = "/gone/photo.jpg";
             document.photos.push_back(photo);
             return document;
         },
         {},
         [](const AppModel& model) {
             EXPECT_TRUE(model.rides().empty());
             EXPECT_TRUE(model.activities().empty());
             const std::string message = model.errorMessage().value_or("");
             EXPECT_EQ(model.errorTitle(), "Opened without 3 files");
             // The missing file comes first with the question about the drive, then each
             // unreadable file on its own line with its own reason, activities before rides.
             EXPECT_THAT(message, StartsWith("\u2068photo.jpg\u2069 isn't there. Is the SD card or drive connected? "
                                             "The project keeps its edits: they come back once it is where it "
                                             "was.\n\u2068untimed.gpx\u2069: "));
             EXPECT_THAT(message, HasSubstr(".\n\u2068broken.mp4\u2069: not a media file that can be read here"));
             EXPECT_THAT(message, Not(HasSubstr("untimed.gpx: "))) << "the library's own copy of the name";
             EXPECT_THAT(message, Not(HasSubstr("Couldn't open"))) << "the headline says it";
             EXPECT_THAT(message, Not(HasSubstr("/"))) << "a name without its folders";
             EXPECT_THAT(message, EndsWith("."));
         }},
        {"a ride entry without paths is the ride by its place",
         [] {
             ProjectDocument document;
             // The same recording twice is allowed and gives two rides. The entry without paths
             // has no file name to show, so it is called by its place counted from one: index 2 is
             // "ride 3".
             document.rides = {rideEntry({cameraFile().string()}), rideEntry({cameraFile().string()}), rideEntry({})};
             return document;
         },
         {},
         [](const AppModel& model) {
             EXPECT_EQ(model.rides().size(), 2u);
             EXPECT_EQ(model.errorTitle(), "Opened without 1 file");
             EXPECT_THAT(model.errorMessage().value_or(""),
                         StartsWith("\u2068ride 3\u2069 isn't there. Is the SD card or drive connected?"));
         }},
        {"three names, an unknown layout: a new project's, not the previous one's",
         [] {
             ProjectDocument document;
             CompareEntry compare;
             // Each part of the entry is judged by itself. Three names do not fit two riders and
             // the layout is unknown, so both fall back, while the valid mode beside them is kept.
             compare.names = {"x", "y", "z"};
             compare.layout = "Diagonal";
             compare.mode = CompareMode::positionLocked;
             document.compare = compare;
             return document;
         },
         [](AppModel& model) {
             // Values from the project open before. The fallback has to be the default of a new
             // project, and "Ann" or the stacked layout showing up afterwards would mean they
             // leaked through.
             model.setNameA("Ann");
             model.setCompareLayout(LayoutChoice::stacked);
         },
         [](const AppModel& model) {
             EXPECT_EQ(model.nameA(), "A");
             EXPECT_EQ(model.compareLayout(), LayoutChoice::automatic);
             EXPECT_EQ(model.compareMode(), CompareMode::positionLocked);
             EXPECT_TRUE(model.compareMarking());
             EXPECT_EQ(model.errorMessage(), std::nullopt);
         }},
        {"no compare entry: the riders, mode, sync, marks and layout of a new project",
         [] { return ProjectDocument(); },
         [](AppModel& model) {
             model.setNameA("Alice");
             model.setNameB("Bob");
             model.setCompareMode(CompareMode::positionLocked);
             model.setCompareSync(RideAlignment::Method::manual);
             model.setCompareLayout(LayoutChoice::sideBySide);
             // The ride is the one the loop adds before this step. The open removes it, so a
             // compare choice still pointing at it would name a ride that no longer exists.
             model.setCompareAID(model.rides().front()->id());
             model.setCompareMarks({SyncMark(1, 2)});
             model.setCompareMarking(false);
         },
         [](const AppModel& model) {
             EXPECT_EQ(model.nameA(), "A");
             EXPECT_EQ(model.nameB(), "B");
             EXPECT_EQ(model.compareMode(), CompareMode::race);
             EXPECT_EQ(model.compareSync(), RideAlignment::Method::gps);
             EXPECT_EQ(model.compareLayout(), LayoutChoice::automatic);
             EXPECT_TRUE(model.syncMarksByPair().empty());
             EXPECT_TRUE(model.compareMarking());
             EXPECT_EQ(model.compareAID(), std::nullopt);
             EXPECT_EQ(model.timelines().size(), 1u);
         }},
        {"a linked ride that took the activity's GPS opens on it",
         [] { return linkedRideDocument(true); },
         {},
         [](const AppModel& model) {
             ASSERT_EQ(model.rides().size(), 1u);
             ASSERT_EQ(model.activities().size(), 1u);
             const auto& ride = *model.rides()[0];
             ASSERT_TRUE(ride.link());
             // Ids are made anew at the open, so the link is checked against the activity as this
             // model holds it.
             EXPECT_EQ(ride.link()->activityID, model.activities()[0]->id());
             EXPECT_EQ(ride.link()->alignment.offset, 12.5);
             EXPECT_TRUE(ride.activityGPS());
             // The flag alone would not be enough: the telemetry itself must have been rebuilt
             // from the activity, for the ride to show the GPS the rider chose.
             EXPECT_EQ(ride.ride()->telemetry().source, Telemetry::Source::activity);
             EXPECT_EQ(ride.ride()->extras().activity, model.activities()[0]->activity());
         }},
        {"a linked ride on the camera's GPS opens on it",
         [] { return linkedRideDocument(false); },
         {},
         [](const AppModel& model) {
             ASSERT_EQ(model.rides().size(), 1u);
             const auto& ride = *model.rides()[0];
             ASSERT_TRUE(ride.link());
             EXPECT_FALSE(ride.activityGPS());
             EXPECT_EQ(ride.ride()->telemetry().source, Telemetry::Source::gopro);
             // Staying on the camera's GPS does not drop the link: the activity is still attached
             // to the ride for its other data.
             EXPECT_EQ(ride.ride()->extras().activity, model.activities()[0]->activity());
         }},
        {"an out point before the in point keeps the whole ride",
         [] {
             ProjectDocument document;
             auto entry = rideEntry({cameraFile().string()});
             // The range 3 to 1 runs backwards. Neither end can be trusted then, so both are
             // dropped, and the ride runs from 0 to its full length.
             entry.clipStart = 3;
             entry.clipEnd = 1;
             document.rides.push_back(entry);
             return document;
         },
         {},
         [](const AppModel& model) {
             ASSERT_EQ(model.rides().size(), 1u);
             EXPECT_EQ(model.rides()[0]->clipStart(), 0);
             EXPECT_EQ(model.rides()[0]->clipEnd(), model.rides()[0]->ride()->duration());
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ModelFixture fixture;
        // A ride from the project before, which the open must replace and not add to. A row that
        // expects one ride would count two if it stayed.
        fixture.addRide();
        if (row.before) row.before(fixture.model);
        openAndWait(fixture.model, row.document());
        // Holds for every row, also where files are missing or values fell back: what an open
        // leaves out is no edit of the rider's. No file was passed along, so there is no project
        // URL either.
        EXPECT_FALSE(ProjectSession::of(fixture.model).isEdited());
        EXPECT_EQ(fixture.model.projectURL(), std::nullopt);
        row.check(fixture.model);
    }
}

// "Trip/Trip.json" in `folder`, whose second ride is on a card that is not there and whose bike is damaged:
// its open leaves both out, and only the ride can be written back.
fs::path writeProjectWithADamagedPart(const fs::path& folder) {
    // The file is already in a folder of its own name, so saving does not move it and the tests
    // see only what happens to the file itself.
    const fs::path file = folder / "Trip" / "Trip.json";
    ProjectDocument document;
    document.rides = {rideEntry({cameraFile().string()}), rideEntry({"/card/GX010001.MP4"})};
    fs::create_directories(file.parent_path());
    std::string bytes = document.encoded();
    // Inserts a key right after the opening brace, so the text becomes {"bike": {"name": 3}, and
    // then the encoded keys. It stays valid JSON: only the type of the name is wrong, so the
    // damage is confined to the bike.
    bytes.insert(1, R"("bike": {"name": 3},)");
    base::writeFileAtomically(file, bytes);
    return file;
}

// A damaged part cannot be written back, as the model never held it. The first save therefore sets
// the file aside as it was opened. The missing ride is another case: its entry is kept and would
// need no such copy.
TEST(ProjectFiles, TheFirstSaveAfterAnOpenThatLeftADamagedPartOutKeepsTheFileAsOpened) {
    const quarrow::testing::ScratchDirectory folder;
    const fs::path file = writeProjectWithADamagedPart(folder.path());
    const std::string original = base::readFile(file);

    ModelFixture fixture;
    openAndWait(fixture.model, readProject(file), file);
    ASSERT_EQ(fixture.model.rides().size(), 1u);
    ASSERT_TRUE(ProjectSession::of(fixture.model).saveProject(file));
    const fs::path aside = folder / "Trip" / "Trip (before save).json";
    ASSERT_TRUE(fs::exists(aside));
    // Compared with the bytes read before the open, so the copy is the damaged file itself and not
    // a fresh encoding of what could be read.
    EXPECT_EQ(base::readFile(aside), original);
    EXPECT_THAT(*fixture.model.toast(), HasSubstr("Trip (before save).json"));

    // By now the file on disk is the one this session wrote, with nothing in it that the model
    // lacks. Another copy would only pile up.
    ASSERT_TRUE(ProjectSession::of(fixture.model).saveProject(file));  // only the first save
    EXPECT_FALSE(fs::exists(folder / "Trip" / "Trip (before save 2).json"));
}

TEST(ProjectFiles, AFailedFirstSaveAfterAnOpenThatLeftADamagedPartOutLeavesTheFileWhereItWas) {
    const quarrow::testing::ScratchDirectory folder;
    const fs::path file = writeProjectWithADamagedPart(folder.path());
    const std::string original = base::readFile(file);

    ModelFixture fixture;
    openAndWait(fixture.model, readProject(file), file);
    ASSERT_EQ(fixture.model.rides().size(), 1u);
    {
        // The limit makes the write fail partway, as a full disk would. It ends with the scope, so
        // the retry at the end of the test can succeed.
        const quarrow::testing::FileSizeLimit full(16);
        EXPECT_FALSE(ProjectSession::of(fixture.model).saveProject(file));
    }
    // The set-aside copy and the new file belong together: when the new one cannot be written, the
    // project must still be at its own path with its old bytes, and no copy may be left.
    EXPECT_EQ(base::readFile(file), original);
    EXPECT_FALSE(fs::exists(folder / "Trip" / "Trip (before save).json"));
    ASSERT_TRUE(fixture.model.errorMessage());
    EXPECT_THAT(*fixture.model.errorMessage(), StartsWith("Couldn't save: "));
    EXPECT_THAT(*fixture.model.errorMessage(), HasSubstr("Trip.json\u2069 was left as it was."));
    // Lists the folder instead of testing for names, so a half-written temporary file under
    // whatever name is found too.
    for (const auto& entry : fs::directory_iterator(folder / "Trip")) {
        if (entry.path() == ProjectLock::lockFile(file)) continue;  // the open project's hold
        EXPECT_EQ(entry.path().filename(), "Trip.json") << "left behind: " << entry.path();
    }

    // The next save that succeeds still keeps the file as opened.
    ASSERT_TRUE(ProjectSession::of(fixture.model).saveProject(file));
    // The failed try must not use up the one copy: the session still knows that the file holds a
    // damaged part.
    EXPECT_EQ(base::readFile(folder / "Trip" / "Trip (before save).json"), original);
}

// A save while another project opened once wrote the half-read project over the file it left.
TEST(ProjectFiles, NothingIsSavedOverTheOldFileOnceAnOpenHasBegun) {
    // Between the start of an open and its end the model holds neither the old project nor the
    // whole new one. Writing it to the old file in that time would destroy that file, so every way
    // to save has to refuse.
    const quarrow::testing::ScratchDirectory folder;
    FilledProject project;
    auto& model = project.model;
    auto& session = ProjectSession::of(model);
    ASSERT_TRUE(session.saveProject(folder / "Trip.json"));
    const fs::path file = folder / "Trip" / "Trip.json";
    const std::string saved = base::readFile(file);

    ProjectDocument next;
    next.rides = {rideEntry({cameraFile().string()})};
    const fs::path nextFile = folder / "Next" / "Next.json";
    bool done = false;
    session.open(next, nextFile, [&] { done = true; });
    // Checked right after open returns, before anything waits, so the model must have let go of
    // the old file in that call and not when the loading ends.
    EXPECT_EQ(model.projectURL(), std::nullopt);
    EXPECT_FALSE(session.isEdited());  // no question to save on quitting or opening another
    EXPECT_EQ(session.projectStatus(), "Opening…");
    EXPECT_FALSE(session.saveProject(file));  // the quit question's Save, "Save and Open"
    ASSERT_TRUE(model.errorMessage());
    EXPECT_THAT(*model.errorMessage(), HasSubstr("still opening"));
    // Cleared so that the message found after saveCurrent can only come from saveCurrent. That
    // path must refuse as well, and must not ask for a path although the URL is empty.
    model.setErrorMessage(std::nullopt);
    session.saveCurrent();  // the header's Save, Ctrl+S
    EXPECT_EQ(model.saveSheet(), std::nullopt);
    EXPECT_TRUE(model.errorMessage());
    ASSERT_TRUE(waitFor([&] { return done; }));

    EXPECT_EQ(base::readFile(file), saved);
    EXPECT_EQ(model.projectURL(), nextFile);
    EXPECT_FALSE(session.isEdited());
    // With the open ended, saving works again and goes to the new file. The old file is compared
    // once more, as a path remembered from before would show only now.
    EXPECT_TRUE(session.saveProject(nextFile));
    EXPECT_EQ(base::readFile(file), saved);
}

// A damaged bike and damaged titles once refused the whole file, or vanished without a word.
TEST(ProjectFiles, ADamagedBikeOrTitlesReadAsAbsentAndTheOpenSaysSo) {
    const quarrow::testing::ScratchDirectory folder;
    const fs::path file = folder / "Trip" / "Trip.json";
    fs::create_directories(file.parent_path());
    const std::string camera = cameraFile().string();
    const std::string photo = photoFile().string();
    // Written by hand, as the encoder would not produce such types: a number for the bike's name
    // and plain text where lists of titles belong. The paths are real, so both items can still
    // open.
    base::writeFileAtomically(file, R"({"bike": {"name": 3},
        "rides": [{"paths": [")" + camera +
                                        R"("], "texts": "broken"}],
        "photos": [{"path": ")" + photo +
                                        R"(", "texts": "broken"}]})");
    const std::string original = base::readFile(file);

    const ProjectDocument document = readProject(file);
    EXPECT_EQ(document.bike, std::nullopt);
    ASSERT_EQ(document.photos.size(), 1u);
    EXPECT_EQ(document.photos[0].texts, std::nullopt);
    // Damage in one field costs that field and not the item around it. The decoder lists what it
    // dropped, the bike first, then rides, then photos; titles are named by the file they belong
    // to.
    EXPECT_EQ(document.leftOut,
              (std::vector<std::string>{"the bike", "the titles of max-heromode.mp4", "the titles of Canon_40D.jpg"}));

    ModelFixture fixture;
    openAndWait(fixture.model, document, file);
    EXPECT_EQ(fixture.model.rides().size(), 1u);
    EXPECT_EQ(fixture.model.photos().size(), 1u);
    EXPECT_EQ(fixture.model.errorTitle(), "Part of the project file is damaged");
    EXPECT_EQ(fixture.model.errorMessage(),
              "Couldn't read the bike, the titles of max-heromode.mp4, the titles of Canon_40D.jpg in the project "
              "file, so they were left out.");
    // Reading damaged parts as absent would make the next save erase them for good, so the file as
    // opened is kept here too.
    ASSERT_TRUE(ProjectSession::of(fixture.model).saveProject(file));
    EXPECT_EQ(base::readFile(folder / "Trip" / "Trip (before save).json"), original);
}

// Numbers from a damaged file once opened as they stood: a ride clip of 1e9…10.5 s, a timeline of 1e12 s,
// a photo clip of −5 s.
TEST(ProjectFiles, ClipTimesOutsideTheirSourceAreHeldToItOrLeftOutAndTheOpenSaysSo) {
    ProjectDocument document;
    auto ride = rideEntry({cameraFile().string()});
    // The in point is far past the out point, so the range runs backwards. The second ride is 0.5
    // to 1e12, which runs forwards and only needs its end brought back to the length of the video.
    ride.clipStart = 1e9;
    ride.clipEnd = 10.5;
    auto long_ = rideEntry({cameraFile().string()});
    long_.clipStart = 0.5;
    long_.clipEnd = 1e12;
    document.rides = {ride, long_};
    ProjectDocument::PhotoEntry photo;
    photo.path = photoFile().string();
    document.photos.push_back(photo);
    // Of these five clips the first is too long and is cut to the video, the second fits, the
    // third and the photo clip of -5 run backwards, and the last is a photo of 3 seconds. Three
    // remain, in their order.
    document.timeline = {ClipEntry::forRide(0, 0.5, 1e12), ClipEntry::forRide(1, 1.0, 2.0),
                         ClipEntry::forRide(1, 1e9, 10.5), ClipEntry::forPhoto(0, -5), ClipEntry::forPhoto(0, 3)};

    ModelFixture fixture;
    auto& model = fixture.model;
    openAndWait(model, document);
    ASSERT_EQ(model.rides().size(), 2u);
    // Both rides come from the same recording, so one length serves for both.
    const double duration = model.rides()[0]->ride()->duration();
    EXPECT_EQ(model.rides()[0]->clipStart(), 0) << "a reversed range keeps the whole ride";
    EXPECT_EQ(model.rides()[0]->clipEnd(), duration);
    EXPECT_EQ(model.rides()[1]->clipStart(), 0.5);
    EXPECT_EQ(model.rides()[1]->clipEnd(), duration);
    ASSERT_EQ(model.timeline().size(), 3u);
    EXPECT_EQ(model.timeline()[0].start, 0.5);
    EXPECT_EQ(model.timeline()[0].end, duration);
    EXPECT_EQ(model.timeline()[1].start, 1.0);
    EXPECT_EQ(model.timeline()[1].end, 2.0);
    EXPECT_EQ(model.timeline()[2].end, 3);
    // The ride trims are counted along with the timeline's clips. Shortened: the second ride's
    // trim and the first clip, so 2. Left out: the first ride's trim, the third clip and the photo
    // clip of -5, so 3.
    EXPECT_EQ(model.errorMessage(),
              "The project file had clip times outside their videos: 2 clips were shortened "
              "to fit and 3 clips that ran backwards were left out.");
}

/// A camera chapter of ten seconds at 25 frames a second, its index first, so that a copy that breaks off still reads.
fs::path tenSecondChapter(const fs::path& file) {
    // Ten seconds gives the tests room to place clips before, across and after the point where a
    // copy breaks off, and it is the 0:10 in the messages.
    quarrow::testing::CameraChapter recording;
    recording.seconds = 10;
    recording.rate = "25";
    recording.indexFirst = true;
    quarrow::testing::writeCameraChapter(file, recording);
    return file;
}

// A video that a copy which broke off has cut short since the project was saved: the open once gave its ride
// the length its index states. The ride is the part the file holds, and the open says so. Clips past it are
// held to it or, naming none of it, left out, and the open says that too; the first save keeps the file as
// opened beside the new one, so that nothing the rider made is lost.
// A ride trimmed 1–9 s whose file is a copy that broke off was shown, and then saved, with its out point at what the
// copy holds, and stayed so once the whole file was back: what a file cut short cannot show is shown to what it can
// read and said, and saved as the rider set it, so that the whole file back shows it whole again.
TEST(ProjectFiles, AnOpenShowsThePartOfAVideoCutShortSinceAndSavesWhatTheRiderSetAsTheySetIt) {
    const quarrow::testing::ScratchDirectory folder;
    const fs::path whole = tenSecondChapter(folder / "whole.mp4");
    const fs::path video = folder / "card" / "GX010777.MP4";
    fs::create_directories(video.parent_path());
    // The folder has to exist before the copy is written. The video is cut short before the
    // project is first opened, but the document below still has times that fit the whole ten
    // seconds.
    quarrow::testing::writeBrokenCopy(whole, video, 0.4);

    ProjectDocument document;
    auto ride = rideEntry({video.string()});
    ride.clipStart = 1;
    ride.clipEnd = 9;
    document.rides = {ride};
    // One clip inside the part that can be read, one across its end, and one past it. They are to
    // be kept, shortened and hidden in turn.
    document.timeline = {ClipEntry::forRide(0, 0.5, 2.0), ClipEntry::forRide(0, 3.0, 10.0),
                         ClipEntry::forRide(0, 8.0, 9.5)};
    const fs::path file = folder / "Trip" / "Trip.json";
    fs::create_directories(file.parent_path());
    document.write(file);

    {
        ModelFixture fixture;
        auto& model = fixture.model;
        openAndWait(model, readProject(file), file);
        ASSERT_EQ(model.rides().size(), 1u);
        const double held = model.rides()[0]->cameraRide()->duration();
        // The exact length held depends on where the copy breaks off, so only what the clips need
        // is asserted: more than 3, so the clip from 3.0 keeps something, and less than 8, so the
        // one from 8.0 keeps nothing.
        ASSERT_GT(held, 3);
        ASSERT_LT(held, 8);
        EXPECT_EQ(model.rides()[0]->clipStart(), 1);
        EXPECT_EQ(model.rides()[0]->clipEnd(), held);
        ASSERT_EQ(model.timeline().size(), 2u);
        EXPECT_EQ(model.timeline()[0].start, 0.5);
        EXPECT_EQ(model.timeline()[0].end, 2.0);
        EXPECT_EQ(model.timeline()[1].start, 3.0);
        EXPECT_EQ(model.timeline()[1].end, held);
        EXPECT_EQ(model.errorTitle(), "Part of the media can't be read");
        // Shortened are the ride's own trim of 1 to 9 and the clip of 3 to 10, which makes 2; the
        // clip of 8 to 9.5 is the one left out. The length shown is formatted from what the ride
        // reports.
        EXPECT_EQ(model.errorMessage(), "\u2068GX010777.MP4\u2069 is cut short: " + TimeFormat::clock(held) +
                                            " of 0:10 can be read.\n2 clips were shortened to what can be read and 1 "
                                            "clip was left out, as none of it can be read.");

        EXPECT_FALSE(ProjectSession::of(model).isEdited()) << "showing what can be read is no edit";
        ASSERT_TRUE(ProjectSession::of(model).saveProject(file));
        EXPECT_FALSE(fs::exists(folder / "Trip" / "Trip (before save).json")) << "nothing lost that a copy must keep";
        // What the model shows and what it saves differ here: the ride ends at the length held,
        // yet 9 is written, and the clip missing from the timeline is back in the file at its
        // place.
        const ProjectDocument saved = readProject(file);
        ASSERT_EQ(saved.rides.size(), 1u);
        EXPECT_EQ(saved.rides[0].clipStart, 1);
        EXPECT_EQ(saved.rides[0].clipEnd, 9);
        ASSERT_EQ(saved.timeline.size(), 3u);
        EXPECT_EQ(saved.timeline[1].end, 10.0);
        EXPECT_EQ(saved.timeline[2].start, 8.0);
        EXPECT_EQ(saved.timeline[2].end, 9.5);
    }
    {
        // The whole file back: everything whole again, and said nothing of.
        fs::copy_file(whole, video, fs::copy_options::overwrite_existing);
        // Each block has a model of its own, gone before the next opens the same file. What comes
        // back here was therefore kept by the file the block before saved.
        ModelFixture fixture;
        auto& model = fixture.model;
        openAndWait(model, readProject(file), file);
        ASSERT_EQ(model.rides().size(), 1u);
        EXPECT_EQ(model.rides()[0]->clipStart(), 1);
        EXPECT_EQ(model.rides()[0]->clipEnd(), 9);
        ASSERT_EQ(model.timeline().size(), 3u);
        EXPECT_EQ(model.timeline()[1].end, 10.0);
        EXPECT_EQ(model.timeline()[2].start, 8.0);
        EXPECT_EQ(model.errorMessage(), std::nullopt);
    }
    {
        // A trim the rider changes while the file is cut short is theirs: written as changed.
        quarrow::testing::writeBrokenCopy(whole, video, 0.4);
        ModelFixture fixture;
        auto& model = fixture.model;
        openAndWait(model, readProject(file), file);
        ASSERT_EQ(model.rides().size(), 1u);
        // 2 to 3 lies within the part held, so the change is possible as things stand. It replaces
        // the remembered 1 to 9, while the clips the rider did not touch are all three still
        // written.
        model.rides()[0]->setClip(2, 3);
        ASSERT_TRUE(ProjectSession::of(model).saveProject(file));
        EXPECT_EQ(readProject(file).rides[0].clipStart, 2);
        EXPECT_EQ(readProject(file).rides[0].clipEnd, 3);
        EXPECT_EQ(readProject(file).timeline.size(), 3u);
    }

    // Nothing of it held: left out by name, and kept in the file.
    quarrow::testing::writeBrokenCopy(whole, video, 0);
    ModelFixture again;
    openAndWait(again.model, readProject(file), file);
    EXPECT_TRUE(again.model.rides().empty());
    EXPECT_EQ(again.model.errorTitle(), "Opened without 1 file");
    EXPECT_EQ(again.model.errorMessage(),
              "\u2068GX010777.MP4\u2069: it is cut short and none of its 0:10 can be read.");
    // The model has no ride at all now, so the entry written here comes only from what the session
    // kept of the opened file.
    ASSERT_TRUE(ProjectSession::of(again.model).saveProject(file));
    ASSERT_EQ(readProject(file).rides.size(), 1u);
    EXPECT_EQ(readProject(file).rides[0].paths, std::vector<std::string>{video.string()});
}

// Titles past what a video cut short since holds, and a photo a copy broke off inside of, with its duration, its
// clip and its titles: none of them may become what the files can show. Each is saved as the rider set it while the
// files are cut short and is whole again once the files are; a change the rider makes meanwhile is saved as made.
TEST(ProjectFiles, TitlesAndAPhotosDurationOutlastAFileCutShortAsTheRiderSetThem) {
    const quarrow::testing::ScratchDirectory folder;
    const fs::path whole = tenSecondChapter(folder / "whole.mp4");
    const fs::path video = folder / "card" / "GX010778.MP4";
    const fs::path photo = folder / "card" / "IMG_0042.JPG";
    fs::create_directories(video.parent_path());
    const std::string photoBytes = base::readFile(photoFile());
    // Breaks both files off in the middle: the video still reads in part, but half a photo does
    // not open at all. The two cases need different handling, since one leaves a shortened item
    // and the other none.
    const auto cutShort = [&] {
        quarrow::testing::writeBrokenCopy(whole, video, 0.4);
        base::writeFileAtomically(photo, photoBytes.substr(0, photoBytes.size() / 2));
    };
    const auto wholeAgain = [&] {
        fs::copy_file(whole, video, fs::copy_options::overwrite_existing);
        base::writeFileAtomically(photo, photoBytes);
    };
    // The ids are fixed so that titles read back from the file can be compared whole with the ones
    // put in.
    const auto title = [](const char* text, const char* id, double start, double end) {
        return TextOverlay(base::Uuid::parse(id).value(), text, "", TextOverlay::Style::title, 1,
                           TextOverlay::Tint::white, {}, start, end);
    };
    // One title past the part that reads, one across its end, one inside it; the photo's past its clip.
    const std::vector<TextOverlay> rideTitles = {title("Summit", "6F1C2A4E-0000-4000-8000-000000000021", 6.5, 9.5),
                                                 title("Descent", "6F1C2A4E-0000-4000-8000-000000000022", 2.5, 7),
                                                 title("Start", "6F1C2A4E-0000-4000-8000-000000000023", 0.5, 2)};
    const std::vector<TextOverlay> photoTitles = {title("View", "6F1C2A4E-0000-4000-8000-000000000024", 5, 6.5)};

    ProjectDocument document;
    auto ride = rideEntry({video.string()});
    ride.texts = rideTitles;
    document.rides = {ride};
    ProjectDocument::PhotoEntry still;
    still.path = photo.string();
    still.duration = 7;
    still.texts = photoTitles;
    document.photos = {still};
    // The photo's clip stands between two ride clips. While the photo is missing the model has
    // only those two, so a save must know where to put the third back. Both ride clips lie within
    // the part that can be read.
    document.timeline = {ClipEntry::forRide(0, 0.5, 2.0), ClipEntry::forPhoto(0, 6.5), ClipEntry::forRide(0, 2.5, 3)};
    const fs::path file = folder / "Trip" / "Trip.json";
    fs::create_directories(file.parent_path());
    document.write(file);

    // What each save must leave in the file, whether the media were whole or cut short at the
    // time. A failed ASSERT leaves only this lambda; the test goes on.
    const auto expectAsSet = [&](const ProjectDocument& saved) {
        ASSERT_EQ(saved.rides.size(), 1u);
        EXPECT_EQ(saved.rides[0].texts, rideTitles);
        ASSERT_EQ(saved.photos.size(), 1u);
        EXPECT_EQ(saved.photos[0].duration, 7);
        EXPECT_EQ(saved.photos[0].texts, photoTitles);
        ASSERT_EQ(saved.timeline.size(), 3u);
        EXPECT_EQ(saved.timeline[1].photo, 0) << "the photo's clip where it stood";
        EXPECT_EQ(saved.timeline[1].end - saved.timeline[1].start, 6.5);
    };

    cutShort();
    {
        ModelFixture fixture;
        auto& model = fixture.model;
        openAndWait(model, readProject(file), file);
        ASSERT_EQ(model.rides().size(), 1u);
        // The bounds fit the titles: past 3 the title from 2.5 and the clip up to 3 can be read,
        // and below 6 the title from 6.5 lies wholly outside while the one from 2.5 to 7 runs
        // across the end.
        ASSERT_GT(model.rides()[0]->cameraRide()->duration(), 3);
        ASSERT_LT(model.rides()[0]->cameraRide()->duration(), 6);
        // Unlike clips, titles are not held to the length that can be read: the ride has them with
        // the times the rider gave.
        EXPECT_EQ(model.rides()[0]->texts(), rideTitles);
        EXPECT_TRUE(model.photos().empty());
        // Each file said cut short.
        EXPECT_EQ(model.errorTitle(), "Opened without 1 file");
        EXPECT_THAT(model.errorMessage().value_or(""), HasSubstr("IMG_0042.JPG\u2069: the file is cut short"));
        EXPECT_THAT(model.errorMessage().value_or(""), HasSubstr("GX010778.MP4\u2069 is cut short"));
        EXPECT_FALSE(ProjectSession::of(model).isEdited());
        ASSERT_TRUE(ProjectSession::of(model).saveProject(file));
        expectAsSet(readProject(file));
    }
    wholeAgain();
    {
        ModelFixture fixture;
        auto& model = fixture.model;
        openAndWait(model, readProject(file), file);
        EXPECT_EQ(model.errorMessage(), std::nullopt);
        ASSERT_EQ(model.rides().size(), 1u);
        EXPECT_EQ(model.rides()[0]->texts(), rideTitles);
        ASSERT_EQ(model.photos().size(), 1u);
        EXPECT_EQ(model.photos()[0]->duration(), 7);
        EXPECT_EQ(model.photos()[0]->texts(), photoTitles);
        ASSERT_EQ(model.timeline().size(), 3u);
        EXPECT_EQ(model.timeline()[1].sourceID, model.photos()[0]->id());
        // The length is compared, not the two ends: for a photo on the timeline it is the duration
        // that counts, here 6.5, apart from the photo's own 7.
        EXPECT_EQ(model.timeline()[1].end - model.timeline()[1].start, 6.5);
        // Saving with everything present must write the same values again, with no trace left of
        // the time the files were short.
        ASSERT_TRUE(ProjectSession::of(model).saveProject(file));
        expectAsSet(readProject(file));
    }
    cutShort();
    {
        // The rider's own change while the file is cut short is theirs.
        ModelFixture fixture;
        auto& model = fixture.model;
        openAndWait(model, readProject(file), file);
        ASSERT_EQ(model.rides().size(), 1u);
        auto changed = rideTitles;
        // Moves the first title from 6.5 to 9.5 into the part that reads. The file must then have
        // all three titles as they are now, not the set it was opened with, while the photo nobody
        // touched keeps its values.
        changed[0].start = 1;
        changed[0].end = 1.5;
        model.rides()[0]->setTexts(changed);
        ASSERT_TRUE(ProjectSession::of(model).saveProject(file));
        EXPECT_EQ(readProject(file).rides[0].texts, changed);
        EXPECT_EQ(readProject(file).photos[0].duration, 7);
    }
}

// Saved over, a newer version's file once lost every key this version does not know.
TEST(ProjectFiles, AFileANewerVersionWroteIsNotSavedOverButCanBeSavedAsACopy) {
    const quarrow::testing::ScratchDirectory folder;
    const fs::path file = folder / "Trip" / "Trip.json";
    fs::create_directories(file.parent_path());
    // Keys this version has no place for, one within a ride and one at the top, next to a format
    // number above its own. The ride itself can be read, so the project opens for use.
    base::writeFileAtomically(file, R"({"version": 7, "rides": [{"paths": [")" + cameraFile().string() +
                                        R"("], "lean": [1, 2]}], "weather": "rain"})");
    const std::string original = base::readFile(file);

    ModelFixture fixture;
    auto& model = fixture.model;
    auto& session = ProjectSession::of(model);
    openAndWait(model, readProject(file), file);
    ASSERT_EQ(model.rides().size(), 1u);
    // Refused rather than saved with a copy set aside: the file stays as it is, and the message
    // gives the way out.
    EXPECT_FALSE(session.saveProject(file));
    EXPECT_EQ(model.errorMessage(),
              "\u2068Trip.json\u2069 was written by a newer version of Olvara (project "
              "format 7; this version writes 1). Saving over it would drop what this "
              "version doesn't know: use Save Project As… to save a copy.");
    // Empty would mean that the callback never ran, so the check for false proves that the rename
    // was answered and refused. A rename is held to the same rule as a save, and neither the file
    // nor the URL may have moved.
    std::optional<bool> renamed;
    session.renameProject("Alps", [&](bool ok) { renamed = ok; });
    EXPECT_EQ(renamed, false);
    EXPECT_EQ(base::readFile(file), original);
    EXPECT_EQ(model.projectURL(), file);

    ASSERT_TRUE(session.saveProject(folder / "Copy.json"));
    // The copy is written in this version's own format, so the refusal must not follow the project
    // there. If the session still held the newer format number, this second save would fail.
    ASSERT_TRUE(session.saveProject(folder / "Copy.json")) << "the copy is this version's own";
    EXPECT_EQ(base::readFile(file), original);
}

TEST(ProjectFiles, ASecondOpenSupersedesTheFirst) {
    // Two rides against one photo: the loads differ in kind, so a result of the first open that
    // slips into the second project shows up as a ride.
    ModelFixture fixture;
    ProjectDocument slow;
    slow.rides = {rideEntry({cameraFile().string()}), rideEntry({cameraFile().string()})};
    ProjectDocument quick;
    ProjectDocument::PhotoEntry photo;
    photo.path = photoFile().string();
    quick.photos.push_back(photo);

    bool firstDone = false;
    ProjectSession::of(fixture.model).open(slow, std::nullopt, [&] { firstDone = true; });
    openAndWait(fixture.model, quick);
    // Let whatever the first open started come back.
    ASSERT_TRUE(waitFor([&] { return WorkPools::runningCount() == 0; }));
    QCoreApplication::processEvents();
    // The callback of an open that was overtaken is not called at all, so a caller must not count
    // on it to clean up. The import count still has to return to zero.
    EXPECT_FALSE(firstDone);
    EXPECT_TRUE(fixture.model.rides().empty());
    EXPECT_EQ(fixture.model.photos().size(), 1u);
    EXPECT_EQ(fixture.model.importing(), 0);
}

TEST(ProjectFiles, NewProjectEmptiesTheProjectAndForgetsItsFile) {
    const quarrow::testing::ScratchDirectory folder;
    FilledProject project;
    auto& model = project.model;
    ASSERT_TRUE(ProjectSession::of(model).saveProject(folder / "Trip.json"));
    // A second timeline and another mode are added after the save, so the reset is also seen to
    // undo what a project with one timeline in edit mode would not show.
    TimelineSet::of(model).newTimeline();
    model.setMode(WorkspaceMode::compare);
    ProjectSession::of(model).newProject();
    EXPECT_TRUE(model.rides().empty());
    EXPECT_TRUE(model.photos().empty());
    EXPECT_TRUE(model.activities().empty());
    ASSERT_EQ(model.timelines().size(), 1u);
    // A new project starts with a fixed id for its first timeline, not a random one, so the active
    // timeline is known without asking the model.
    EXPECT_EQ(model.activeTimelineID(), ProjectDocument::firstTimelineID());
    EXPECT_EQ(model.projectURL(), std::nullopt);
    // The file and the saved state have to go together. A saved state left behind would be
    // compared with the empty project and make it count as edited.
    EXPECT_EQ(model.savedSignature(), std::nullopt);
    EXPECT_EQ(model.nameA(), "A");
    EXPECT_EQ(model.mode(), WorkspaceMode::edit);
    EXPECT_FALSE(ProjectSession::of(model).isEdited());
    EXPECT_EQ(ProjectSession::of(model).projectStatus(), "New project");
}

TEST(ProjectFiles, TheSuggestedNameTakesTheFirstDatedItem) {
    ModelFixture fixture;
    // With no dated item there is nothing to name the project after, so a fixed name is suggested.
    EXPECT_EQ(ProjectSession::of(fixture.model).suggestedProjectName(), "Untitled Project");
    testing::RideShape shape;
    shape.creationDate = base::Date{1'700'000'000};
    fixture.addRide(testing::makeRide(shape));
    // The expected text goes through the same date formatting as the name itself, so the test
    // holds in any locale and time zone.
    EXPECT_EQ(
        ProjectSession::of(fixture.model).suggestedProjectName(),
        "Ride " + base::localizedDate(*shape.creationDate, base::DateStyle::abbreviated, base::TimeStyle::omitted));
}

}  // namespace
}  // namespace quarrow::app
