#include "Shell/QuitDecision.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/RunningWork.h"
#include "EngineWorkspace/EngineEvidenceSlot.h"
#include "EngineWorkspace/EngineTabState.h"
#include "Export/ExportJob.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/ProjectSession.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostStore.h"
#include "QuarrowEditor/EngineWorkspace/ScriptedEngineReader.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "Support/Fixtures.h"
#include "Support/HangWatch.h"
#include "Support/KilledChild.h"
#include "Support/ManualScheduler.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingOutput.h"
#include "Support/ScriptedWriter.h"
#include "Support/SettingsStore.h"
#include "Support/SharedFile.h"
#include "Support/SmallDisk.h"
#include "Support/WaitFor.h"

#include <QCoreApplication>
#include <QObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Reply = QuitDecision::Reply;

/// A main window that keeps the questions asked and lets the test (or the scripted answers) press their
/// buttons; its Quit item sends the request to the decision, as File ▸ Quit does.
class FakeQuitWindow final : public QuitWindow {
public:
    bool available = true;
    bool reopens = true;  // a reopened window shows up at once
    std::vector<QuitQuestion> asked;
    std::vector<std::function<void(int)>> answers;  // of the questions still open
    QuitDecision* decision = nullptr;
    std::vector<Reply> requests;
    std::optional<bool> replied;
    std::vector<std::string> calls;

    bool windowAvailable() const override { return available; }
    void reopenWindow() override {
        calls.emplace_back("reopen");
        available = reopens;
    }
    void bringForward(bool quietly) override { calls.emplace_back(quietly ? "restore" : "raise"); }
    void ask(const QuitQuestion& question, std::function<void(int)> answer) override {
        asked.push_back(question);
        answers.push_back(std::move(answer));
    }
    void pressButton(int index) override { answer(1000 + index); }
    std::optional<std::string> quitItemTitle() const override { return "Quit"; }
    void triggerQuitItem() override { quit(); }
    void closeWindow() override {
        calls.emplace_back("close");
        available = false;
    }
    void terminate() override { calls.emplace_back("terminate"); }

    void quit() {
        requests.push_back(decision->shouldTerminate([this](bool quit) { replied = quit; }));
    }
    /// Answers the question open longest.
    void answer(int response) {
        ASSERT_FALSE(answers.empty()) << "no question is open";
        auto next = std::move(answers.front());
        answers.erase(answers.begin());
        next(response);
    }
};

struct Quitting : testing::ModelFixture {
    quarrow::testing::ScratchDirectory scratch;
    FakeQuitWindow window;
    testing::RecordingOutput output;
    std::unique_ptr<QuitDecision> decision;

    explicit Quitting(std::vector<std::string> arguments = {}) {
        model.settings().setProjectsFolder(scratch / "Projects");
        arguments.insert(arguments.begin(), "olvara");
        decision = std::make_unique<QuitDecision>(model, window, scheduler, output, LaunchArguments(arguments));
        window.decision = decision.get();
    }
    void edit() { addRide(); }
    /// An export that ends as soon as it is asked to stop (on the next poll), unless told to ignore it.
    TaskHandle runExport(bool ignoresStop = false) {
        auto state = std::make_shared<TaskHandle::State>();
        auto ticket = std::make_shared<RunningWork::Ticket>(
            RunningWork::of(model).add(WorkKind::videoExport, [state] { TaskHandle(state).cancel(); }));
        exports.push_back(ticket);
        if (!ignoresStop)
            stoppers.push_back([state, ticket] {
                if (state->stop.stop_requested()) ticket->reset();
            });
        return TaskHandle(state);
    }
    std::size_t exportsRunning() const { return RunningWork::of(model).count(WorkKind::videoExport); }
    std::vector<std::shared_ptr<RunningWork::Ticket>> exports;
    /// Moves the clock on in small steps, letting running work end when stopped.
    void advance(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.05) {
            for (auto& stopper : stoppers) stopper();
            // Moves to the Trash run on the pool: each step lets those under way land first.
            testing::waitFor([&] {
                return RunningWork::of(model).count(WorkKind::postWrite) == 0 &&
                       RunningWork::of(model).count(WorkKind::trashing) == 0;
            });
            scheduler.advance(0.05);
        }
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> list;
        for (const auto& question : window.asked) list.push_back(question.message);
        return list;
    }
    std::vector<std::function<void()>> stoppers;
};

TEST(QuitDecision, ListJoinsPhrasesForASentence) {
    EXPECT_EQ(QuitDecision::list({}), "");
    EXPECT_EQ(QuitDecision::list({"a"}), "a");
    EXPECT_EQ(QuitDecision::list({"a", "b"}), "a and b");
    EXPECT_EQ(QuitDecision::list({"a", "b", "c"}), "a, b and c");
}

TEST(QuitDecision, TheStopQuestionNamesTheRunningWork) {
    Quitting q;
    const auto render = RunningWork::of(q.model).add(WorkKind::postRender);
    q.runExport();
    EXPECT_EQ(RunningWork::of(q.model).runningWork(), std::vector<std::string>{"rendering 2 videos"});
    // One phrase, whatever it counts: the singular text.
    EXPECT_EQ(QuitDecision::stopQuestion(RunningWork::of(q.model).runningWork()).informative,
              "Quitting stops it before it's finished. You can start it again later.");

    const auto copy = RunningWork::of(q.model).add(WorkKind::mediaCopy);
    q.model.setEngineJobs({EngineJob{base::Uuid::random(), "Enduro loop", {}, 0}});
    const auto question = QuitDecision::stopQuestion(RunningWork::of(q.model).runningWork());
    EXPECT_EQ(question.message,
              "Stop rendering 2 videos, copying media into the project and reading the engine sound of Enduro loop?");
    EXPECT_EQ(question.informative, "Quitting stops them before they're finished. You can start them again later.");
    EXPECT_EQ(question.buttons, (std::vector<QuitQuestion::Button>{{"Stop and Quit", QuitQuestion::Role::destructive},
                                                                   {"Cancel", QuitQuestion::Role::cancel}}));

    q.model.setEngineJobs({EngineJob{base::Uuid::random(), "a", {}, 0}, EngineJob{base::Uuid::random(), "b", {}, 0}});
    EXPECT_EQ(RunningWork::of(q.model).runningWork().back(), "reading the engine sound of 2 rides");
    q.exports.front()->reset();
    EXPECT_EQ(RunningWork::of(q.model).runningWork().front(), "rendering a video");
}

TEST(QuitDecision, QuestionsFollowEditedAndRunningWorkAndTheAnswersDecide) {
    const int stop = 1000, cancelStop = 1001, save = 1000, dontSave = 1001, cancelSave = 1002;
    const std::string stopMessage = "Stop rendering a video?";
    const std::string saveMessage = "Save changes to \u201cUntitled Project\u201d before quitting?";
    const struct {
        const char* name;
        bool edited;
        bool running;
        std::vector<int> answers;
        std::vector<std::string> questions;
        std::optional<bool> quits;  // none: quit at once without asking
        bool workStopped;
    } rows[] = {
        {"nothing to ask", false, false, {}, {}, std::nullopt, false},
        {"don't save", true, false, {dontSave}, {saveMessage}, true, false},
        {"cancel at save", true, false, {cancelSave}, {saveMessage}, false, false},
        {"stop and quit", false, true, {stop}, {stopMessage}, true, true},
        {"cancel at stop", false, true, {cancelStop}, {stopMessage}, false, false},
        {"stop, then cancel at save leaves the work running",
         true,
         true,
         {stop, cancelSave},
         {stopMessage, saveMessage},
         false,
         false},
        {"stop, then don't save", true, true, {stop, dontSave}, {stopMessage, saveMessage}, true, true},
        {"cancel at stop asks nothing more", true, true, {cancelStop}, {stopMessage}, false, false},
        {"save without a file opens the sheet, cancelled", true, false, {save}, {saveMessage}, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Quitting q;
        if (row.edited) q.edit();
        TaskHandle work;
        if (row.running) work = q.runExport();
        q.window.quit();
        ASSERT_EQ(q.window.requests.size(), 1u);
        if (!row.quits) {
            EXPECT_EQ(q.window.requests[0], Reply::terminateNow);
            EXPECT_THAT(q.window.asked, IsEmpty());
            continue;
        }
        EXPECT_EQ(q.window.requests[0], Reply::later);
        EXPECT_TRUE(q.decision->asking());
        for (int answer : row.answers) {
            q.window.answer(answer);
            // A sheet opened by Save is closed unsaved, as a person cancelling it would.
            if (q.model.saveSheet()) q.model.setSaveSheet(std::nullopt);
        }
        q.advance(6);
        EXPECT_EQ(q.messages(), row.questions);
        EXPECT_EQ(q.window.replied, row.quits);
        EXPECT_FALSE(q.decision->asking());
        if (row.running) {
            EXPECT_EQ((q.exportsRunning() == 0), row.workStopped);
        }
    }
}

TEST(QuitDecision, ASecondRequestWhileAskingIsRefused) {
    Quitting q;
    q.edit();
    q.window.quit();
    q.window.quit();
    EXPECT_THAT(q.window.requests, ElementsAre(Reply::later, Reply::cancel));
    EXPECT_EQ(q.window.asked.size(), 1u);
    q.window.answer(1002);
    q.window.quit();  // asked again once the first decision is over
    EXPECT_EQ(q.window.requests.back(), Reply::later);
}

TEST(QuitDecision, QuitOptionQuitsAtOnceWithoutWritingPendingPosts) {
    Quitting q({"--quit"});
    q.edit();
    q.runExport();
    RunningWork::of(q.model).postSaveTasks()[base::Uuid::random()] = TaskHandle(std::make_shared<TaskHandle::State>());
    q.window.quit();
    EXPECT_THAT(q.window.requests, ElementsAre(Reply::terminateNow));
    EXPECT_EQ(RunningWork::of(q.model).postSaveTasks().size(), 1u);

    Quitting asks;
    auto pending = std::make_shared<TaskHandle::State>();
    RunningWork::of(asks.model).postSaveTasks()[base::Uuid::random()] = TaskHandle(pending);
    asks.window.quit();
    EXPECT_THAT(asks.window.requests, ElementsAre(Reply::terminateNow));
    EXPECT_TRUE(RunningWork::of(asks.model).postSaveTasks().empty());
    EXPECT_TRUE(pending->stop.stop_requested());
}

TEST(QuitDecision, SavingAProjectWithAFileSavesItThereAndQuits) {
    Quitting q;
    q.edit();
    const fs::path file = q.scratch / "Trip" / "Trip.json";
    ASSERT_TRUE(ProjectSession::of(q.model).saveProject(file));
    q.addRide();
    ASSERT_TRUE(ProjectSession::of(q.model).isEdited());
    q.window.quit();
    EXPECT_EQ(q.window.asked.at(0).message, "Save changes to \u201cTrip\u201d before quitting?");
    q.window.answer(1000);
    q.advance(0.1);
    EXPECT_EQ(q.window.replied, true);
    EXPECT_FALSE(ProjectSession::of(q.model).isEdited());
}

TEST(QuitDecision, SavingAnUntitledProjectWaitsForTheSaveSheet) {
    Quitting q;
    q.edit();
    q.window.quit();
    q.window.answer(1000);
    ASSERT_EQ(q.model.saveSheet(), SaveSheetRequest::save());
    q.advance(30);
    EXPECT_EQ(q.window.replied, std::nullopt);  // the sheet is open as long as the person needs
    ASSERT_TRUE(ProjectSession::of(q.model).saveProject(q.scratch / "Mine" / "Mine.json"));
    q.model.setSaveSheet(std::nullopt);
    q.advance(0.1);
    EXPECT_EQ(q.window.replied, true);
}

// Quitting without saving a project never saved puts what it exported aside, as New Project does, so that the
// next start neither lists it nor numbers its exports after it; the save question says where. Saved from the
// question, the project takes it along.
TEST(QuitDecision, QuittingAnUntitledProjectWithoutSavingPutsItsExportsAsideAndSaysWhere) {
    const struct {
        const char* name;
        int answer;
        const char* lands;  // in the projects folder
    } rows[] = {
        {"don't save", 1001, "Untitled/Discarded exports/Ride.mp4"},
        {"save", 1000, "Mine/exports/Ride.mp4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Quitting q;
        q.model.settings().setExportsPerProject(true);
        q.edit();
        const fs::path projects = q.scratch / "Projects";
        {
            testing::ScriptedWriter writer;
            QObject listener;
            bool ended = false;
            startExport(
                q.model, ExportPreset::defaultPreset(),
                AppSettings::prepare(projects / "Untitled/exports") / "Ride.mp4",
                [](const ExportPreset&, std::stop_token) { return BuiltComposition{}; }, &listener, [](double) {},
                [&](const ExportEnd&) { ended = true; }, writer.writer());
            writer.release();
            ASSERT_TRUE(testing::waitFor([&] { return ended; }));
        }
        q.window.quit();
        ASSERT_EQ(q.window.asked.size(), 1u);
        EXPECT_EQ(q.window.asked[0].informative,
                  "If you don't save, your changes are lost. What it exported is kept in " +
                      isolatedName(homeAbbreviated(projects / "Untitled/Discarded exports")) + ".");
        q.window.answer(row.answer);
        if (q.model.saveSheet()) {
            ASSERT_TRUE(ProjectSession::of(q.model).saveProject(projects / "Mine" / "Mine.json"));
            q.model.setSaveSheet(std::nullopt);
        }
        q.advance(0.2);
        EXPECT_EQ(q.window.replied, true);
        ASSERT_TRUE(fs::exists(projects / row.lands));
        EXPECT_EQ(base::readFile(projects / row.lands), "video");
        EXPECT_THAT(quarrow::testing::namesIn(projects / "Untitled/exports"), IsEmpty());
    }
}

TEST(QuitDecision, WorkThatIgnoresItsStopReleasesTheQuitAfterFiveSeconds) {
    Quitting q;
    const TaskHandle stubborn = q.runExport(true);
    q.window.quit();
    q.window.answer(1000);
    q.advance(4.9);
    EXPECT_EQ(q.window.replied, std::nullopt);
    q.advance(0.2);
    EXPECT_EQ(q.window.replied, true);
    EXPECT_EQ(q.exportsRunning(), 1u);
}

// Files still being written (the shared hashtag sets and links) hold the quit without a question until they
// are written, within the bound that stopped work has.
TEST(QuitDecision, QuittingWaitsForWritesInFlightWithoutAsking) {
    for (const bool ends : {true, false}) {
        SCOPED_TRACE(ends ? "the writes end" : "a write never ends");
        Quitting q;
        bool writing = true;
        RunningWork::of(q.model).setWritesInFlight([&] { return writing; });
        q.window.quit();
        EXPECT_THAT(q.window.requests, ElementsAre(Reply::later));
        q.advance(1);
        EXPECT_EQ(q.window.replied, std::nullopt);
        if (ends) {
            writing = false;
            q.advance(0.2);
            EXPECT_EQ(q.window.replied, true);
        } else {
            q.advance(3.9);
            EXPECT_EQ(q.window.replied, std::nullopt);
            q.advance(0.2);
            EXPECT_EQ(q.window.replied, true);
        }
        EXPECT_THAT(q.window.asked, IsEmpty());
        EXPECT_THAT(q.window.calls, IsEmpty()) << "nothing to show: the window is not raised";
        RunningWork::of(q.model).setWritesInFlight({});
    }
}

// A retune still on its way to its file when the quit's bound passes is not dropped without a word: the
// question names the reading and its project. Keep Waiting waits on and quits once it is written; Quit Anyway
// quits without it.
TEST(QuitDecision, AReadingStillBeingWrittenAtTheBoundIsNamedBeforeTheWindowGoes) {
    for (const bool keepWaiting : {true, false}) {
        SCOPED_TRACE(keepWaiting ? "Keep Waiting" : "Quit Anyway");
        Quitting q;
        q.model.setProjectURL(q.scratch / "Trip" / "Trip.json");
        auto held = std::make_shared<std::atomic<bool>>(true);
        ReadingFiles::of(q.model).gateWritesForTesting([held] {
            while (*held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        const fs::path file = q.scratch / "Trip" / "analysis" / "GX010045.engine.json";
        ReadingFiles::of(q.model).write(base::Uuid::random(), "Sunday loop", file,
                                        std::make_shared<const EngineAnalysis>());
        q.window.quit();
        q.advance(4.9);
        EXPECT_THAT(q.window.asked, IsEmpty()) << "within the bound it only waits";
        q.advance(0.3);
        EXPECT_THAT(q.messages(), ElementsAre("The engine reading of \u201c" + isolatedName("Sunday loop") +
                                              "\u201d in \u201c" + isolatedName("Trip") + "\u201d isn't saved yet."));
        EXPECT_EQ(q.window.replied, std::nullopt) << "the window stays until the rider answers";
        if (keepWaiting) {
            q.window.answer(1000);
            q.advance(1);
            EXPECT_EQ(q.window.replied, std::nullopt);
            *held = false;
            ASSERT_TRUE(testing::readingsWritten(q.model));
            q.advance(0.2);
            EXPECT_EQ(q.window.replied, true);
            EXPECT_TRUE(fs::exists(file));
        } else {
            q.window.answer(1001);
            EXPECT_EQ(q.window.replied, true);
            *held = false;
            ASSERT_TRUE(testing::readingsWritten(q.model));
        }
        EXPECT_EQ(q.window.asked.size(), 1u);
        ReadingFiles::of(q.model).gateWritesForTesting({});
    }
}

// In the Engine tab the rider changes the tuning (ticks a gear's check box) and quits at once, within the pause before
// the retune starts. The quit starts the retune then and there and waits for it and its write, asking nothing, so that
// the reading file holds the new tuning. A write that fails while the quit waits is asked about before the window
// goes: Cancel keeps the window, and the next quit does not ask about it again.
TEST(QuitDecision, ARetuneMadeRightBeforeTheQuitIsWrittenOrAskedAbout) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the write fails" : "the write lands");
        Quitting q;
        testing::ScriptedEngineReader script;
        EngineEvidenceSlot::of(q.model).setReader(script.reader());
        const auto ride = q.addRide();
        const auto bike = testing::testBike();
        EngineAnalysis stored;
        stored.profile = bike;
        stored.analyzedAt = base::Date{1'600'000'000};
        ride->setEngine(std::make_shared<const EngineAnalysis>(stored));
        ASSERT_TRUE(ProjectSession::of(q.model).saveProject(q.scratch / "Trip" / "Trip.json"));
        q.model.setEngineEvidence(AppModel::Evidence{ride->id(), testing::evidenceFor(bike, ride->speedSource())});
        EngineTabState tab(q.model, ride, EngineTabState::modelServices(q.model));
        tab.start();
        ASSERT_TRUE(testing::waitFor([&] { return tab.ready(); }));
        const auto file = *engineFile(q.model, *ride);
        ASSERT_TRUE(testing::readingsWritten(q.model));
        if (fails) {
            fs::remove_all(file.parent_path());
            base::writeFileAtomically(file.parent_path(), "a file where the analysis folder goes");
        }

        tab.editTuning([](EngineTuning& tuning) { tuning.smoothing = 0.8; });
        q.scheduler.advance(0.05);
        q.window.quit();
        EXPECT_THAT(q.window.requests, ElementsAre(Reply::later)) << "the retune is on its way to its file";
        ASSERT_TRUE(testing::waitFor([&] { return !RunningWork::of(q.model).writing(); }));
        q.advance(0.2);
        if (!fails) {
            EXPECT_EQ(q.window.replied, true);
            EXPECT_THAT(q.window.asked, IsEmpty());
            EXPECT_DOUBLE_EQ(EngineAnalysis::read(file).tuning.smoothing, 0.8);
            continue;
        }
        EXPECT_THAT(q.messages(), ElementsAre("The engine reading of \u201c" + isolatedName(ride->ride()->name()) +
                                              "\u201d in \u201c" + isolatedName("Trip") + "\u201d couldn't be saved."));
        EXPECT_EQ(q.window.replied, std::nullopt) << "the window stays until the rider answers";
        q.window.answer(1001);  // Cancel
        EXPECT_EQ(q.window.replied, false);
        q.window.quit();
        EXPECT_EQ(q.window.requests.back(), Reply::terminateNow) << "asked once";
        EXPECT_EQ(q.window.asked.size(), 1u);
    }
}

// Another editor holds a post's lock (a child process) while the rider quits: the quit writes the pending post,
// tries it again while it waits, and once its bound has passed names the post before the window goes. Save tries it
// again and quits once the lock is free and the post written; Quit Anyway quits without it.
TEST(QuitDecision, APostAnotherEditorsLockKeepsFromItsFolderIsNamedBeforeTheWindowGoes) {
    for (const bool keepWaiting : {true, false}) {
        SCOPED_TRACE(keepWaiting ? "Save" : "Quit Anyway");
        Quitting q;
        ASSERT_TRUE(ProjectSession::of(q.model).saveProject(q.scratch / "Trip" / "Trip.json"));
        PublishPost post("Day 1", PublishPlatform::youtube, PublishPost::Source::timeline());
        q.model.setPosts({post});
        auto& store = PostStore::of(q.model);
        store.writePost(post);
        const fs::path folder = store.folder(post);
        ASSERT_TRUE(testing::waitFor([&] { return !store.writingPosts(); }));
        quarrow::testing::ChildAtWork other([&](const std::function<void()>& holdUntilEnded) {
            SharedFile(folder / "post.json").locked(holdUntilEnded);
        });
        ASSERT_TRUE(other.working());
        editPost(q.model, post.id, [](PublishPost& edited) { edited.notes = "before quitting"; });
        store.scheduleSave(post.id);

        q.window.quit();
        q.advance(4.9);
        EXPECT_THAT(q.window.asked, IsEmpty()) << "within the bound it only waits";
        q.advance(0.3);
        EXPECT_THAT(q.messages(), ElementsAre("The post \u201c" + isolatedName("Day 1") + "\u201d isn't saved yet."));
        EXPECT_EQ(q.window.replied, std::nullopt);
        other.end();
        if (keepWaiting) {
            q.window.answer(1000);
            q.advance(0.3);
            EXPECT_EQ(q.window.replied, true);
            EXPECT_THAT(base::readFile(folder / "post.json"), ::testing::HasSubstr("before quitting"));
        } else {
            q.window.answer(1001);
            EXPECT_EQ(q.window.replied, true);
            EXPECT_THAT(base::readFile(folder / "post.json"), ::testing::Not(::testing::HasSubstr("before quitting")));
        }
        EXPECT_EQ(q.window.asked.size(), 1u);
    }
}

// A post edit a full disk refused was said once, and then neither the quit nor the disk's room coming back wrote it.
// It stays pending: the quit names it with why, Save tries it again (and asks again while it is still refused), and
// Quit Anyway leaves it out.
TEST(QuitDecision, APostAFullDiskRefusedIsNamedWithSaveAndWrittenOnceThereIsRoom) {
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "Save" : "Quit Anyway");
        Quitting q;
        ASSERT_TRUE(ProjectSession::of(q.model).saveProject(q.scratch / "Trip" / "Trip.json"));
        quarrow::testing::SmallDisk disk(q.scratch / "Trip" / "Publish");
        PublishPost post("Day 1", PublishPlatform::youtube, PublishPost::Source::timeline());
        q.model.setPosts({post});
        auto& store = PostStore::of(q.model);
        store.writePost(post);
        ASSERT_TRUE(testing::waitFor([&] { return !store.writingPosts(); }));
        const fs::path folder = store.folder(post);
        disk.fill();
        editPost(q.model, post.id, [](PublishPost& edited) { edited.notes = "before quitting"; });
        store.writePost(*postWithID(q.model, post.id));
        ASSERT_TRUE(testing::waitFor([&] { return !store.writingPosts(); }));
        EXPECT_EQ(q.model.errorTitle(), "Couldn't save");
        q.model.setErrorMessage(std::nullopt);

        q.window.quit();
        q.advance(5.2);
        const std::string named = "The post \u201c" + isolatedName("Day 1") + "\u201d isn't saved yet.";
        ASSERT_THAT(q.messages(), ElementsAre(named));
        EXPECT_EQ(q.window.asked.front().informative,
                  "No space left on device. Quitting now leaves your last changes to it out.");
        EXPECT_EQ(q.window.asked.front().buttons.front().title, "Save");
        if (save) {
            q.window.answer(1000);  // the disk still full: asked again
            q.advance(5.2);
            ASSERT_THAT(q.messages(), ElementsAre(named, named));
            EXPECT_EQ(q.window.replied, std::nullopt);
            disk.makeRoom();
            q.window.answer(1000);
            q.advance(0.3);
            EXPECT_EQ(q.window.replied, true);
            EXPECT_THAT(base::readFile(folder / "post.json"), ::testing::HasSubstr("before quitting"));
        } else {
            q.window.answer(1001);
            EXPECT_EQ(q.window.replied, true);
            EXPECT_THAT(base::readFile(folder / "post.json"), ::testing::Not(::testing::HasSubstr("before quitting")));
        }
        EXPECT_EQ(q.model.errorMessage(), std::nullopt) << "said once, before the quit";
    }
}

// Delete Post, or the save of a loose project, right before the quit: the quit waited for the move to the Trash,
// and the Trash's refusal came as an alert the moment the window went, seen by nobody; the post was back at the next
// open. A refusal that arrives while the quit waits is asked about first; Cancel keeps the window, and it is not
// asked again.
TEST(QuitDecision, ATrashRefusalThatArrivesWhileTheQuitWaitsIsAskedAboutBeforeTheWindowGoes) {
    struct Row {
        const char* name;
        // Starts the move to the Trash; returns the file it leaves in place.
        std::function<fs::path(Quitting&)> start;
        std::string asked;
    };
    const std::vector<Row> rows{
        {"Delete Post",
         [](Quitting& q) {
             EXPECT_TRUE(ProjectSession::of(q.model).saveProject(q.scratch / "Trip" / "Trip.json"));
             PublishPost post("Day 1", PublishPlatform::youtube, PublishPost::Source::timeline());
             q.model.setPosts({post});
             auto& store = PostStore::of(q.model);
             store.writePost(post);
             EXPECT_TRUE(testing::waitFor([&] { return !store.writingPosts(); }));
             const fs::path folder = store.folder(post);
             store.deletePost(post.id);
             return folder / "post.json";
         },
         "Couldn't move the folder of the post \u201c" + isolatedName("Day 1") + "\u201d to the Trash."},
        {"the save of a loose project",
         [](Quitting& q) {
             const fs::path loose = q.scratch / "Trip.json";
             ProjectDocument().write(loose);
             q.model.setProjectURL(loose);
             ProjectSession::of(q.model).saveCurrent();
             return loose;
         },
         "Couldn't move the project's former file \u201c" + isolatedName("Trip.json") + "\u201d to the Trash."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Quitting q;
        // A Trash that refuses every file, root's too: its "info" folder is a file.
        const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
        fs::remove_all(trash);
        fs::create_directories(trash / "files");
        base::writeFileAtomically(trash / "info", "");

        const fs::path kept = row.start(q);
        q.window.quit();
        EXPECT_THAT(q.window.requests, ElementsAre(Reply::later)) << "it waits for the move";
        q.advance(0.3);
        ASSERT_THAT(q.messages(), ElementsAre(row.asked));
        EXPECT_THAT(q.window.asked.front().informative, ::testing::StartsWith("Not a directory."));
        EXPECT_EQ(q.window.replied, std::nullopt) << "asked before the window goes";
        q.window.answer(1001);
        EXPECT_EQ(q.window.replied, false);
        EXPECT_TRUE(fs::exists(kept));

        q.window.quit();
        EXPECT_EQ(q.window.requests.back(), Reply::terminateNow) << "asked once";
        EXPECT_EQ(q.window.asked.size(), 1u);
        fs::remove_all(trash);
    }
}

/// A quit with a change of the settings or of the hashtag sets still to be written to `locked`, its file, in a
/// scratch settings folder `config` (a small disk mounted there first, where given).
struct SharedFileQuit {
    enum class What { settings, library };
    quarrow::testing::ScratchDirectory scratch;
    std::optional<quarrow::testing::SmallDisk> disk;
    fs::path settingsFile;
    testing::ManualScheduler scheduler;
    std::optional<FileSettingsStore> store;
    std::optional<AppModel> model;
    FakeQuitWindow window;
    testing::RecordingOutput output;
    std::optional<QuitDecision> decision;
    fs::path locked;

    SharedFileQuit(What what, bool smallDisk) {
        if (smallDisk) disk.emplace(scratch / "config");
        settingsFile = scratch / "config" / "settings.json";
        store.emplace(settingsFile);
        model.emplace(scheduler, *store);
        model->settings().setProjectsFolder(scratch / "Projects");
        store->waitUntilWrittenForTesting();
        decision.emplace(*model, window, scheduler, output, LaunchArguments({"olvara"}));
        window.decision = &*decision;
        locked = what == What::settings ? settingsFile : PostStore::of(*model).publishLibraryFile();
        fs::create_directories(locked.parent_path());
    }
    /// Another editor that took the file's lock and hangs holding it.
    std::unique_ptr<quarrow::testing::ChildAtWork> hungEditor() const {
        auto other = std::make_unique<quarrow::testing::ChildAtWork>(
            [file = locked](const std::function<void()>& holdUntilEnded) { SharedFile(file).locked(holdUntilEnded); });
        EXPECT_TRUE(other->working());
        other->stop();
        return other;
    }
    void change(What what) {
        if (what == What::settings)
            model->settings().setExportsPerProject(false);
        else
            PostStore::of(*model).changePublishLibrary([](PublishLibrary& library) {
                library.hashtagSets.push_back({"Coast", {"#coast"}});
            });
    }
    /// Moves the clock on in small steps, letting what landed meanwhile be handled.
    void advance(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.05) {
            QCoreApplication::processEvents();
            scheduler.advance(0.05);
        }
    }
};

// A settings change or a hashtag set held up by another editor's lock was dropped at the quit without a question,
// the settings leaving only a line on stderr. The quit names what is still to be written: Keep Waiting writes it
// once the lock is free, Quit Anyway leaves it out.
TEST(QuitDecision, SettingsOrHashtagSetsAnotherEditorsLockHoldsUpAreNamedBeforeTheWindowGoes) {
    using What = SharedFileQuit::What;
    for (const What what : {What::settings, What::library}) {
        for (const bool wait : {true, false}) {
            SCOPED_TRACE(std::string(what == What::settings ? "settings" : "hashtag sets") +
                         (wait ? ", Keep Waiting" : ", Quit Anyway"));
            SharedFileQuit q(what, false);
            auto other = q.hungEditor();
            q.change(what);

            q.window.quit();
            EXPECT_THAT(q.window.requests, ElementsAre(Reply::later));
            q.advance(5.2);
            ASSERT_EQ(q.window.asked.size(), 1u);
            EXPECT_EQ(q.window.asked[0].message, what == What::settings
                                                     ? "Your settings aren't saved yet."
                                                     : "The hashtag sets and links aren't saved yet.");
            EXPECT_EQ(q.window.asked[0].buttons.front().title, "Keep Waiting");
            EXPECT_EQ(q.window.replied, std::nullopt);
            if (wait) {
                other->end();
                q.window.answer(1000);
                if (what == What::settings)
                    q.store->waitUntilWrittenForTesting();
                else
                    ASSERT_TRUE(testing::waitFor([&] { return !PostStore::of(*q.model).changingPublishLibrary(); }));
                q.advance(0.3);
                EXPECT_EQ(q.window.replied, true);
                const std::string written = base::readFile(q.locked);
                EXPECT_THAT(written, ::testing::HasSubstr(what == What::settings ? "exportsPerProject" : "#coast"));
            } else {
                // Given up after its last chance: said before the window goes.
                q.window.answer(1001);
                ASSERT_TRUE(testing::waitFor([&] {
                    q.advance(0.05);
                    return q.window.asked.size() == 2;
                }));
                EXPECT_THAT(q.window.asked[1].message, ::testing::EndsWith("weren't saved."));
                EXPECT_EQ(q.window.replied, std::nullopt);
                q.window.answer(1000);
                EXPECT_EQ(q.window.replied, true);
            }
            other.reset();
        }
    }
}

// After Quit Anyway, settings or hashtag sets a hung editor's lock or a full disk kept from their files were given up
// as the window went, with a line on stderr only. They get a last chance, tried off the window's thread; what is
// still not written then is said in the window, and why, before it goes. What the last chance writes goes unsaid.
TEST(QuitDecision, SettingsOrHashtagSetsTheQuitGivesUpAreSaidInTheWindowBeforeItGoes) {
    using What = SharedFileQuit::What;
    enum class Then { lockHeld, lockFreed, diskFull };
    struct Row {
        const char* name;
        What what;
        Then then;
        std::optional<std::string> said;  // the message said before the window goes; none: written
        std::string why;
    };
    const Row rows[] = {
        {"settings, lock held to the end", What::settings, Then::lockHeld, "Your settings weren't saved.",
         "Another Olvara kept their file to the end. Your last changes to them are left out."},
        {"settings, lock freed at Quit Anyway", What::settings, Then::lockFreed, std::nullopt, ""},
        {"settings, disk full", What::settings, Then::diskFull, "Your settings weren't saved.",
         "No space left on device. Your last changes to them are left out."},
        {"hashtag sets, lock held to the end", What::library, Then::lockHeld,
         "The hashtag sets and links weren't saved.",
         "Another Olvara kept their file to the end. Your last changes to them are left out."},
        {"hashtag sets, lock freed at Quit Anyway", What::library, Then::lockFreed, std::nullopt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SharedFileQuit q(row.what, row.then == Then::diskFull);
        auto& window = q.window;
        AppModel& model = *q.model;
        FileSettingsStore& store = *q.store;
        const fs::path& locked = q.locked;
        std::unique_ptr<quarrow::testing::ChildAtWork> other;
        if (row.then == Then::diskFull)
            q.disk->fill();
        else
            other = q.hungEditor();
        q.change(row.what);
        const auto advance = [&](double seconds) { q.advance(seconds); };

        window.quit();
        advance(5.2);
        ASSERT_EQ(window.asked.size(), 1u);
        EXPECT_THAT(window.asked[0].message, ::testing::EndsWith("aren't saved yet."));
        if (row.then == Then::lockFreed) other->end();
        {
            const quarrow::testing::HangWatch watch("Quit Anyway");
            window.answer(1001);
        }
        EXPECT_EQ(window.asked.size(), 1u) << "the last chance runs off the window's thread";
        // Freed, the lock may have let the write through before the answer.
        if (row.said) {
            EXPECT_EQ(window.replied, std::nullopt);
        }
        // The window waits for what the last chance comes to: the settings' writer tells it; the hashtag sets are
        // looked at on the clock, within the bound.
        if (row.what == What::library) {
            if (row.then == Then::lockFreed) {
                ASSERT_TRUE(testing::waitFor([&] { return !PostStore::of(model).changingPublishLibrary(); }));
            }
        }
        ASSERT_TRUE(testing::waitFor([&] {
            if (row.what == What::library) advance(0.05);
            return window.replied.has_value() || window.asked.size() > 1;
        }));
        if (!row.said) {
            EXPECT_EQ(window.replied, true);
            EXPECT_EQ(window.asked.size(), 1u);
            EXPECT_THAT(base::readFile(locked),
                        ::testing::HasSubstr(row.what == What::settings ? "exportsPerProject" : "#coast"));
            continue;
        }
        ASSERT_EQ(window.asked.size(), 2u);
        EXPECT_EQ(window.asked[1].message, *row.said);
        EXPECT_THAT(window.asked[1].informative, ::testing::EndsWith(row.why));
        ASSERT_EQ(window.asked[1].buttons.size(), 1u);
        EXPECT_EQ(window.asked[1].buttons[0].title, "Quit");
        EXPECT_EQ(window.replied, std::nullopt) << "the window stays until it is read";
        window.answer(1000);
        EXPECT_EQ(window.replied, true);
        if (row.what == What::settings) {
            EXPECT_FALSE(model.settings().storing()) << "given up: nothing is left for the close to drop unsaid";
            if (row.then == Then::lockHeld) {
                other->end();
                store.waitUntilWrittenForTesting();
                EXPECT_THAT(base::readFile(q.settingsFile), ::testing::Not(::testing::HasSubstr("exportsPerProject")));
            }
        } else if (row.then == Then::lockHeld) {
            // Said to be left out, the change never lands once the lock is free.
            other->end();
            ASSERT_TRUE(testing::waitFor([&] { return !PostStore::of(model).changingPublishLibrary(); }));
            advance(0.5);
            EXPECT_FALSE(fs::exists(locked) && base::readFile(locked).find("#coast") != std::string::npos);
        }
    }
}

TEST(QuitDecision, TheQuitTestAnswersByScriptAndPrintsWhatHappens) {
    // An untitled project with content and one export, answered stop, save and sheet-save.
    Quitting q({"--try-quit=stop,save,sheet-save"});
    q.edit();
    q.runExport();
    q.decision->startQuitTest();
    q.decision->startQuitTest();  // once per process
    q.advance(5);
    ASSERT_TRUE(testing::waitFor([&] { return !q.window.requests.empty(); }));
    q.advance(7);
    EXPECT_EQ(q.window.replied, true);
    EXPECT_THAT(q.output.lines(),
                ElementsAre("try-quit: chooses Quit",
                            "try-quit: asks \u201cStop rendering a video?\u201d [\"Stop and Quit\", \"Cancel\"]",
                            "try-quit: answers stop",
                            "try-quit: asks \u201cSave changes to \u201cUntitled Project\u201d before quitting?\u201d "
                            "[\"Save\", \"Don't Save\", \"Cancel\"]",
                            "try-quit: answers save", "try-quit: answers sheet-save", "try-quit: quits"));
    const std::string name = AppSettings::safeName(ProjectSession::of(q.model).suggestedProjectName());
    EXPECT_EQ(q.model.projectURL(), q.scratch / "Projects" / name / (name + ".json"));
    EXPECT_TRUE((q.exportsRunning() == 0));
    EXPECT_EQ(q.output.entries.size(), 2 * q.output.lines().size());  // each line flushed
}

TEST(QuitDecision, TheQuitTestWaitsForImportsAndReopensAClosedWindow) {
    Quitting q({"--try-quit=save,cancel", "--close-window"});
    q.edit();
    q.runExport();
    q.model.setImporting(1);
    q.decision->startQuitTest();
    q.advance(8);
    EXPECT_THAT(q.window.requests, IsEmpty());
    q.model.setImporting(0);
    q.advance(0.2);
    ASSERT_TRUE(testing::waitFor([&] { return !q.window.requests.empty(); }));
    q.advance(0.1);
    q.advance(4);
    // "save" fits no button of the stop question: it is used up and presses nothing.
    EXPECT_EQ(q.window.replied, std::nullopt);
    ASSERT_EQ(q.window.answers.size(), 1u);
    EXPECT_THAT(q.output.lines(),
                ElementsAre("try-quit: chooses Quit", "try-quit: opens the window again",
                            ::testing::StartsWith("try-quit: asks \u201cStop"), "try-quit: answers save"));
    EXPECT_EQ(q.window.calls.front(), "close");
    q.window.answer(1001);  // a person cancels
    EXPECT_EQ(q.window.replied, false);
    EXPECT_EQ(q.output.lines().back(), "try-quit: stays open");
    EXPECT_EQ(q.exportsRunning(), 1u);
}

TEST(QuitDecision, WithoutTheQuitTestNothingIsPrinted) {
    Quitting q;
    q.edit();
    q.decision->startQuitTest();
    q.advance(6);
    EXPECT_THAT(q.window.requests, IsEmpty());
    q.window.quit();
    q.window.answer(1001);
    EXPECT_EQ(q.window.replied, true);
    EXPECT_THAT(q.output.entries, IsEmpty());
}

}  // namespace
}  // namespace quarrow::app
