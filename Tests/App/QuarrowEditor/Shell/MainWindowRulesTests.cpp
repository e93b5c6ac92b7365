/*
 * Checks the decisions behind the main window as functions of the application model: the hosted
 * workspace, captions and title, when leaving a project asks and in what words, the timeline
 * commands, and what the file dialogs offer. Each test builds its own ModelFixture, changes it
 * through the model's setters, ProjectSession or TimelineSet, and compares what the rule returns
 * with the expected value, so no window is needed. Saved projects go into a scratch folder.
 * Several tests walk one project through being empty, filled, saved and edited again; their steps
 * depend on that order, since each builds on the state the last one left.
 */
#include "Shell/MainWindowRules.h"

#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/TimelineSet.h"
#include "Export/ExportJob.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/Photo.h"
#include "Support/Fixtures.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/ScriptedWriter.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <QObject>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

namespace quarrow::app {
namespace {

using testing::ModelFixture;
namespace fs = std::filesystem;
using Kind = HostedWorkspace::Kind;

TEST(MainWindowRules, TheModeAndSelectionChooseTheHostedWorkspaceAndItsIdentity) {
    // The expected workspace comes out of arrange instead of standing in the table, because the
    // ids it holds exist only once the row's fixture has made its items.
    struct Row {
        const char* name;
        std::function<HostedWorkspace(ModelFixture&)> arrange;  // returns the workspace expected
    };
    const Row rows[] = {
        {"edit, nothing selected",
         [](ModelFixture&) {
             return HostedWorkspace{Kind::emptyState, {}};
         }},
        {"edit, a ride selected",
         [](ModelFixture& f) {
             auto ride = f.addRide();
             f.model.setSelectedRideID(ride->id());
             return HostedWorkspace{Kind::rideEditor, ride->id()};
         }},
        {"edit, a photo and a ride selected: the photo wins",
         [](ModelFixture& f) {
             auto ride = f.addRide();
             auto photo = f.addPhoto();
             f.model.setSelectedRideID(ride->id());
             f.model.setSelectedPhotoID(photo->id());
             return HostedWorkspace{Kind::photoEditor, photo->id()};
         }},
        {"edit, selections naming items that are gone",
         [](ModelFixture& f) {
             f.addRide();
             // Random ids match neither the ride just added nor a photo, so an id merely being set
             // must not be enough to open an editor.
             f.model.setSelectedRideID(base::Uuid::random());
             f.model.setSelectedPhotoID(base::Uuid::random());
             return HostedWorkspace{Kind::emptyState, {}};
         }},
        {"timeline: the active timeline",
         [](ModelFixture& f) {
             f.model.setMode(WorkspaceMode::timeline);
             return HostedWorkspace{Kind::timeline, f.model.activeTimelineID()};
         }},
        {"timeline after New Timeline: a new identity",
         [](ModelFixture& f) {
             // Read before the command runs. The expected id is taken from the model afterwards,
             // so without the EXPECT_NE a command that left the active timeline alone would still
             // satisfy this row.
             const auto first = f.model.activeTimelineID();
             newTimelineCommand(f.model);
             EXPECT_NE(f.model.activeTimelineID(), first);
             return HostedWorkspace{Kind::timeline, f.model.activeTimelineID()};
         }},
        {"compare, with a ride selected",
         [](ModelFixture& f) {
             // The ride is selected first, yet the expected id is empty: outside edit mode a
             // selection does not become the workspace's identity.
             f.model.setSelectedRideID(f.addRide()->id());
             f.model.setMode(WorkspaceMode::compare);
             return HostedWorkspace{Kind::compare, {}};
         }},
        {"publish",
         [](ModelFixture& f) {
             f.model.setMode(WorkspaceMode::publish);
             return HostedWorkspace{Kind::publish, {}};
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row, since the mode and selections set by one row would otherwise
        // carry over into the next.
        ModelFixture f;
        // Kept in a variable so that the model is arranged before it is asked; as two arguments of
        // EXPECT_EQ the calls would have no fixed order.
        const HostedWorkspace expected = row.arrange(f);
        EXPECT_EQ(hostedWorkspace(f.model), expected);
    }
}

// Timeline counts clips and Publish counts posts, and a count of zero shows no number. The rows
// set the other count too, so that a mix-up shows: Timeline with 0 clips and 4 posts must stay
// "Timeline".
TEST(MainWindowRules, ModeCaptionsCountClipsAndPostsFromOne) {
    struct Row {
        WorkspaceMode mode;
        int clips;
        int posts;
        const char* caption;
    };
    const Row rows[] = {
        {WorkspaceMode::edit, 5, 5, "Edit"},
        {WorkspaceMode::timeline, 0, 4, "Timeline"},
        {WorkspaceMode::timeline, 1, 0, "Timeline (1)"},
        {WorkspaceMode::timeline, 3, 0, "Timeline (3)"},
        {WorkspaceMode::timeline, 12345, 0, "Timeline (12345)"},  // no digit grouping
        {WorkspaceMode::compare, 3, 3, "Compare"},
        {WorkspaceMode::publish, 3, 0, "Publish"},
        {WorkspaceMode::publish, 0, 2, "Publish (2)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(modeCaption(row.mode, row.clips, row.posts), row.caption);
    }

    ModelFixture f;
    auto ride = f.addRide();
    // The same ride goes in three times and the caption says 3: clips are counted, not distinct
    // rides.
    for (int i = 0; i < 3; ++i) TimelineSet::of(f.model).addToTimeline(ride, false);
    EXPECT_EQ(modeCaptions(f.model), (std::vector<std::string>{"Edit", "Timeline (3)", "Compare", "Publish"}));
}

// The placeholder "[*]" stands in the title whether or not there are changes; windowModified alone
// tells whether Qt is to show the mark there.
TEST(MainWindowRules, TheTitleMarksUnsavedChangesOnlyOnceTheProjectHasAFile) {
    const quarrow::testing::ScratchDirectory folder;
    ModelFixture f;
    EXPECT_EQ(windowTitle(f.model), "Untitled Project[*]");
    EXPECT_FALSE(windowModified(f.model));

    auto ride = f.addRide();
    EXPECT_EQ(windowTitle(f.model), "Untitled Project[*]");
    EXPECT_FALSE(windowModified(f.model)) << "a project without a file never shows the mark";

    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(folder / "Coast" / "Coast.json"));
    EXPECT_EQ(windowTitle(f.model), "Coast[*]");
    EXPECT_FALSE(windowModified(f.model));

    TimelineSet::of(f.model).addToTimeline(ride, false);
    EXPECT_TRUE(windowModified(f.model));
    // Dereferencing projectURL relies on the first save having given the project its file; the
    // ASSERT on that save ends the test if it failed.
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(*f.model.projectURL()));
    EXPECT_FALSE(windowModified(f.model));
}

TEST(MainWindowRules, TheShownWorkspaceNamesItselfBeforeTheProject) {
    const quarrow::testing::ScratchDirectory folder;
    ModelFixture f;
    f.addRide();
    struct Row {
        const char* workspace;
        const char* title;
    };
    // Qt reads "[*]" as the place of the modified mark: a name holding it must show it as written.
    const Row rows[] = {
        {"", "Untitled Project[*]"},
        {"Ridge", "Ridge — Untitled Project[*]"},
        {"Day [*] two", "Day [*][*] two — Untitled Project[*]"},
    };
    // One fixture serves all the rows here, because asking for a title with another workspace name
    // leaves nothing behind in the model.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.workspace);
        EXPECT_EQ(windowTitle(f.model, row.workspace), row.title);
    }
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(folder / "Coast[*]" / "Coast[*].json"));
    // Qt shows a doubled "[*]" as a literal one and takes an odd one left over as the mark's
    // place. The project name "Coast[*]" therefore becomes "Coast[*][*]", and the placeholder
    // added after it makes three.
    EXPECT_EQ(windowTitle(f.model, "Ridge"), "Ridge — Coast[*][*][*]");
}

// Taken together the rows give an order of precedence: unsaved content asks, whatever the target;
// otherwise the project already open, if it has content, gives nothing; everything else opens.
TEST(MainWindowRules, AnOpenAsksOnlyForUnsavedContentAndSkipsTheOpenProjectUnchanged) {
    const quarrow::testing::ScratchDirectory folder;
    const fs::path saved = folder / "Coast" / "Coast.json";
    const fs::path other = folder / "Hills" / "Hills.json";
    struct Row {
        const char* name;
        std::function<void(ModelFixture&)> arrange;
        fs::path url;
        OpenDecision decision;
    };
    // Each row's project is a fresh one: the file an earlier row saved is no project of its own.
    const auto save = [saved](ModelFixture& f) {
        fs::remove_all(saved.parent_path());
        // ASSERT_TRUE returns from this lambda alone, so after a failed save the row still goes on
        // to its openDecision check.
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(saved));
    };
    // In the row with another spelling, "Hills/../Coast/./Coast.json" must come out equal to
    // "Coast/Coast.json" although this test makes no Hills folder, so the comparison cannot depend
    // on every folder named in the path existing.
    const Row rows[] = {
        {"no content, never saved", [](ModelFixture&) {}, other, OpenDecision::open},
        {"content, never saved (edited)", [](ModelFixture& f) { f.addRide(); }, other, OpenDecision::ask},
        {"saved, unchanged, another project",
         [&](ModelFixture& f) {
             f.addRide();
             save(f);
         },
         other, OpenDecision::open},
        {"saved, unchanged, the same project",
         [&](ModelFixture& f) {
             f.addRide();
             save(f);
         },
         saved, OpenDecision::nothing},
        {"saved, unchanged, the same project by another spelling",
         [&](ModelFixture& f) {
             f.addRide();
             save(f);
         },
         folder / "Hills" / ".." / "Coast" / "." / "Coast.json", OpenDecision::nothing},
        {"saved without content: the same project is read again", save, saved, OpenDecision::open},
        {"saved, then edited: even the same project asks",
         [&](ModelFixture& f) {
             // The ride is kept so that it can go onto the timeline after the save; that edit is
             // what turns the answer for the same path from nothing into ask.
             auto ride = f.addRide();
             save(f);
             TimelineSet::of(f.model).addToTimeline(ride, false);
         },
         saved, OpenDecision::ask},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ModelFixture f;
        row.arrange(f);
        EXPECT_EQ(openDecision(f.model, row.url), row.decision);
    }
}

// Both questions before the project is left offer saving first, as the quit question does, a project never saved
// too (through the Save sheet).
TEST(MainWindowRules, TheQuestionsBeforeLeavingOfferSavingFirst) {
    using Role = QuestionButton::Role;
    using Answer = QuestionButton::Answer;
    const quarrow::testing::ScratchDirectory folder;
    ModelFixture f;
    auto ride = f.addRide();
    // Only the first caption differs between the two questions. Comparing whole vectors also fixes
    // the buttons' order, roles and answers.
    const auto buttons = [](const char* save) {
        return std::vector<QuestionButton>{{save, Role::normal, Answer::saveFirst},
                                           {"Discard Changes", Role::destructive, Answer::discard},
                                           {"Cancel", Role::cancel, Answer::cancel}};
    };

    // The path need not exist: the question takes just the name "Hills" from it.
    Question never = openQuestion(f.model, "/rides/Hills/Hills.json");
    EXPECT_EQ(never.title, "Open “Hills”?");
    EXPECT_EQ(never.message, "“Untitled Project” has changes that aren't saved.");
    EXPECT_EQ(never.buttons, buttons("Save and Open"));
    EXPECT_EQ(newProjectQuestion(f.model).buttons, buttons("Save and Start New"));

    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(folder / "Coast" / "Coast.json"));
    // The edit after the save brings back a state in which newProjectAsks is true, now with a
    // file, so the message names "Coast" instead of "Untitled Project".
    TimelineSet::of(f.model).addToTimeline(ride, false);
    Question saved = openQuestion(f.model, "/rides/Hills/Hills.json");
    EXPECT_EQ(saved.message, "“Coast” has changes that aren't saved.");
    EXPECT_EQ(saved.buttons, buttons("Save and Open"));

    Question fresh = newProjectQuestion(f.model);
    EXPECT_EQ(fresh.title, "Start a new project?");
    EXPECT_EQ(fresh.message, saved.message);
    EXPECT_EQ(fresh.buttons, buttons("Save and Start New"));
}

// Discarded, a project never saved puts what it exported aside: the questions before New Project and Open say
// where, for an export still running too, and say nothing of it once the project has a file.
TEST(MainWindowRules, TheQuestionsBeforeDiscardingSayWhereAnUntitledProjectsExportsGo) {
    const quarrow::testing::ScratchDirectory folder;
    ModelFixture f;
    // Both settings come before the export, whose destination lies in Untitled/exports under this
    // folder; the "Discarded exports" folder the message names is its sibling.
    f.model.settings().setProjectsFolder(folder / "Projects");
    f.model.settings().setExportsPerProject(true);
    f.addRide();
    const std::string unsaved = "“Untitled Project” has changes that aren't saved.";
    EXPECT_EQ(newProjectQuestion(f.model).message, unsaved) << "nothing exported";

    // Holds the export open until release(), so that the question can be asked while the export is
    // still running. The writer, listener and flag are declared before the export starts and stay
    // alive past its end, because its callbacks use them.
    testing::ScriptedWriter writer;
    QObject listener;
    bool ended = false;
    startExport(
        f.model, ExportPreset::defaultPreset(), AppSettings::prepare(folder / "Projects/Untitled/exports") / "Ride.mp4",
        [](const ExportPreset&, std::stop_token) { return BuiltComposition{}; }, &listener, [](double) {},
        [&](const ExportEnd&) { ended = true; }, writer.writer());
    // The path is expected in the form homeAbbreviated and isolatedName give it, appended to the
    // plain message, so the sentence about exports adds to the question and replaces nothing.
    const std::string kept = unsaved + " What it exported is kept in " +
                             isolatedName(homeAbbreviated(folder / "Projects/Untitled/Discarded exports")) + ".";
    EXPECT_EQ(newProjectQuestion(f.model).message, kept) << "still running";
    writer.release();
    // The end arrives through the callback, not with release() itself, so the test waits for it
    // before asking again.
    ASSERT_TRUE(testing::waitFor([&] { return ended; }));
    EXPECT_EQ(newProjectQuestion(f.model).message, kept);
    EXPECT_EQ(openQuestion(f.model, "/rides/Hills/Hills.json").message, kept);

    // Nothing clears the finished export here, so it is the project having a file that drops the
    // sentence about exports.
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(folder / "Projects/Coast/Coast.json"));
    f.addRide();
    EXPECT_EQ(newProjectQuestion(f.model).message, "“Coast” has changes that aren't saved.");
}

TEST(MainWindowRules, NewProjectAsksOnlyWhenContentIsUnsaved) {
    const quarrow::testing::ScratchDirectory folder;
    ModelFixture f;
    EXPECT_FALSE(newProjectAsks(f.model)) << "empty";
    auto ride = f.addRide();
    // This differs from windowModified, which stays false for a project without a file: the title
    // shows no mark, but leaving the project would still lose the ride.
    EXPECT_TRUE(newProjectAsks(f.model)) << "content never saved";
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(folder / "Coast" / "Coast.json"));
    EXPECT_FALSE(newProjectAsks(f.model)) << "saved";
    TimelineSet::of(f.model).addToTimeline(ride, false);
    EXPECT_TRUE(newProjectAsks(f.model)) << "edited after saving";
}

TEST(MainWindowRules, TheTimelineMenuFollowsTheTimelinesAndEndsInTheTimelineWorkspace) {
    ModelFixture f;
    const auto first = f.model.activeTimelineID();
    // A project's single timeline cannot be deleted; a second one makes deleting possible.
    EXPECT_FALSE(canDeleteTimeline(f.model));
    ASSERT_EQ(timelineMenuEntries(f.model).size(), 1u);

    newTimelineCommand(f.model);
    EXPECT_EQ(f.model.mode(), WorkspaceMode::timeline);
    EXPECT_TRUE(canDeleteTimeline(f.model));
    const auto second = f.model.activeTimelineID();
    // The new timeline follows "Main" and is the active one. Its name is read from the model, so
    // the test does not depend on how new timelines are named.
    EXPECT_EQ(timelineMenuEntries(f.model),
              (std::vector<TimelineMenuEntry>{{first, "Main", false}, {second, f.model.timelines()[1].name, true}}));

    // Rename and delete only ask, from whatever workspace is shown.
    f.model.setMode(WorkspaceMode::edit);
    // Both commands record the active timeline's id as the one to ask about. Both timelines still
    // exist afterwards, as the steps below rely on.
    renameTimelineCommand(f.model);
    deleteTimelineCommand(f.model);
    EXPECT_EQ(f.model.timelineToRename(), second);
    EXPECT_EQ(f.model.timelineToDelete(), second);
    EXPECT_EQ(f.model.mode(), WorkspaceMode::edit);

    // Choosing the active timeline changes no timeline but still shows the workspace.
    openTimelineCommand(f.model, second);
    EXPECT_EQ(f.model.activeTimelineID(), second);
    EXPECT_EQ(f.model.mode(), WorkspaceMode::timeline);
    openTimelineCommand(f.model, first);
    EXPECT_EQ(f.model.activeTimelineID(), first);

    // Leaving the timeline workspace first gives the last check its meaning: the mode is timeline
    // again only if duplicating switches to it.
    f.model.setMode(WorkspaceMode::compare);
    duplicateTimelineCommand(f.model);
    EXPECT_EQ(f.model.timelines().size(), 3u);
    // "Main" was made active above, so it is the one copied. The copy goes right after its
    // original, at index 1, ahead of the timeline that was there before.
    EXPECT_EQ(f.model.timelines()[1].name, "Main copy");
    EXPECT_EQ(f.model.mode(), WorkspaceMode::timeline);
}

TEST(MainWindowRules, FileChoicesOfferTheirKindsAndAProjectStartsInThePreparedProjectsFolder) {
    const quarrow::testing::ScratchDirectory folder;
    ModelFixture f;
    f.model.settings().setProjectsFolder(folder / "Videos" / "Olvara");

    const FileChoice project = fileChoice(ImportKind::project, f.model.settings());
    EXPECT_EQ(project.filters, (std::vector<std::string>{"Olvara projects (*.json *.JSON)"}));
    EXPECT_FALSE(project.several);
    EXPECT_EQ(project.startIn, folder / "Videos" / "Olvara");
    // Asking for the project choice is what makes the folder; the test itself only names it in the
    // settings.
    EXPECT_TRUE(fs::is_directory(folder / "Videos" / "Olvara")) << "made when missing";

    const FileChoice media = fileChoice(ImportKind::media, f.model.settings());
    EXPECT_TRUE(media.several);
    // Media has no starting folder of its own, unlike projects, so the optional is empty.
    EXPECT_FALSE(media.startIn);
    ASSERT_EQ(media.filters.size(), 1u);
    for (const char* pattern : {"*.mp4", "*.MOV", "*.jpg", "*.gpx", "*.tcx", "*.FIT", "*.m4a"})
        EXPECT_NE(media.filters[0].find(pattern), std::string::npos) << pattern;

    const FileChoice music = fileChoice(ImportKind::music, f.model.settings());
    EXPECT_FALSE(music.several);
    ASSERT_EQ(music.filters.size(), 1u);
    EXPECT_NE(music.filters[0].find("*.mp3"), std::string::npos);
    EXPECT_EQ(music.filters[0].find("*.mp4"), std::string::npos);
}

TEST(MainWindowRules, ThePhotoPickerOffersWhatTheImportTakesAsPhotosAndVideosFromThePicturesFolder) {
    ModelFixture f;
    // The tests run in a home folder of their own, without a folder list of the desktop's.
    const fs::path home = std::getenv("HOME");
    // Removes Pictures if it is there and empty, and does nothing if it is missing. A folder with
    // files in it would make this call throw, so nothing else may leave files there.
    fs::remove(home / "Pictures");
    EXPECT_EQ(fileChoice(ImportKind::photos, f.model.settings()).startIn, home) << "no Pictures folder yet";
    fs::create_directories(home / "Pictures");
    const FileChoice photos = fileChoice(ImportKind::photos, f.model.settings());
    EXPECT_EQ(photos.startIn, home / "Pictures");
    EXPECT_TRUE(photos.several);

    ASSERT_EQ(photos.filters.size(), 3u);
    EXPECT_EQ(photos.filters[0].rfind("Photos and videos (", 0), 0u);
    EXPECT_EQ(photos.filters[1].rfind("Photos (", 0), 0u);
    EXPECT_EQ(photos.filters[2].rfind("Videos (", 0), 0u);
    std::string imported;
    // The space after each pattern lets the search below match whole patterns: "*.mp" would be
    // found in "*.mp4", but "*.mp " is not.
    for (const auto& filter : MediaLibrary::importTypes()) imported += filter + " ";
    // Every pattern of the picker is a file the import reads as the filter says.
    for (std::size_t i = 0; i < photos.filters.size(); ++i) {
        const std::string& filter = photos.filters[i];
        const auto open = filter.find('(');
        // Takes what stands between the parentheses, with ")" as the last character. For "Videos
        // (*.mp4 *.mov)" open is 7 and the size 20, so 11 characters from index 8 give "*.mp4
        // *.mov".
        std::istringstream patterns(filter.substr(open + 1, filter.size() - open - 2));
        int count = 0;
        for (std::string pattern; patterns >> pattern; ++count) {
            SCOPED_TRACE(filter + ": " + pattern);
            // Dropping the "*" turns a pattern into a file name that can be tested: "*.jpg"
            // becomes "x.jpg".
            const bool photo = Photo::isPhotoFile("x" + pattern.substr(1));
            // A movie here is whatever the import takes that is not a photo, which is why "*.gpx"
            // gets a check of its own at the end.
            const bool movie = !photo && imported.find(pattern + " ") != std::string::npos;
            // The first filter may hold either kind, the second photos alone and the third movies
            // alone.
            EXPECT_TRUE(i == 0 ? photo || movie : i == 1 ? photo : movie);
        }
        // Without this an empty pair of parentheses would pass, since the loop would have nothing
        // to check.
        EXPECT_GT(count, 0);
    }
    for (const char* pattern : {"*.jpg", "*.HEIC", "*.png", "*.mp4", "*.MOV", "*.m4v"})
        EXPECT_NE(photos.filters[0].find(std::string(pattern) + " "), std::string::npos) << pattern;
    EXPECT_EQ(photos.filters[0].find("*.gpx"), std::string::npos);
}

}  // namespace
}  // namespace quarrow::app
