/*
 * Checks how engine readings are queued, run and landed on an app model, with a scripted reader in
 * place of real audio work. A test names its rides, tells the script how the reading for each name
 * behaves, hands ride ids and a bike to the queue, and waits until a reading has started or the
 * queue is idle. Readings run on background pools while results and progress reach the model
 * through the event loop, so checks that nothing arrives first drain the pools and then process
 * events. One case reads real camera files through the library's reader instead.
 */
#include "EngineWorkspace/EngineQueue.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/UndoTracker.h"
#include "EngineWorkspace/EngineProgress.h"
#include "EngineWorkspace/EngineReader.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "ScriptedEngineReader.h"
#include "Support/BackgroundTask.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ModelFixture;
using testing::ScriptedEngineReader;
using testing::waitFor;

/// A model whose engine queue reads through a scripted reader, with rides named as asked.
struct QueueFixture : ModelFixture {
    // Scripts are keyed by the ride's name, not its id, so rides that should behave differently
    // within one test need different names.
    ScriptedEngineReader script;
    EngineQueue& queue = EngineQueue::of(model);

    QueueFixture() { queue.setReader(script.reader()); }
    // This body runs before the script member and the model in the base are destroyed; a reading
    // still on a pool after that would use objects that are gone.
    ~QueueFixture() {
        // Nothing held may outlive the test: stop the queue, let every reading go, wait for the pools.
        queue.stop();
        // Reaches only the rides still in the model. A test that takes a ride out while its
        // reading is held has to release that name itself, or the wait below has a reading that
        // does not end.
        for (const auto& ride : model.rides()) script.release(ride->ride()->name());
        script.holdTracking(false);
        waitFor([] { return WorkPools::runningCount() == 0; });
    }
    std::shared_ptr<RideItem> ride(const std::string& name) {
        testing::RideShape shape;
        shape.name = name;
        shape.gps = testing::fixes(0, 60);
        return addRide(testing::makeRide(shape));
    }
    void hold(const std::string& name) { script.script(name, ScriptedEngineReader::Script::holding()); }
    /// The runner's entry in the register; none while the queue is idle.
    RunningWork::Ticket runner() {
        for (auto& task : RunningWork::of(model).tasks())
            if (task->kind == WorkKind::engineReading) return task;
        return nullptr;
    }
    // Both halves are needed: the job list can be empty while a runner is still finishing, and a
    // wait on the list alone could return too early.
    bool idle() { return model.engineJobs().empty() && !queue.running(); }
    std::vector<std::string> queued() const {
        std::vector<std::string> names;
        for (const auto& job : model.engineJobs()) names.push_back(job.name);
        return names;
    }
};

// Holding A keeps the runner busy while the second request comes in, so the test sees what a call
// does to jobs already queued: the project's bike changes, the queued jobs do not.
TEST(EngineQueue, EachRideIsQueuedOnceWithItsFirstBikeAndOneRunnerReadsThemInTurn) {
    QueueFixture f;
    const auto a = f.ride("A");
    const auto b = f.ride("B");
    f.hold("A");
    const auto first = testing::testBike("First");
    const auto second = testing::testBike("Second");

    f.queue.analyzeEngine({a->id(), b->id(), a->id(), base::Uuid::random()}, first);
    EXPECT_THAT(f.queued(), ElementsAre("A", "B")) << "a repeated id once, an id of no ride not at all";
    const auto runner = f.runner();
    ASSERT_TRUE(runner);
    // The second request must meet a reading under way; without this wait it could arrive before
    // the runner has taken up A.
    ASSERT_TRUE(waitFor([&] { return f.script.hasStarted("A"); }));

    f.queue.analyzeEngine({a->id()}, second);
    EXPECT_EQ(f.model.projectBike(), second);
    EXPECT_THAT(f.queued(), ElementsAre("A", "B"));
    EXPECT_EQ(f.model.engineJobs().front().bike, first) << "a queued job keeps the bike it was queued with";
    EXPECT_EQ(f.runner(), runner) << "the running runner reaches the new jobs";

    f.script.release("A");
    ASSERT_TRUE(waitFor([&] { return f.idle(); }));
    // A was asked for three times over two calls and is still read once.
    EXPECT_THAT(f.script.started(), ElementsAre("A", "B"));
    EXPECT_EQ(f.script.mostAtOnce(), 1);
    ASSERT_TRUE(a->engine() && b->engine());
    EXPECT_EQ(a->engine()->profile, first);
    EXPECT_EQ(b->engine()->profile, first);
}

TEST(EngineQueue, AnEmptyListStillSetsTheBikeAndItsRunnerEndsAtOnce) {
    QueueFixture f;
    const auto bike = testing::testBike();
    f.queue.analyzeEngine({}, bike);
    EXPECT_EQ(f.model.projectBike(), bike);
    // Checked without a wait or any event processing, so the runner has to be finished by the time
    // the call returns.
    EXPECT_TRUE(f.idle());
    EXPECT_THAT(f.script.started(), IsEmpty());
}

TEST(EngineQueue, AFailureNamesItsRideAndTheNextJobsAreStillRead) {
    QueueFixture f;
    const auto a = f.ride("Morning loop");
    const auto b = f.ride("B");
    const auto c = f.ride("C");
    // The reason is given without a full stop; the message puts the ride's name and a colon before
    // it and the stop after it.
    f.script.script("Morning loop", ScriptedEngineReader::Script::failing("has no audio"));
    f.queue.analyzeEngine({a->id(), b->id(), c->id()}, testing::testBike());
    ASSERT_TRUE(waitFor([&] { return f.idle(); }));
    // Titled by what failed, never by the program's name; the library's reason ends a sentence.
    EXPECT_EQ(f.model.errorTitle(), "Couldn't read the engine sound");
    EXPECT_EQ(f.model.errorMessage(), "Morning loop: has no audio.");
    EXPECT_FALSE(a->engine());
    EXPECT_TRUE(b->engine() && c->engine());
    ASSERT_TRUE(f.model.engineEvidence());
    EXPECT_EQ(f.model.engineEvidence()->first, c->id()) << "the slot holds the last ride read";
}

// Both cases end alike, with A read, B without a reading and no error shown. They differ in
// whether B's reading ever began.
TEST(EngineQueue, ARideThatLeftTheProjectIsDroppedWithoutAWord) {
    struct Case {
        const char* name;
        bool whileRead;  // removed while its own reading runs, else while it waits its turn
    };
    for (const Case c : {Case{"waiting", false}, Case{"being read", true}}) {
        SCOPED_TRACE(c.name);
        QueueFixture f;
        const auto a = f.ride("A");
        const auto b = f.ride("B");
        // The held ride decides what the runner is doing at the removal. With A held, B is still
        // waiting in the queue; with B held, A has already been read and B is the one in progress.
        f.hold(c.whileRead ? "B" : "A");
        f.queue.analyzeEngine({a->id(), b->id()}, testing::testBike());
        if (c.whileRead) {
            ASSERT_TRUE(waitFor([&] { return f.script.hasStarted("B"); }));
            // The test's own pointer keeps B alive after it leaves the model, so its engine can
            // still be checked below.
            f.model.setRides({a});
            f.script.release("B");
        } else {
            ASSERT_TRUE(waitFor([&] { return f.script.hasStarted("A"); }));
            f.model.setRides({a});
            f.script.release("A");
        }
        ASSERT_TRUE(waitFor([&] { return f.idle(); }));
        EXPECT_EQ(f.script.hasStarted("B"), c.whileRead);
        EXPECT_FALSE(b->engine());
        EXPECT_TRUE(a->engine());
        EXPECT_FALSE(f.model.errorMessage());
        EXPECT_EQ(f.model.engineEvidence()->first, a->id());
    }
}

TEST(EngineQueue, ProgressShowsWholePercentsOfNinetyFivePercentOfTheReading) {
    struct Case {
        std::vector<double> reports;
        double shown;  // the front job's progress once the reports are in
    };
    const Case cases[] = {
        {{}, 0},
        {{0.4999, 0.4951}, 0.47},  // 47.49… and 47.03… % are the same whole percent
        {{0.5, 1.0}, 0.95},
        {{1.0, 1.3}, 0.95},  // a share past the end still shows no more than 95 %
        {{0.2, std::nan("")}, 0.19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.reports));
        QueueFixture f;
        const auto a = f.ride("A");
        f.script.script("A", ScriptedEngineReader::Script::reporting(c.reports));
        std::set<double> seen;
        // Collects every value the model publishes, not just the last, so that a passing value
        // above 0.95 is caught as well.
        observe(&f.model, {AppModel::Field::engineJobs}, &f.model, [&] {
            if (!f.model.engineJobs().empty()) seen.insert(f.model.engineJobs().front().progress);
        });
        f.queue.analyzeEngine({a->id()}, testing::testBike());
        // The checks below look at the front job, so they depend on the scripted reading staying
        // open after its reports; the fixture's destructor lets it go.
        ASSERT_TRUE(waitFor([&] { return f.script.hasStarted("A"); }));
        if (!c.reports.empty()) {
            ASSERT_TRUE(waitFor([&] { return f.model.engineJobs().front().progress == c.shown; }));
        }
        // Delivers whatever is still pending, so that a late report that wrongly changed the value
        // would show in the next check.
        QCoreApplication::processEvents();
        EXPECT_EQ(f.model.engineJobs().front().progress, c.shown);
        for (const double shown : seen) EXPECT_LE(shown, 0.95);
    }
}

// Tests the filter by itself, with no queue and no 0.95 scaling: 0.474905 and 0.470345 are the
// scaled values of the queue's test above.
TEST(EngineProgress, PassesAReportOnlyWhenItsWholePercentChanges) {
    struct Case {
        std::vector<double> sent;
        std::vector<double> posted;
    };
    // The limits apply before the comparison with the last value: 2.0 is posted as 1.0, so the 1.0
    // after it brings nothing new. A value that is not a number is skipped and does not block the
    // 0.3 behind it, while infinity counts as the end.
    const Case cases[] = {
        {{0.474905, 0.470345}, {0.47}},
        {{0, 0.001, 0.01}, {0, 0.01}},
        {{-0.5, 0}, {0}},  // below the start counts as the start
        {{2.0, 1.0}, {1.0}},
        {{std::nan(""), 0.3}, {0.3}},
        {{std::numeric_limits<double>::infinity()}, {1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.sent));
        // Declared before the progress object, as is the vector, so both outlive the object that
        // refers to them.
        QObject guard;
        std::vector<double> posted;
        EngineProgress progress(&guard, [&](double fraction) { posted.push_back(fraction); });
        // One report at a time, each delivered before the next, so that no delivery stands for two.
        for (const double fraction : c.sent) {
            progress.send(fraction);
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(posted, c.posted);
    }
}

// A reading that heeds the stop ends by itself; one that ignores it runs on until released and
// delivers its result to a queue that has moved on. Neither may leave a trace in the model.
TEST(EngineQueue, StoppingMidReadLandsNothingWhetherOrNotTheReadingHeedsTheStop) {
    for (const bool heeds : {true, false}) {
        SCOPED_TRACE(heeds ? "heeds" : "ignores");
        QueueFixture f;
        const auto a = f.ride("A");
        const auto b = f.ride("B");
        f.script.script("A", ScriptedEngineReader::Script::holding(heeds));
        f.queue.analyzeEngine({a->id(), b->id()}, testing::testBike());
        ASSERT_TRUE(waitFor([&] { return f.script.hasStarted("A"); }));
        // A landed reading turns on lanes, so an unchanged set is one more sign that nothing
        // landed.
        const auto visible = f.model.visibleLanes();

        f.queue.stop();
        // Checked before the reading has ended: stopping empties the queue without waiting for the
        // pool.
        EXPECT_TRUE(f.idle()) << "the queue is empty at once";
        if (heeds) {
            EXPECT_TRUE(waitFor([&] { return f.script.sawStop("A"); })) << "the stop reaches the reading";
        } else {
            f.script.release("A");
        }
        // The order matters. Once no work runs, any result has been posted, and processing events
        // then gives it its chance to land before the checks.
        ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(a->engine());
        EXPECT_FALSE(f.model.engineEvidence());
        EXPECT_FALSE(f.model.toast());
        EXPECT_FALSE(f.model.errorMessage());
        EXPECT_EQ(f.model.visibleLanes(), visible);
        EXPECT_FALSE(f.script.hasStarted("B")) << "no further job starts";
    }
}

// Two runners overlap here. The first ignores its stop and is still reading A when the second
// starts on B, so its end comes while the queue belongs to the second and must not clear the
// second's entry.
TEST(EngineQueue, ARunnerEndingAfterAStopLeavesTheNewRunnersHandle) {
    QueueFixture f;
    const auto a = f.ride("A");
    const auto b = f.ride("B");
    f.script.script("A", ScriptedEngineReader::Script::holding(false));
    f.hold("B");
    f.queue.analyzeEngine({a->id()}, testing::testBike());
    ASSERT_TRUE(waitFor([&] { return f.script.hasStarted("A"); }));
    f.queue.stop();
    f.queue.analyzeEngine({b->id()}, testing::testBike());
    const auto second = f.runner();
    ASSERT_TRUE(second);
    ASSERT_TRUE(waitFor([&] { return f.script.hasStarted("B"); }));

    f.script.release("A");  // the first runner ends now
    // Both readings have started by now, so the count is what is waited for: it falls from two to
    // one when A's runner is done and B is still held.
    ASSERT_TRUE(waitFor([&] { return f.script.started().size() == 2 && WorkPools::runningCount() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.runner(), second);
    EXPECT_FALSE(a->engine());

    f.script.release("B");
    ASSERT_TRUE(waitFor([&] { return f.idle(); }));
    EXPECT_TRUE(b->engine());
}

// Follows one reading through everything it changes, then undoes and redoes it, checking the file
// on disk each time as well as the ride.
TEST(EngineQueue, AReadingLandsOnTheRideItsFileTheSlotTheLanesAndAToastAndUndoTakesItBack) {
    QueueFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    UndoManager manager;
    UndoTracker::of(f.model).history().attach(&manager);
    const auto a = f.ride("Ridge");
    // Gives the project a folder, without which there would be no place to look for the ride's
    // engine file.
    f.model.setProjectURL(scratch / "Trip" / "Trip.json");
    // Starts with a lane that has nothing to do with the engine, to show that landing adds RPM and
    // gear and leaves the chosen lanes on.
    f.model.setVisibleLanes({DataLaneKind::power});
    // A ride read before keeps its fixes and settings in the new reading.
    EngineAnalysis earlier;
    earlier.analyzedAt = base::Date{1'600'000'000};
    earlier.tuning.smoothing = 0.9;
    earlier.tuning.pins = {EngineTuning::Pin::make(3, 6000)};
    a->setEngine(std::make_shared<const EngineAnalysis>(earlier));
    f.scheduler.advance(0.3);
    const auto bike = testing::testBike("Husky");

    f.queue.analyzeEngine({a->id()}, bike);
    ASSERT_TRUE(waitFor([&] { return f.idle(); }));
    ASSERT_TRUE(a->engine());
    const auto reading = a->engine();
    EXPECT_EQ(reading->profile, bike);
    EXPECT_EQ(reading->tuning, earlier.tuning);
    ASSERT_TRUE(reading->clip);
    EXPECT_EQ(reading->clip->names, std::vector<std::string>{"Ridge.MP4"});
    EXPECT_EQ(f.model.engineEvidence()->first, a->id());
    EXPECT_EQ(f.model.visibleLanes(), (std::set{DataLaneKind::power, DataLaneKind::rpm, DataLaneKind::gear}));
    EXPECT_EQ(f.model.toast(), "Read the engine sound of Ridge");
    // Readings are written in the background; the file may be looked at only after this wait, here
    // and after the undo and the redo.
    ASSERT_TRUE(testing::readingsWritten(f.model));
    const auto file = engineFile(f.model, *a);
    ASSERT_TRUE(file && fs::exists(*file));
    EXPECT_EQ(EngineAnalysis::read(*file).profile, bike);

    f.scheduler.advance(0.3);
    UndoTracker::of(f.model).history().undo();
    ASSERT_TRUE(a->engine());
    EXPECT_EQ(a->engine()->tuning, earlier.tuning);
    // The earlier reading was made without a clip, so a missing clip tells it from the new one,
    // whose tuning is the same.
    EXPECT_FALSE(a->engine()->clip) << "undo puts the earlier reading back";
    ASSERT_TRUE(testing::readingsWritten(f.model));
    EXPECT_EQ(EngineAnalysis::read(*file).analyzedAt, earlier.analyzedAt) << "and its file";
    UndoTracker::of(f.model).history().redo();
    // Compares pointers: redo puts back the very reading that landed, not an equal copy.
    EXPECT_EQ(a->engine(), reading);
    ASSERT_TRUE(testing::readingsWritten(f.model));
    EXPECT_EQ(EngineAnalysis::read(*file).analyzedAt, reading->analyzedAt);
    // The manager is declared after the fixture and so is destroyed first; detaching keeps the
    // history from pointing at it while the model is taken down.
    UndoTracker::of(f.model).history().attach(nullptr);
}

// Another recording copied over a loaded ride's file was read for the ride: its reading landed on the ride and was
// written under the ride's own name, so that every later open showed it. The read goes through the ride's gates: the
// ride goes aside as kept, told once, and no reading lands or is written.
TEST(EngineQueue, AnotherRecordingInARidesPlaceYieldsNoReading) {
    ModelFixture f;
    ProjectSession::of(f.model);
    const quarrow::testing::ScratchDirectory scratch;
    f.model.setProjectURL(scratch / "Trip" / "Trip.json");
    quarrow::testing::CameraChapter made;
    made.seconds = 3;
    made.rate = "25";
    const fs::path file = scratch / "GX010045.MP4";
    quarrow::testing::writeCameraChapter(file, made);
    // Loaded before the file is overwritten, so the ride stands for the first recording.
    const auto item = f.addRide(Ride::load({file}));
    // Kept apart because the ride leaves the model, and its id is then what finds it among those
    // left out.
    const base::Uuid id = item->id();
    EngineQueue::of(f.model).setReader(EngineReader::library());

    // The second recording is made from the same description, 3 seconds at a rate of 25, so those
    // values do not tell the two files apart.
    quarrow::testing::overwriteWithAnotherScene(file, made);
    EngineQueue::of(f.model).analyzeEngine({id}, testing::testBike("Husky"));
    ASSERT_TRUE(waitFor([&] { return f.model.engineJobs().empty() && !EngineQueue::of(f.model).running(); }));
    ASSERT_TRUE(testing::readingsWritten(f.model));
    EXPECT_EQ(f.model.item(id), nullptr);
    EXPECT_TRUE(f.model.leftOutIDs().contains(id)) << "kept as when its file is missing";
    EXPECT_FALSE(item->engine()) << "no reading of the other recording lands";
    EXPECT_EQ(f.model.errorTitle(), "A ride's file changed");
    // Passes both when the folder was never made and when it exists but is empty.
    EXPECT_FALSE(fs::exists(scratch / "Trip" / "analysis") && !fs::is_empty(scratch / "Trip" / "analysis"))
        << "and none is written";
}

TEST(EngineQueue, BikeChoicesPutTheProjectsBikeFirstUnlessItIsSaved) {
    QueueFixture f;
    const auto x = testing::testBike("X");
    const auto y = testing::testBike("Y");
    auto z = testing::testBike("Z");
    // A copy has the same id as the saved Y and differs in name only. It counts as saved, so the
    // project's version is not put in front and the list shows the saved name.
    auto yCopy = y;
    yCopy.name = "Y as the project has it";
    f.model.settings().setBikes({x, y});
    struct Case {
        std::optional<EngineProfile> project;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {z, {"Z", "X", "Y"}},
        {yCopy, {"X", "Y"}},
        {std::nullopt, {"X", "Y"}},
    };
    for (const Case& c : cases) {
        f.model.setProjectBike(c.project);
        std::vector<std::string> names;
        for (const auto& bike : bikeChoices(f.model)) names.push_back(bike.name);
        EXPECT_EQ(names, c.names);
    }
}

TEST(EngineQueue, AskingForTheSheetMakesANewRequestEachTimeAndNoneForNoRides) {
    QueueFixture f;
    const auto a = f.ride("A");
    const auto b = f.ride("B");
    askToAnalyzeEngine(f.model, {});
    EXPECT_FALSE(f.model.engineSheet());
    askToAnalyzeEngine(f.model, {b, a});
    ASSERT_TRUE(f.model.engineSheet());
    // Copied, since the next request takes its place in the model and the ids are compared
    // afterwards.
    const auto first = *f.model.engineSheet();
    // The rides stay in the order they were asked for, B before A, not the order in which they
    // were added.
    EXPECT_EQ(first.rides, (std::vector{b->id(), a->id()}));
    askToAnalyzeEngine(f.model, {b, a});
    EXPECT_NE(f.model.engineSheet()->id, first.id);
    EXPECT_THAT(f.model.engineJobs(), IsEmpty()) << "asking queues nothing";
}

}  // namespace
}  // namespace quarrow::app
