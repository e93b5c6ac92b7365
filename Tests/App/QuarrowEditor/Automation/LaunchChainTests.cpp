/*
 * Runs the launch option chain as a whole: a fixture is started with command-line arguments, its
 * scheduler is moved on by hand, and the outcome is read from the model, the host's event list and
 * the recorded output. The steps follow a fixed table rather than the order of the arguments, and
 * a step may sleep or await work before the next one runs. Sleeps end in virtual time, so tests
 * can check event times exactly. Cancellation, imports and renames end on the real event loop or
 * on workers, so tests poll for those before reading results.
 */
#include "Automation/LaunchChain.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowEditor/Automation/ChainFixture.h"
#include "Support/Fixtures.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using Event = testing::FakeAutomationHost::Event;
using testing::Chain;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::waitFor;

TEST(LaunchChain, TheTableHoldsFortyStepsInOrderWithTheirLaterBuildSteps) {
    const auto& table = chainTable();
    ASSERT_EQ(table.size(), 40u);
    // Step numbers count from one while the table's indexes count from zero, so table[3] is step
    // 4.
    for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(table[3].option, "--open");
    // The option stands in the table twice, at steps 21 and 27, because some inspector words must
    // act before other steps and some after them. Moving either entry changes when its words take
    // effect.
    EXPECT_EQ(table[20].option, "--inspector");
    EXPECT_EQ(table[26].option, "--inspector");
    EXPECT_EQ(table[38].option, "--snapshot");
    std::set<std::string_view> later;
    // Most often a name repeats or is empty: the set drops repeats and the test skips empty ones,
    // so the size checked is the number of distinct names.
    for (const auto& step : table)
        if (!step.laterStep.empty()) later.insert(step.laterStep);
    EXPECT_EQ(later.size(), 2u);
    EXPECT_TRUE(table[5].laterStep == "Timeline and post steps" && table[32].laterStep == "Engine and bikes workspace");
}

TEST(LaunchChain, NoOptionsDoNothingAndTheRunEndsAtOnce) {
    Chain c;
    // A foreign option with its value, a stray word and an unknown option must all be passed over
    // without an error or a word of output.
    c.start({"-platform", "offscreen", "stray", "--unknown=1"});
    // Read without any wait, so the run has to end inside the call to start, with no timer left
    // behind.
    EXPECT_TRUE(c.finished);
    EXPECT_THAT(c.host.events, IsEmpty());
    EXPECT_THAT(c.output.entries, IsEmpty());
    EXPECT_EQ(c.scheduler.pending(), 0);
    EXPECT_EQ(c.model.projectURL(), std::nullopt);
    EXPECT_EQ(c.model.mode(), WorkspaceMode::edit);
}

TEST(LaunchChain, StepsRunInTableOrderWithTheirSleepsAndAwaitTheOpen) {
    Chain c;
    // The host now keeps each open's completion in heldOpens instead of finishing it, so the test
    // decides when the chain may go on.
    c.host.holdOpens = true;
    // Written out of order on purpose: the table decides.
    c.start(
        {"--quit", "--snapshot", "s.png", "--settings", "--align-data", "--open", "p.json", "--start-project-rename"});
    // The rename step needs no sleep and comes before the open in the table, so it has taken
    // effect by the time start returns.
    EXPECT_TRUE(c.model.renamingProject());
    c.scheduler.advance(0.99);
    EXPECT_THAT(c.host.events, IsEmpty());
    c.scheduler.advance(0.01);
    EXPECT_EQ(c.host.events, (std::vector<Event>{{"open " + c.abs("p.json"), 1.0}}));

    // The open is awaited: time passes and nothing else runs until it has finished.
    c.scheduler.advance(30);
    // Still only the open itself: the clock stands at 31, long past the two seconds the align step
    // would need if the open were not awaited.
    EXPECT_EQ(c.host.events.size(), 1u);
    // The ride is added and selected while the open is pending. The align step reads the selection
    // when it runs, not when the chain starts, so it picks up this ride.
    const auto ride = c.addRide();
    c.model.setSelectedRideID(ride->id());
    // Finishing the open lets the chain resume at 31 seconds; the align step follows two seconds
    // later, at 33.
    c.host.heldOpens.front()();

    c.scheduler.advance(1.99);
    EXPECT_EQ(c.model.alignRideID(), std::nullopt);
    c.scheduler.advance(0.01);
    EXPECT_EQ(c.model.alignRideID(), ride->id());
    // The settings step has no sleep of its own, so it shares the align step's time of 33.
    EXPECT_EQ(c.host.events.back(), (Event{"settings", 33.0}));

    // With no delay given the snapshot waits six seconds from the step before it: 33 + 6 = 39.
    c.scheduler.advance(5.99);
    EXPECT_FALSE(c.finished);
    c.scheduler.advance(0.01);
    EXPECT_TRUE(c.finished);
    EXPECT_THAT(c.host.whats(),
                ElementsAre("open " + c.abs("p.json"), "settings", "snapshot " + c.abs("s.png"), "quit"));
    // Quitting adds no wait after the picture, so it carries the same time as the snapshot.
    EXPECT_EQ(c.host.events.back().at, 39.0);
    // The snapshot line is printed and left in the buffer.
    EXPECT_EQ(c.output.entries, std::vector<std::string>{"snapshot: wrote " + c.abs("s.png") + " 1280x760"});
}

TEST(LaunchChain, TheSnapshotWaitsItsDelayAndQuitsOnlyAfterAPicture) {
    // A delay that is no number, negative, infinite or NaN falls back to the default of six
    // seconds. Zero is valid, and so is "-0", which compares equal to zero rather than below it.
    // In the last row "--quit" is an option and so is not taken as the missing path.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // Left empty when no picture is expected. A row with quits set must have a time here,
        // since the expected quit event is built from it.
        std::optional<double> pictureAt;
        bool quits;
    } rows[] = {
        {"default delay", {"--snapshot", "s.png", "--quit"}, 6.0, true},
        {"joined delay", {"--snapshot=s.png", "--snapshot-delay=0.5"}, 0.5, false},
        {"separate delay", {"--snapshot", "s.png", "--snapshot-delay", "2"}, 2.0, false},
        {"no number", {"--snapshot", "s.png", "--snapshot-delay=soon", "--quit"}, 6.0, true},
        {"negative", {"--snapshot", "s.png", "--snapshot-delay=-1"}, 6.0, false},
        {"not finite", {"--snapshot", "s.png", "--snapshot-delay=inf"}, 6.0, false},
        {"not a number", {"--snapshot", "s.png", "--snapshot-delay=nan"}, 6.0, false},
        {"negative zero", {"--snapshot", "s.png", "--snapshot-delay=-0"}, 0.0, false},
        {"zero", {"--snapshot", "s.png", "--snapshot-delay=0", "--quit"}, 0.0, true},
        {"the delay alone is no snapshot", {"--snapshot-delay=1", "--quit"}, std::nullopt, false},
        {"no path", {"--snapshot", "--quit"}, std::nullopt, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Chain c;
        c.start(row.arguments);
        // Ten seconds is more than the longest wait in the rows, the default six, so each run must
        // have ended by now.
        c.scheduler.advance(10);
        EXPECT_TRUE(c.finished);
        std::vector<Event> expected;
        if (row.pictureAt) expected.push_back({"snapshot " + c.abs("s.png"), *row.pictureAt});
        // The quit is expected at the very moment of the picture. Without a picture it is not
        // expected at all, even where "--quit" is given.
        if (row.quits) expected.push_back({"quit", *row.pictureAt});
        EXPECT_EQ(c.host.events, expected);
    }
}

TEST(LaunchChain, ACancelledRunPerformsTheRestWithoutItsSleeps) {
    Chain c;
    c.start({"--start-project-rename", "--align-data", "--settings", "--snapshot", "s.png", "--snapshot-delay=100",
             "--quit"});
    // At half a second the run is inside the align step's two-second sleep; only the rename has
    // been performed.
    c.scheduler.advance(0.5);
    c.chain.cancel();
    // The sleep under way ends on the next turn of the event loop, not inside `cancel`.
    EXPECT_FALSE(c.finished);
    ASSERT_TRUE(waitFor([&] { return c.finished; }));
    // The virtual clock stands still while the test waits, so the remaining steps all carry 0.5.
    // The snapshot does not wait its 100 seconds either.
    EXPECT_EQ(c.host.events,
              (std::vector<Event>{{"settings", 0.5}, {"snapshot " + c.abs("s.png"), 0.5}, {"quit", 0.5}}));
    // The timers of the cut-short sleeps find nothing left to wake.
    c.scheduler.advance(200);
    // The clock is now past both the align sleep and the 100-second delay, and no step has run a
    // second time.
    EXPECT_EQ(c.host.events.size(), 3u);
}

TEST(LaunchChain, ANewRunStartsFromStepOneAndCancelsTheOld) {
    Chain c;
    c.start({"--settings", "--snapshot", "s.png", "--snapshot-delay=5"});
    const bool* firstFinished = &c.finished;
    // The first run has opened the settings and is one second into its five-second snapshot delay.
    c.scheduler.advance(1);
    c.start({"--settings", "--snapshot", "s.png", "--snapshot-delay=5"});
    // The old run's snapshot arrives through the event loop, so it is awaited in real time. Three
    // events are the old run's settings, the new run's settings and that snapshot.
    ASSERT_TRUE(waitFor([&] { return c.host.events.size() >= 3; }));
    EXPECT_EQ(c.host.events[0], (Event{"settings", 0}));
    EXPECT_EQ(c.host.events[1], (Event{"settings", 1}));
    EXPECT_EQ(c.host.events[2], (Event{"snapshot " + c.abs("s.png"), 1}));  // the old run, cut short
    c.scheduler.advance(5);
    // The new run keeps its own full delay, counted from its start: 1 + 5 = 6.
    EXPECT_EQ(c.host.events.back(), (Event{"snapshot " + c.abs("s.png"), 6}));
    EXPECT_TRUE(*firstFinished);
}

TEST(LaunchChain, TheLastWorkspaceFlagInTableOrderWins) {
    // The pairs show the table's order: edit and timeline come after compare, and publish after
    // timeline. The order on the command line has no say. In the last row neither a different
    // letter case nor a joined value counts as the flag.
    const struct {
        std::vector<std::string> flags;
        WorkspaceMode expected;
    } rows[] = {
        {{"--edit", "--compare"}, WorkspaceMode::edit},        {{"--compare", "--timeline"}, WorkspaceMode::timeline},
        {{"--publish", "--timeline"}, WorkspaceMode::publish}, {{"--compare"}, WorkspaceMode::compare},
        {{"--Publish", "--publish=1"}, WorkspaceMode::edit},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flags.front());
        Chain c;
        // A known mode to start from, so that a row without a valid flag shows the mode left
        // alone.
        c.model.setMode(WorkspaceMode::edit);
        c.start(row.flags);
        EXPECT_EQ(c.model.mode(), row.expected);
    }
}

TEST(LaunchChain, NewProjectSavesUnderTheCleanedNameAndRenameFollowsIt) {
    Chain c;
    c.start({"--new-project=My/Ride: 1"});
    // The slash and the colon each become a dash, so "My/Ride: 1" turns into "My-Ride- 1", used
    // for the folder and the file alike.
    const fs::path file = c.scratch / "Projects" / "My-Ride- 1" / "My-Ride- 1.json";
    EXPECT_EQ(c.model.projectURL(), file);
    EXPECT_TRUE(fs::exists(file));

    Chain d;
    d.start({"--new-project", "A", "--rename-project", "B"});
    ASSERT_TRUE(waitFor([&] { return d.finished; }));
    EXPECT_EQ(d.model.projectURL(), d.scratch / "Projects" / "B" / "B.json");
    // The rename moves the project: nothing stays behind under the first name.
    EXPECT_FALSE(fs::exists(d.scratch / "Projects" / "A"));

    Chain e;
    // An empty joined value still asks for a new project, which then gets a default name.
    e.start({"--new-project="});
    // Not "Untitled", the folder of the projects never saved.
    EXPECT_EQ(e.model.projectURL(), e.scratch / "Projects" / "Untitled Project" / "Untitled Project.json");
}

// Someone's project of that name is never replaced with an empty one; the project an earlier run of the same
// process made is saved again, as each run that starts when the window shows again does.
TEST(LaunchChain, NewProjectRefusesToReplaceAProjectThisProcessDidNotMake) {
    Chain c;
    const fs::path file = c.scratch / "Projects" / "Trip" / "Trip.json";
    fs::create_directories(file.parent_path());
    // The text is no project document, and the name is refused all the same: a file in that place
    // is enough.
    base::writeFileAtomically(file, "someone's rides");

    c.start({"--new-project", "Trip", "--rename-project", "Other"});
    ASSERT_TRUE(waitFor([&] { return c.finished; }));
    EXPECT_EQ(base::readFile(file), "someone's rides");
    ASSERT_TRUE(c.model.errorMessage());
    // The name sits between U+2068 and U+2069, the Unicode marks that isolate its writing
    // direction, so a right-to-left name cannot reorder the sentence around it.
    EXPECT_EQ(*c.model.errorMessage(), "There's already a project called \u201c\u2068Trip\u2069\u201d in " +
                                           (c.scratch / "Projects").string() + ". Pick another name.");
    // Printed as well, at once: the alert waits for a person, and a scripted run has only its output.
    EXPECT_EQ(c.output.entries,
              (std::vector<std::string>{"new-project: not made: there's already a project at " + file.string(),
                                        testing::RecordingOutput::kFlush}));
    EXPECT_TRUE(c.finished) << "the run goes on";
    // The refusal does not stop the rename step, which saves the still unsaved project under its
    // own name and leaves the Trip folder alone.
    EXPECT_EQ(c.model.projectURL(), c.scratch / "Projects" / "Other" / "Other.json");

    // A folder of that name without a project in it takes the new project.
    Chain d;
    fs::create_directories(d.scratch / "Projects" / "Trip");
    d.start({"--new-project", "Trip"});
    EXPECT_EQ(d.model.projectURL(), d.scratch / "Projects" / "Trip" / "Trip.json");
    EXPECT_FALSE(d.model.errorMessage());

    // The window shown again: the same arguments save the project this process made once more.
    d.model.setOverlay([&] {
        auto overlay = d.model.overlay();
        // A value to look for in the file afterwards: it can only be there if the second run wrote
        // the project again.
        overlay.ftp = 321;
        return overlay;
    }());
    d.start({"--new-project", "Trip"});
    EXPECT_FALSE(d.model.errorMessage());
    EXPECT_THAT(d.output.entries, IsEmpty()) << "a project made prints nothing";
    EXPECT_NE(base::readFile(d.scratch / "Projects" / "Trip" / "Trip.json").find("321"), std::string::npos);
}

TEST(LaunchChain, ImportTakesTheListAndTheFollowingPathsAfterTheLaterPause) {
    Chain c;
    const fs::path canon = quarrow::testing::sharedFixture("photos/Canon_40D.jpg");
    const fs::path portrait = quarrow::testing::sharedFixture("photos/portrait_6.jpg");
    // The value is split at its commas and the empty pieces are dropped, and the plain argument
    // after it joins the list. Here that gives two files: one from the list and one following it.
    c.start({"--new-project", "Trip", "--import-later", "--import", "," + canon.string() + ",", portrait.string(),
             "--settings"});
    // The later pause is three seconds. At 2.9 neither the import nor the settings step after it
    // has run, so the pause holds up the whole chain.
    c.scheduler.advance(2.9);
    EXPECT_THAT(c.model.photos(), IsEmpty());
    EXPECT_THAT(c.host.events, IsEmpty());
    c.scheduler.advance(0.1);
    // The import itself does not run on the virtual clock, so its end is awaited in real time.
    ASSERT_TRUE(waitFor([&] { return c.finished; }));
    ASSERT_EQ(c.model.photos().size(), 2u);
    EXPECT_EQ(c.host.whats(), std::vector<std::string>{"settings"});
}

// The name reaches the import as its bytes, so the file is found and refused for what it is, as a drop of it is.
TEST(LaunchChain, ImportOfANameThatIsNotUTF8TextRefusesItByName) {
    Chain c;
    const fs::path photo = c.scratch / "\xff\xfe.jpg";
    // A copy of a good picture, so that its name is the one thing that can be refused.
    fs::copy_file(quarrow::testing::sharedFixture("photos/Canon_40D.jpg"), photo);
    c.start({"--import", photo.string()});
    ASSERT_TRUE(waitFor([&] { return c.finished; }));
    EXPECT_THAT(c.model.photos(), IsEmpty());
    ASSERT_TRUE(c.model.errorMessage());
    // Each of the two bytes that are not text is shown as one U+FFFD replacement character. Only
    // the start of the message is compared.
    EXPECT_THAT(*c.model.errorMessage(),
                ::testing::StartsWith("\u2068\ufffd\ufffd.jpg\u2069: a project can only hold files whose name"));
}

TEST(LaunchChain, ImportLaterAloneNeitherWaitsNorImports) {
    Chain c;
    c.start({"--import-later", "--import-as-photos=x.jpg", "--settings"});
    // The Photos copy of a missing file fails on a worker, without a word.
    ASSERT_TRUE(waitFor([&] { return c.finished; }));
    // Settings at time 0 shows that the later pause belongs to an import and is skipped when there
    // is none.
    EXPECT_EQ(c.host.events, (std::vector<Event>{{"settings", 0}}));
    EXPECT_EQ(c.model.importing(), 0);
}

TEST(LaunchChain, SaveAsExportsTheDocumentWithoutChangingTheProjectsFile) {
    Chain c;
    c.addRide();
    const fs::path copy = c.scratch / "copy.json";
    const fs::path nowhere = c.scratch / "missing" / "copy.json";
    // Adding the ride may itself count as an edit, so the state is noted and compared later rather
    // than assumed.
    const bool editedBefore = ProjectSession::of(c.model).isEdited();
    c.start({"--save-as", copy.string(), "--settings"});
    // Checked straight after start, without a wait: the copy is written before the call returns.
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(base::readFile(copy), ProjectSession::of(c.model).makeDocument(true).encoded());
    EXPECT_EQ(c.model.projectURL(), std::nullopt);
    EXPECT_EQ(ProjectSession::of(c.model).isEdited(), editedBefore);

    Chain d;
    d.start({"--save-as=" + nowhere.string(), "--settings"});
    // The missing folder is not created to make room for the copy.
    EXPECT_FALSE(fs::exists(nowhere.parent_path()));
    EXPECT_EQ(d.host.whats(), std::vector<std::string>{"settings"});  // the run goes on
    EXPECT_TRUE(d.finished);
}

TEST(LaunchChain, EngineSheetAsksForTheSelectedRideOnlyWithTheExactFlag) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool select;
        bool asked;
    } rows[] = {
        {"the flag and a selected ride", {"--engine-sheet"}, true, true},
        {"no ride selected", {"--engine-sheet"}, false, false},
        {"a joined value is not the flag", {"--engine-sheet=1"}, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Chain c;
        const auto ride = c.addRide();
        // A second ride, so that the sheet can be seen to ask for the selected ride and not for
        // every ride in the project.
        c.addRide();
        if (row.select) c.model.setSelectedRideID(ride->id());
        c.start(row.arguments);
        EXPECT_TRUE(c.finished);
        // Asserted rather than expected, because the next check reads through the optional.
        ASSERT_EQ(c.model.engineSheet().has_value(), row.asked);
        if (row.asked) {
            EXPECT_THAT(c.model.engineSheet()->rides, ElementsAre(ride->id()));
        }
    }
}

}  // namespace
}  // namespace quarrow::app
