/*
 * Drives the align sheet's controller through loading, choosing an activity, placing, Done and
 * unlinking, and checks its state, the clip's link and the undo history. Most tests replace two
 * things the controller is given: a scripted aligner that answers at once, and a launcher that
 * queues background runs until the test lands them. A test fills the aligner's tables, builds the
 * sheet, calls load, and then lands runs by their place in the queue. The undo tests use a real
 * track and an attached undo manager, and the last test changes the whole project while a placing
 * is held.
 */
#include "ActivitiesWorkspace/AlignSheetController.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/ActivityLinks.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/UndoTracker.h"
#include "QuarrowEditor/ApplicationModel/LinkedTrip.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "Support/ModelSamples.h"
#include "Support/ProjectChanges.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include "Platform/Foundation/Cancellation.h"

#include <gtest/gtest.h>
#include <QPointer>

#include <deque>
#include <map>

namespace quarrow::app {
namespace {

using Method = ActivityAlignment::Method;
using testing::ModelFixture;
using testing::RideShape;

// Relative path that sharedFixture resolves, for the two undo tests that load a real track.
constexpr const char* kTrack = "activities/gpx/korita-zbevnica.gpx";

// Builds an alignment in one expression. What is not passed stays absent rather than zero, so
// placed(10, Method::cameraClock, {}, {}, 10) has a clock offset of 10 but neither score nor
// margin.
ActivityAlignment placed(double offset, Method method, std::optional<double> score = std::nullopt,
                         std::optional<double> margin = std::nullopt,
                         std::optional<double> clockOffset = std::nullopt) {
    ActivityAlignment a;
    a.offset = offset;
    a.method = method;
    a.score = score;
    a.margin = margin;
    a.clockOffset = clockOffset;
    return a;
}

/// Runs held until the test lands them, in the order it chooses.
struct ManualLaunch {
    // One queued run. Its state is shared with the TaskHandle given to the caller, which is how a
    // stop asked for through the handle becomes visible to stopAsked and to the work's stop token.
    struct Job {
        std::shared_ptr<TaskHandle::State> state;
        std::function<AlignOutcome(std::stop_token)> work;
        std::function<void(TaskResult<AlignOutcome>)> done;
        // Becomes null when the guarded object is destroyed, so land can tell that nobody is left
        // to take the result.
        QPointer<const QObject> guard;
    };
    // Held by shared pointer because the launch function keeps its own copy of it: the controller
    // pushes into the same queue the test lands from.
    std::shared_ptr<std::deque<Job>> jobs = std::make_shared<std::deque<Job>>();

    // Gives the controller a launcher that starts nothing. Work stays in the queue, so between a
    // call on the sheet and the matching land a test can look at the state while a run is under
    // way.
    AlignLaunch launch() const {
        return [jobs = jobs](const QObject* guard, std::function<AlignOutcome(std::stop_token)> work,
                             std::function<void(TaskResult<AlignOutcome>)> done) {
            auto state = std::make_shared<TaskHandle::State>();
            jobs->push_back({state, std::move(work), std::move(done), guard});
            return TaskHandle(state);
        };
    }
    /// Runs the job at `index` to its end and hands its result over, as the pool would.
    void land(std::size_t index) {
        // The job leaves the queue before it runs, because done may launch a new run and push into
        // the same deque. Later jobs move down by one: after land(0), the job that was at 1 is at
        // 0.
        Job job = std::move((*jobs)[index]);
        jobs->erase(jobs->begin() + static_cast<std::ptrdiff_t>(index));
        // Stands if the work throws a CancellationError, so a run that gives up reaches done as
        // stopped. Other exceptions pass through to the test.
        TaskResult<AlignOutcome> result = TaskResult<AlignOutcome>::stopped();
        try {
            result = TaskResult<AlignOutcome>::success(job.work(job.state->stop.get_token()));
        } catch (const base::CancellationError&) {
        }
        job.state->finished = true;
        if (job.guard) job.done(std::move(result));
    }
    // The index must name a job still in the queue, so ask before landing it.
    bool stopAsked(std::size_t index) const { return (*jobs)[index].state->stop.stop_requested(); }
};

/// An aligner that answers from tables keyed by the activity's name; the camera has a steady speed.
struct ScriptedAligner {
    // Answers for the clock placing and for the search. A name that is missing and a name mapped
    // to nullopt both mean that nothing was found.
    std::map<std::string, std::optional<ActivityAlignment>> align, search;
    // Passed on as the start of the camera signal. Left unset, the camera has no clock to derive a
    // clock offset from.
    std::optional<base::Date> clockStart;
    bool matches = true;

    // The lambdas copy the tables and flags as they are at this call, so fill them first; later
    // changes to the aligner have no effect. The copies also let a temporary ScriptedAligner
    // supply the calls.
    AlignerCalls calls() const {
        AlignerCalls calls;
        calls.signal = [clockStart = clockStart](const Ride&, double) {
            ActivityAligner::CameraSignal signal;
            signal.duration = 30;
            // Thirty equal values have no variation, so there is nothing to correlate and the
            // sheet gets no score from this signal.
            signal.speed.assign(30, 5);
            signal.clockStart = clockStart;
            return signal;
        };
        calls.match = [matches = matches](const ActivityAligner::CameraSignal& signal,
                                          const Activity&) -> std::optional<ActivityAligner::CameraSignal::Match> {
            if (!matches) return std::nullopt;
            return ActivityAligner::CameraSignal::Match{ActivityAligner::MatchKind::speed, signal.speed};
        };
        // The value tells whose signals arrived: ten times 2.0 for the activity named "b", ten
        // times 1.0 for another name.
        calls.reference = [](const Activity& activity, ActivityAligner::MatchKind) {
            return std::vector<double>(10, activity.name == "b" ? 2.0 : 1.0);
        };
        calls.align = [table = align](const ActivityAligner::CameraSignal&, const Activity& activity, std::stop_token) {
            return lookup(table, activity);
        };
        calls.search = [table = search](const ActivityAligner::CameraSignal&, const Activity& activity,
                                        std::stop_token) { return lookup(table, activity); };
        return calls;
    }
    // Finds the scripted answer by name, with nothing found as the answer for an unknown name.
    static std::optional<ActivityAlignment> lookup(const std::map<std::string, std::optional<ActivityAlignment>>& t,
                                                   const Activity& activity) {
        const auto found = t.find(activity.name);
        return found == t.end() ? std::nullopt : found->second;
    }
};

// A model with one clip and, until a test adds some, no activities. The clip is added after the
// base is constructed, since it goes into the base's model.
struct SheetFixture : ModelFixture {
    std::shared_ptr<RideItem> ride = addRide(30);

    // Appends an activity covering seconds 0 to 600. The name matters, being the key into the
    // aligner's tables, and so does the order of calls: without a link the sheet opens on the
    // first one added.
    std::shared_ptr<ActivityItem> addActivity(const std::string& name, base::Date start = base::Date{1'700'000'000}) {
        Activity activity(name, start);
        activity.times = {0, 600};
        auto item = std::make_shared<ActivityItem>(name + ".gpx", std::make_shared<const Activity>(activity));
        // Works on a copy of the list and sets it back whole, so the model takes the addition
        // through setActivities.
        auto list = model.activities();
        list.push_back(item);
        model.setActivities(std::move(list));
        return item;
    }
};

// Two placings are out at once, and the result must be that of the activity chosen last in both
// landing orders. The scripted answers differ in offset, method, clock offset and reference, so a
// stale value in one of them would show.
TEST(AlignSheetController, OverlappingRunsEndOnTheLatestWhicheverLandsFirst) {
    for (const bool latestFirst : {false, true}) {
        SCOPED_TRACE(latestFirst ? "latest lands first" : "stale lands first");
        SheetFixture f;
        const auto a = f.addActivity("a");
        const auto b = f.addActivity("b");
        ScriptedAligner aligner;
        aligner.align["a"] = placed(100, Method::gpsClock, 0.9, std::nullopt, 100);
        aligner.align["b"] = placed(250, Method::cameraClock, std::nullopt, std::nullopt, 240);
        ManualLaunch launch;
        AlignSheetController sheet(f.model, f.ride, aligner.calls(), launch.launch());

        sheet.load();  // no link: the first activity, placed automatically
        EXPECT_EQ(sheet.state().activityID, a->id());
        EXPECT_TRUE(sheet.state().working);
        sheet.chooseActivity(b->id());
        ASSERT_EQ(launch.jobs->size(), 2u);
        EXPECT_TRUE(launch.stopAsked(0));  // the newer run stops the older
        EXPECT_FALSE(launch.stopAsked(1));

        // Index 1 is the run for b. In the other round the stopped run for a lands first and must
        // leave the sheet waiting.
        launch.land(latestFirst ? 1 : 0);
        EXPECT_EQ(sheet.state().working, !latestFirst);  // after a stale one: still waiting for the latest
        // Whichever run went first, the one left over has moved to index 0.
        launch.land(0);
        EXPECT_FALSE(sheet.state().working);
        EXPECT_EQ(sheet.state().offset, 250);
        EXPECT_EQ(sheet.state().method, Method::cameraClock);
        EXPECT_EQ(sheet.state().clockOffset, 240);
        EXPECT_EQ(sheet.state().reference, std::vector<double>(10, 2.0));  // the chosen activity's signals
    }
}

// Each row scripts what the clocks and the search find, then names the expected placement and
// note. Automatic placing takes the clocks' answer and searches when there is none; search mode
// passes over the clocks, so 95 wins although the clocks offer 80. When nothing is found, the
// offset of 7 and the margin of 0.4 set by hand stay.
TEST(AlignSheetController, NotesSayWhatEachPlacingFoundAndTheCheckNoteIsForSearchesOnly) {
    const std::optional<std::string> none;
    // The align and search fields are the script, and the fields from offset on are the expected
    // state. Search results get the check note for a margin of 0.05 or a score of 0.45, while a
    // score of 0.7 with a margin of 0.3 passes without one.
    const struct Row {
        const char* name;
        PlaceMode mode;
        std::optional<ActivityAlignment> align;
        std::optional<ActivityAlignment> search;
        double offset;
        Method method;
        std::optional<double> margin;
        std::optional<std::string> note;
    } rows[] = {
        {"camera clock", PlaceMode::automatic, placed(80, Method::cameraClock), std::nullopt, 80, Method::cameraClock,
         std::nullopt, none},
        {"weak clock match", PlaceMode::automatic, placed(80, Method::gpsClock, 0.2), std::nullopt, 80,
         Method::gpsClock, std::nullopt, none},
        {"clocks fail, close rival", PlaceMode::automatic, std::nullopt, placed(90, Method::matched, 0.8, 0.05), 90,
         Method::matched, 0.05, std::string(kNoteCheck)},
        {"search, weak score", PlaceMode::search, placed(80, Method::gpsClock), placed(95, Method::matched, 0.45, 0.3),
         95, Method::matched, 0.3, std::string(kNoteCheck)},
        {"search, clear", PlaceMode::search, std::nullopt, placed(95, Method::matched, 0.7, 0.3), 95, Method::matched,
         0.3, none},
        {"nothing at all", PlaceMode::automatic, std::nullopt, std::nullopt, 7, Method::manual, 0.4,
         std::string(kNoteOutsideActivity)},
        {"search finds nothing", PlaceMode::search, placed(80, Method::gpsClock), std::nullopt, 7, Method::manual, 0.4,
         std::string(kNoteNotFound)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SheetFixture f;
        f.addActivity("a");
        ScriptedAligner aligner;
        aligner.align["a"] = row.align;
        aligner.search["a"] = row.search;
        ManualLaunch launch;
        AlignSheetController sheet(f.model, f.ride, aligner.calls(), launch.launch());
        sheet.load();
        // With no link, load starts a placing of its own. Landing it here leaves the placing asked
        // for below as the queue's first job.
        launch.land(0);
        // A placement by hand with a note and a margin left over, then the placing asked for.
        sheet.edit([](AlignState& s) {
            s.offset = 7;
            s.anchor = 0;
            s.margin = 0.4;
            s.note = "old";
        });
        // The old note has to go at once, not when the result lands, or it would describe a
        // placement that is being replaced.
        sheet.place(row.mode);
        EXPECT_FALSE(sheet.state().note);  // cleared while it runs
        launch.land(0);
        EXPECT_FALSE(sheet.state().working);
        EXPECT_EQ(sheet.state().offset, row.offset);
        // The anchor was set to 0, away from the offset of 7, so this also shows that it follows
        // the offset in the rows that find nothing.
        EXPECT_EQ(sheet.state().anchor, row.offset);
        EXPECT_EQ(sheet.state().method, row.method);
        EXPECT_EQ(sheet.state().margin, row.margin);
        EXPECT_EQ(sheet.state().note, row.note);
    }
}

// The linked activity is the second in the list, so opening on it shows that the link decides. The
// link's stored score of 0.99 must not be shown again: the score comes from the signals once they
// are loaded, and these give none.
TEST(AlignSheetController, OpensOnTheLinkAndRecomputesItsScore) {
    SheetFixture f;
    f.addActivity("a");
    const auto b = f.addActivity("b", base::Date{1'700'000'000});
    f.ride->apply(DataLink{b->id(), placed(3, Method::gpsClock, 0.99, 0.2, 5)}, b->activity(), f.model.overlay().units);
    f.ride->setActivityGPS(true);
    ScriptedAligner aligner;
    // The camera's clock starts 40 s after the activity, which makes the clock offset 40 wherever
    // it is taken from the signal.
    aligner.clockStart = base::Date{1'700'000'000 + 40};
    ManualLaunch launch;
    AlignSheetController sheet(f.model, f.ride, aligner.calls(), launch.launch());
    sheet.load();
    EXPECT_EQ(sheet.state().activityID, b->id());
    EXPECT_EQ(sheet.state().offset, 3);
    EXPECT_EQ(sheet.state().anchor, 3);
    EXPECT_EQ(sheet.state().clockOffset, 5);
    EXPECT_TRUE(sheet.state().useActivityGPS);
    EXPECT_FALSE(sheet.state().working);  // loading signals is no placing
    EXPECT_EQ(statusText(sheet.state()), "GPS clock");
    // A run is queued even though the sheet does not count as working: it fetches the signals and
    // leaves the linked offset alone.
    ASSERT_EQ(launch.jobs->size(), 1u);
    launch.land(0);
    EXPECT_EQ(sheet.state().clockOffset, 5);  // a known clock offset is never replaced by the signal's
    EXPECT_FALSE(score(sheet.state()));       // a flat camera against a flat activity correlates nothing
    EXPECT_EQ(statusText(sheet.state()), "GPS clock");

    // Without one, the camera's clock gives it.
    sheet.edit([](AlignState& s) { s.clockOffset.reset(); });
    // Loading again with the clock offset cleared fills it in as camera start minus activity
    // start, 40 s here.
    sheet.loadSignals();
    launch.land(0);
    EXPECT_EQ(sheet.state().clockOffset, 40);
}

// The first half has no activity, so load and place launch nothing, and Done still calls back but
// links nothing. The second half destroys the sheet with a run in the queue.
TEST(AlignSheetController, WithoutAnActivityNothingRunsAndClosingStopsTheRun) {
    SheetFixture f;
    ManualLaunch launch;
    {
        AlignSheetController sheet(f.model, f.ride, ScriptedAligner{}.calls(), launch.launch());
        sheet.load();
        sheet.place(PlaceMode::search);
        EXPECT_TRUE(launch.jobs->empty());
        EXPECT_FALSE(sheet.state().working);
        EXPECT_FALSE(sheet.state().activityID);
        EXPECT_FALSE(doneArguments(sheet.state(), false));
        bool closed = false;
        sheet.done([&] { closed = true; });
        EXPECT_TRUE(closed);
        EXPECT_FALSE(f.ride->link());
    }
    f.addActivity("a");
    {
        AlignSheetController sheet(f.model, f.ride, ScriptedAligner{}.calls(), launch.launch());
        sheet.load();
        ASSERT_EQ(launch.jobs->size(), 1u);
    }
    EXPECT_TRUE(launch.stopAsked(0));
    // The work is still called although the sheet is destroyed, so it can rely on nothing but what
    // it holds itself; the null guard then skips done.
    launch.land(0);  // its result finds no sheet
}

/// The real aligner and the real model: Done is checked after the edit, its undo and its redo.
TEST(AlignSheetController, DoneIsOneUndoStepWithTheGPSChoice) {
    ModelFixture f;
    UndoManager manager;
    UndoTracker& tracker = UndoTracker::of(f.model);
    // Routes the model's undo steps to a manager whose counts the test can read.
    tracker.history().attach(&manager);
    const auto track = quarrow::testing::sharedFixture(kTrack);
    auto activity = std::make_shared<ActivityItem>(track, std::make_shared<const Activity>(ActivityFile::load(track)));
    f.model.setActivities({activity});
    RideShape shape;
    shape.chapters = {30};
    const auto ride = f.addRide(testing::makeRide(shape));  // no GPS, no clock
    // A second clip on the same activity, there to show that Done moves it by as much as the
    // edited clip.
    const auto along = f.addRide(testing::makeRide(shape));
    along->apply(DataLink{activity->id(), placed(70, Method::manual)}, activity->activity(), f.model.overlay().units);
    ride->apply(DataLink{activity->id(), placed(10, Method::manual)}, activity->activity(), f.model.overlay().units);
    // Time moves on so that the links just applied do not run into the step under test; the count
    // taken next is the baseline.
    f.scheduler.advance(0.3);
    const auto steps = manager.undoCount();

    // Without calls or a launcher passed in, the sheet uses its defaults, so from here on results
    // are waited for instead of landed.
    AlignSheetController sheet(f.model, ride);
    sheet.load();
    ASSERT_TRUE(testing::waitFor([&] { return sheet.state().signal != nullptr; }));
    EXPECT_EQ(sheet.others(), (std::vector<std::shared_ptr<RideItem>>{along}));
    // The nudge takes this clip from 10 to 20, so the other one is expected to go from 70 to 80.
    sheet.edit([](AlignState& s) {
        nudge(s, 10);
        s.useActivityGPS = true;
    });
    bool closed = false;
    sheet.done([&] { closed = true; });
    EXPECT_TRUE(closed);  // at once, before the commit has finished
    // The GPS choice follows the commit, so once it is set the new links are in place too.
    ASSERT_TRUE(testing::waitFor([&] { return ride->activityGPS(); }));
    f.scheduler.advance(0.3);

    // Shared by the checks after Done and after Redo, so both must give exactly the same state. An
    // ASSERT in here leaves the lambda, not the test.
    const auto edited = [&] {
        ASSERT_TRUE(ride->link());
        EXPECT_EQ(ride->link()->alignment.offset, 20);
        EXPECT_EQ(ride->link()->alignment.method, Method::manual);
        EXPECT_TRUE(ride->activityGPS());
        ASSERT_TRUE(along->link());
        EXPECT_EQ(along->link()->alignment.offset, 80);  // moved along by the same 10 s
    };
    edited();
    // The link, the other clip's move and the GPS choice make one step together, so a single undo
    // takes back all three.
    EXPECT_EQ(manager.undoCount(), steps + 1);
    tracker.history().undo();
    ASSERT_TRUE(ride->link());
    EXPECT_EQ(ride->link()->alignment.offset, 10);
    EXPECT_FALSE(ride->activityGPS());
    EXPECT_EQ(along->link()->alignment.offset, 70);
    tracker.history().redo();
    edited();
    // The manager is declared after the fixture and so destroyed before it; the history must let
    // go of it first.
    tracker.history().attach(nullptr);
}

// Unlinking does not wait for the signals: the run that load queued is never landed, yet the
// callback comes at once and the link, the GPS choice and the linked activity are gone.
TEST(AlignSheetController, UnlinkDropsTheLinkAndTheActivityGPS) {
    SheetFixture f;
    const auto a = f.addActivity("a");
    f.ride->apply(DataLink{a->id(), placed(3, Method::manual)}, a->activity(), f.model.overlay().units);
    f.ride->setActivityGPS(true);
    ManualLaunch launch;
    AlignSheetController sheet(f.model, f.ride, ScriptedAligner{}.calls(), launch.launch());
    sheet.load();
    bool closed = false;
    sheet.unlink([&] { closed = true; });
    EXPECT_TRUE(closed);
    EXPECT_FALSE(f.ride->link());
    EXPECT_FALSE(f.ride->activityGPS());
    EXPECT_FALSE(f.ride->linkedActivity());
}

// Done's pass is overtaken by an undo: the undo stays, the GPS choice that would follow the commit is left
// out, and Redo is still offered once the commit's step closes.
TEST(AlignSheetController, AnUndoBeforeDoneHasFinishedLeavesTheGPSChoiceOut) {
    ModelFixture f;
    UndoManager manager;
    UndoTracker& tracker = UndoTracker::of(f.model);
    tracker.history().attach(&manager);
    const auto track = quarrow::testing::sharedFixture(kTrack);
    auto activity = std::make_shared<ActivityItem>(track, std::make_shared<const Activity>(ActivityFile::load(track)));
    f.model.setActivities({activity});
    RideShape shape;
    shape.chapters = {30};
    const auto ride = f.addRide(testing::makeRide(shape));  // no GPS clock: Done corrects the camera's
    const auto sameCamera = f.addRide(testing::makeRide(shape));
    // Offset and clock offset are equal, so the clip sits exactly where the camera's clock puts it
    // until the edit below.
    ride->apply(DataLink{activity->id(), placed(10, Method::cameraClock, {}, {}, 10)}, activity->activity(),
                f.model.overlay().units);
    sameCamera->apply(DataLink{activity->id(), placed(70, Method::cameraClock, {}, {}, 70)}, activity->activity(),
                      f.model.overlay().units);
    f.scheduler.advance(0.3);
    const auto steps = manager.undoCount();

    ManualLaunch launch;
    AlignSheetController sheet(f.model, ride, ScriptedAligner{}.calls(), launch.launch());
    sheet.load();
    // An offset of 200 against a clock offset of 10 is 190 s apart, well over the minute beyond
    // which Done corrects a clock. With no GPS clock in the clip, it is the camera's that gets
    // corrected.
    sheet.edit([](AlignState& s) {
        set(s, 200);  // far from the clock: the camera's clock is corrected and its other clip placed again
        s.useActivityGPS = true;
    });
    ASSERT_TRUE(doneArguments(sheet.state(), false)->correctCamera);
    sheet.done([] {});
    // The commit's pass has to be under way here, or the undo below would come after Done and not
    // overtake it.
    ASSERT_EQ(f.model.aligning(), 1);
    tracker.history().undo();
    // The checks wait for the pass to end, since it is at its end that the GPS choice could still
    // be applied.
    ASSERT_TRUE(testing::waitFor([&] { return f.model.aligning() == 0; }));
    EXPECT_FALSE(ride->activityGPS());
    EXPECT_EQ(ride->link()->alignment.offset, 10);
    // Lets the commit's step close. After that the undo count is back at the baseline and one step
    // is left to redo.
    f.scheduler.advance(0.3);
    EXPECT_EQ(manager.undoCount(), steps);
    EXPECT_EQ(manager.redoCount(), 1u);
    tracker.history().attach(nullptr);
}

/// What becomes of work under a change: `WorkFate`'s, and dropped (it lands nothing).
enum class Fate { dropped, placedAgain, lands };

// What becomes of the sheet's placing run under each change of the project, and what the user keeps: the
// sheet shows only a placing of its own clip in its own project, and Done links nothing elsewhere.
TEST(AlignSheetController, APlacingUnderEachChangeOfTheProject) {
    using testing::ProjectChange;
    // Saving elsewhere keeps the running project, so the placing lands. Undo keeps the project but
    // changes what the run had read, so it is placed again. The other changes leave or reopen the
    // project, and the result is dropped.
    const std::map<ProjectChange, Fate> fates = {
        {ProjectChange::newProject, Fate::dropped}, {ProjectChange::open, Fate::dropped},
        {ProjectChange::saveAs, Fate::lands},       {ProjectChange::rename, Fate::dropped},
        {ProjectChange::copyMedia, Fate::dropped},  {ProjectChange::undo, Fate::placedAgain},
    };
    // The clocks alone, 7 s on: a placing that tells itself apart from the import's link.
    AlignerCalls calls = AlignerCalls::library();
    // Replaces the clock placing alone and keeps the library's other calls. If the camera starts
    // 100 s after the activity, it answers an offset of 107 and a clock offset of 100. It reads
    // clockStart unchecked, so the clip must have a clock.
    calls.align = [](const ActivityAligner::CameraSignal& signal, const Activity& activity, std::stop_token) {
        const double clock = *signal.clockStart - activity.start;
        return std::optional(placed(clock + 7, Method::gpsClock, {}, {}, clock));
    };
    for (const ProjectChange change : testing::kProjectChanges) {
        SCOPED_TRACE(testing::nameOf(change));
        testing::LinkedTrip trip;
        ASSERT_TRUE(trip.link);
        auto& model = trip.model;
        if (change == ProjectChange::rename) trip.copyMediaIn();  // so that the rename reopens the project
        if (change == ProjectChange::undo) {
            trip.activity->setTimeShift(30);  // the step the undo takes back while the clip is placed
            trip.scheduler.advance(0.3);
        }
        // Marks the sheet as open in the model; whether this id survives the change shows whether
        // the sheet stays or closes.
        model.setAlignRideID(trip.ride->id());
        ManualLaunch launch;
        AlignSheetController sheet(model, trip.ride, calls, launch.launch());
        sheet.load();
        // The clip is already linked, so this first run loads signals. Landing it makes the
        // placing started next the one job in the queue while the project changes.
        launch.land(0);
        // Kept to compare with later: a dropped placing must leave the offset as it was on
        // opening.
        const AlignState opened = sheet.state();
        sheet.place(PlaceMode::automatic);
        ASSERT_EQ(launch.jobs->size(), 1u);

        // Opening, renaming and copying media report back through a callback, so the test waits
        // for each to finish before the held placing lands.
        switch (change) {
        case ProjectChange::newProject:
            trip.session().newProject();
            break;
        case ProjectChange::open: {
            bool opened = false;
            trip.session().open(ProjectDocument(), std::nullopt, [&] { opened = true; });
            ASSERT_TRUE(testing::waitFor([&] { return opened; }));
            break;
        }
        case ProjectChange::saveAs:
            ASSERT_TRUE(trip.session().saveProject(trip.scratch / "Elsewhere.json"));
            break;
        case ProjectChange::rename: {
            std::optional<bool> renamed;
            trip.session().renameProject("Alps", [&](bool ok) { renamed = ok; });
            ASSERT_TRUE(testing::waitFor([&] { return renamed.has_value(); }));
            ASSERT_TRUE(*renamed);
            break;
        }
        case ProjectChange::copyMedia: {
            bool copied = false;
            MediaLibrary::of(model).copyMediaIntoProject([&] { copied = true; });
            ASSERT_TRUE(testing::waitFor([&] { return copied; }));
            break;
        }
        case ProjectChange::undo:
            UndoTracker::of(model).history().undo();
            break;
        }
        // The held run comes back only now, into whatever the change has made of the project.
        launch.land(0);

        const Fate fate = fates.at(change);
        if (fate == Fate::dropped) {
            EXPECT_FALSE(sheet.state().working);
            EXPECT_EQ(sheet.state().offset, opened.offset) << "nothing of the project left is shown";
            EXPECT_EQ(model.alignRideID(), std::nullopt) << "the sheet closes";
            sheet.done([] {});
            EXPECT_EQ(trip.ride->link(), trip.link) << "Done links nothing in the project left";
            // A dropped run must not leave a work step open in the undo history.
            EXPECT_EQ(UndoTracker::of(model).openWorkStepsForTesting(), 0);
            // A project without clips has no link to compare. Otherwise the clip is taken from the
            // model, because trip.ride belongs to the project that was left.
            if (!model.rides().empty()) {
                ASSERT_TRUE(model.rides().front()->link());
                EXPECT_EQ(model.rides().front()->link()->alignment, trip.link->alignment)
                    << "the reopened project keeps the link it had";
            }
            continue;
        }
        if (fate == Fate::placedAgain) {
            // The run read the activity as it was before the undo: it runs again from what the undo put back.
            EXPECT_TRUE(sheet.state().working);
            // Landing the outdated run has launched a new one, again at index 0.
            ASSERT_EQ(launch.jobs->size(), 1u);
            launch.land(0);
        }
        ASSERT_FALSE(sheet.state().working);
        ASSERT_TRUE(sheet.state().signal && sheet.state().clockOffset);
        // Read after the change, so in the undo case the expected clock offset comes from the
        // activity the undo put back.
        const double clock = *sheet.state().signal->clockStart - trip.activity->activity()->start;
        EXPECT_NEAR(*sheet.state().clockOffset, clock, 1e-9);
        EXPECT_NEAR(sheet.state().offset, clock + 7, 1e-9);
        EXPECT_EQ(model.alignRideID(), trip.ride->id()) << "the sheet stays";
        sheet.done([] {});
        // Done calls back before its commit has finished, so the link is read once no pass is
        // running.
        ASSERT_TRUE(testing::waitFor([&] { return model.aligning() == 0; }));
        ASSERT_TRUE(trip.ride->link());
        EXPECT_NEAR(trip.ride->link()->alignment.offset, clock + 7, 1e-9);
    }
}

}  // namespace
}  // namespace quarrow::app
