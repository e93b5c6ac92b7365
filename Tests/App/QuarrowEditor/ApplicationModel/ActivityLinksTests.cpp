/*
 * Exercises how clips get linked to activities: choosing the best placement, committing one with a
 * correction of a clock, redating, importing and removing an activity. A correction or redating
 * changes clocks and links first and then runs a relinking pass, which ends later through `done`;
 * meanwhile `aligning` counts it and an undo step is held open. Later tests strike in that gap
 * with an undo or another change of the project, and check that the pass lands only where it still
 * belongs. UndoLinkFixture adds a real undo manager, and LinkedTrip a saved project with a gate
 * that holds the pass.
 */
#include "ApplicationModel/ActivityLinks.h"

#include "ApplicationModel/UndoTracker.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowEditor/ApplicationModel/LinkedTrip.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/ProjectChanges.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace quarrow::app {
namespace {

using Method = ActivityAlignment::Method;
using testing::LinkedTrip;
using testing::ModelFixture;
using testing::RideShape;

constexpr const char* kTrack = "activities/gpx/korita-zbevnica.gpx";

// `offset` is where the clip starts in the activity and `clockOffset` is where a clock would put
// it. The difference between the two is the error that a clock correction takes out.
ActivityAlignment placed(double offset, Method method, std::optional<double> score = std::nullopt,
                         std::optional<double> clockOffset = std::nullopt) {
    ActivityAlignment a;
    a.offset = offset;
    a.method = method;
    a.score = score;
    a.clockOffset = clockOffset;
    return a;
}

/// A ride without a GPS clock (so a camera clock correction reaches it) from the camera named `device`.
std::shared_ptr<const Ride> cameraRide(std::optional<std::string> device = std::nullopt,
                                       std::optional<base::Date> created = std::nullopt) {
    RideShape shape;
    shape.chapters = {30};
    // Left empty, the ride has no clock at all, so a relinking pass finds nothing to place it by.
    shape.creationDate = created;
    auto ride = testing::makeRide(shape);
    // The camera's name is set on a copy of the telemetry, and the ride is then built anew around
    // that copy with its other parts carried over.
    Telemetry telemetry = ride->telemetry();
    telemetry.deviceName = std::move(device);
    return std::make_shared<const Ride>(ride->name(), ride->chapters(), ride->naturalSize(), ride->preferredTransform(),
                                        ride->frameRate(), ride->creationDate(), std::move(telemetry), std::nullopt, 0,
                                        RideExtras{});
}

struct LinkFixture : ModelFixture {
    // Loads the same track each time, yet each item has an id of its own. Two calls therefore give
    // two activities with equal data that links can still tell apart.
    std::shared_ptr<ActivityItem> addActivity() {
        auto item = std::make_shared<ActivityItem>(
            quarrow::testing::sharedFixture(kTrack),
            std::make_shared<const Activity>(ActivityFile::load(quarrow::testing::sharedFixture(kTrack))));
        auto list = model.activities();
        list.push_back(item);
        model.setActivities(std::move(list));
        return item;
    }
    // Puts the link on the ride directly, past ActivityLinks, so that setting up a test starts no
    // relinking pass and corrects no clock.
    void link(const std::shared_ptr<RideItem>& ride, const ActivityItem& activity, ActivityAlignment alignment) {
        ride->apply(DataLink{activity.id(), alignment}, activity.activity(), model.overlay().units);
    }
};

// A placement from the data starts at 1 and one from the camera's clock at 0, and half the score
// is added, a missing score adding nothing. So 1 + 0.6 / 2 = 1.3, 0 + 0.9 / 2 = 0.45 and 1 - 0.4 /
// 2 = 0.8. With a score of at most 1, the camera's clock gets no further than 0.5.
TEST(ActivityLinks, RatingPrefersTheDataOverTheCameraClockAndTheFirstActivityOnATie) {
    const struct {
        ActivityAlignment placement;
        double rating;
    } ratings[] = {
        {placed(0, Method::gpsClock), 1},
        {placed(0, Method::matched), 1},
        {placed(0, Method::cameraClock), 0},
        {placed(0, Method::matched, 0.6), 1.3},
        {placed(0, Method::cameraClock, 0.9), 0.45},
        {placed(0, Method::matched, -0.4), 0.8},
    };
    for (const auto& row : ratings) {
        SCOPED_TRACE(base::storedText(row.placement.method));
        EXPECT_DOUBLE_EQ(linkRating(row.placement), row.rating);
    }

    const auto a = base::Uuid::random(), b = base::Uuid::random(), c = base::Uuid::random();
    // The order of the placements matters: in the second case all three rate 1, and the first is
    // kept.
    const struct {
        const char* name;
        std::vector<std::pair<base::Uuid, std::optional<ActivityAlignment>>> placements;
        std::optional<base::Uuid> winner;
    } choices[] = {
        {"matched 0.6 over camera clock 0.9",
         {{a, placed(1, Method::cameraClock, 0.9)}, {b, placed(2, Method::matched, 0.6)}},
         b},
        {"equal ratings: the first activity",
         {{a, placed(1, Method::gpsClock)}, {b, placed(2, Method::matched)}, {c, placed(3, Method::gpsClock)}},
         a},
        {"an activity that places nothing is passed over", {{a, std::nullopt}, {b, placed(2, Method::cameraClock)}}, b},
        {"nothing placed", {{a, std::nullopt}}, std::nullopt},
    };
    for (const auto& row : choices) {
        SCOPED_TRACE(row.name);
        const auto link = bestLink(row.placements);
        // Checked before the comparison, which reads the winner whenever there is a link.
        ASSERT_EQ(link.has_value(), row.winner.has_value());
        if (link) {
            EXPECT_EQ(link->activityID, *row.winner);
        }
    }
}

TEST(ActivityLinks, CameraCorrectionMovesEveryClipOfTheCameraWithoutGPSAndRelinksThoseNotSetByHand) {
    LinkFixture f;
    const auto activity = f.addActivity();
    const auto ride = f.addRide(cameraRide("HERO9"));
    const auto matched = f.addRide(cameraRide("HERO9"));
    const auto byHand = f.addRide(cameraRide("HERO9"));
    const auto otherCamera = f.addRide(cameraRide("HERO11"));
    f.link(matched, *activity, placed(300, Method::matched, 0.7, 310));
    f.link(byHand, *activity, placed(400, Method::manual, std::nullopt, 410));

    bool done = false;
    // The clip was placed at 125 where the camera's clock said 130, so that clock is corrected by
    // 125 - 130 = -5 s. The two flags ask for the camera's correction and against the activity's.
    ActivityLinks::of(f.model).commitAlignment(ride, activity->id(), placed(125, Method::matched, 0.8, 130), true,
                                               false, {byHand}, [&] { done = true; });
    EXPECT_EQ(UndoTracker::of(f.model).openWorkStepsForTesting(), 1);  // held open across the relinking
    ASSERT_TRUE(testing::waitFor([&] { return done; }));

    EXPECT_DOUBLE_EQ(ride->clockCorrection(), -5);
    EXPECT_DOUBLE_EQ(matched->clockCorrection(), -5);
    EXPECT_DOUBLE_EQ(byHand->clockCorrection(), -5);
    // The device name alone sets this clip apart from the others, so it shows that the correction
    // stays with one camera.
    EXPECT_DOUBLE_EQ(otherCamera->clockCorrection(), 0);
    ASSERT_TRUE(ride->link());
    // 130 - 5: after the correction the clock agrees with the placement, which itself has not
    // moved.
    EXPECT_EQ(ride->link()->alignment.clockOffset, 125);
    EXPECT_EQ(ride->link()->alignment.offset, 125);
    // The clip set by hand keeps its link unmoved (the camera correction ignores the clips to move along);
    // the matched one was unlinked, and with no clock left to place it stays so.
    ASSERT_TRUE(byHand->link());
    EXPECT_EQ(byHand->link()->alignment, placed(400, Method::manual, std::nullopt, 410));
    EXPECT_FALSE(matched->link());
    EXPECT_EQ(f.model.aligning(), 0);
    EXPECT_EQ(UndoTracker::of(f.model).openWorkStepsForTesting(), 0);
}

TEST(ActivityLinks, ActivityCorrectionShiftsTheActivityAndLowersTheOtherClipsClockOffsets) {
    LinkFixture f;
    const auto activity = f.addActivity();
    const auto ride = f.addRide(cameraRide());
    const auto other = f.addRide(cameraRide());
    f.link(other, *activity, placed(40, Method::matched, 0.5, 50));
    // Taken before the commit, which moves the activity's start.
    const auto start = activity->activity()->start;

    bool done = false;
    // This time the activity's clock takes the blame: its start moves by 120 - 100 = 20 s, and the
    // ride's own clock is left alone.
    ActivityLinks::of(f.model).commitAlignment(ride, activity->id(), placed(100, Method::matched, 0.8, 120), false,
                                               true, {}, [&] { done = true; });
    ASSERT_TRUE(testing::waitFor([&] { return done; }));

    EXPECT_DOUBLE_EQ(activity->timeShift(), 20);
    EXPECT_DOUBLE_EQ(activity->activity()->start - start, 20);
    ASSERT_TRUE(other->link());
    EXPECT_EQ(other->link()->alignment.offset, 40);
    // The activity now starts 20 s later, so the clip's clock falls 20 s less far into it: 50 - 20
    // = 30. Its place in the recorded data, 40, is the same as before.
    EXPECT_EQ(other->link()->alignment.clockOffset, 30);
    // The clip has to follow to the shifted data, or it would go on reading times from the old
    // start.
    EXPECT_EQ(other->linkedActivity(), activity->activity());
    ASSERT_TRUE(ride->link());
    EXPECT_EQ(ride->link()->alignment.clockOffset, 100);
    EXPECT_DOUBLE_EQ(ride->clockCorrection(), 0);
    EXPECT_EQ(UndoTracker::of(f.model).openWorkStepsForTesting(), 0);
}

TEST(ActivityLinks, MovingAlongMakesTheClipsManualAndAnUnknownActivityChangesNothing) {
    LinkFixture f;
    const auto activity = f.addActivity();
    const auto ride = f.addRide(cameraRide());
    const auto along = f.addRide(cameraRide());
    const auto elsewhere = f.addRide(cameraRide());
    f.link(ride, *activity, placed(10, Method::cameraClock, std::nullopt, 10));
    f.link(along, *activity, placed(70, Method::cameraClock, 0.3, 70));
    // `elsewhere` comes from the same camera but has no link, so it is not offered among the clips
    // to move along, and neither is the ride itself.
    EXPECT_EQ(ActivityLinks::of(f.model).sameCameraClips(*ride), (AppModel::Items<RideItem>{along}));

    bool done = false;
    // The random id names no activity in the project. `done` is then called before this returns,
    // which is why nothing waits for it, and the ride keeps its old link.
    ActivityLinks::of(f.model).commitAlignment(ride, base::Uuid::random(), placed(99, Method::manual), false, false,
                                               {along}, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(ride->link()->alignment.offset, 10);

    done = false;
    ActivityLinks::of(f.model).commitAlignment(ride, activity->id(), placed(14, Method::manual), false, false,
                                               {along, elsewhere}, [&] { done = true; });
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    // The ride went from 10 to 14, so this clip moves by the same 4 s, from 70 to 74. Moved like
    // this it counts as set by hand and loses its score, but it keeps its clock offset, since no
    // clock was corrected.
    EXPECT_EQ(along->link()->alignment, placed(74, Method::manual, std::nullopt, 70));
    // It was named among the clips to move, but without a link there is nothing to move, and none
    // is made for it.
    EXPECT_FALSE(elsewhere->link());
    // No clock offset given and no correction asked: stored as given.
    EXPECT_EQ(ride->link()->alignment, placed(14, Method::manual));
}

TEST(ActivityLinks, RedatingAnActivityRelinksItsAutomaticClipsAndMovesThoseSetByHandWithIt) {
    LinkFixture f;
    const auto activity = f.addActivity();
    // Holds the same data as the first, so the clip linked to it shows that the id decides which
    // clips a redating touches.
    const auto another = f.addActivity();
    const auto byHand = f.addRide(cameraRide());
    const auto matched = f.addRide(cameraRide());
    const auto elsewhere = f.addRide(cameraRide());
    f.link(byHand, *activity, placed(100, Method::manual));
    f.link(matched, *activity, placed(200, Method::matched, 0.9));
    f.link(elsewhere, *another, placed(300, Method::matched, 0.9));
    const auto start = byHand->alignedStart();
    ASSERT_TRUE(start);

    bool done = false;
    ActivityLinks::of(f.model).setTimeShift(activity, 30, [&] { done = true; });
    EXPECT_EQ(UndoTracker::of(f.model).openWorkStepsForTesting(), 1);
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    EXPECT_DOUBLE_EQ(activity->timeShift(), 30);
    ASSERT_TRUE(byHand->link());
    // The offset counts from the activity's start, so it stays at 100 while the clip's real start
    // moves on by the 30 s.
    EXPECT_EQ(byHand->link()->alignment.offset, 100);
    ASSERT_TRUE(byHand->alignedStart());
    EXPECT_DOUBLE_EQ(*byHand->alignedStart() - *start, 30);
    // Without a clock nothing places the matched clip again.
    EXPECT_FALSE(matched->link());
    ASSERT_TRUE(elsewhere->link());
    EXPECT_EQ(elsewhere->link()->activityID, another->id());
    EXPECT_EQ(UndoTracker::of(f.model).openWorkStepsForTesting(), 0);
    EXPECT_EQ(f.model.aligning(), 0);
}

TEST(ActivityLinks, GPSChoiceAnnouncesItsSourceAndRemovingTheActivityReturnsToTheCamera) {
    LinkFixture f;
    const auto activity = f.addActivity();
    const auto ride = f.addRide(cameraRide());
    f.link(ride, *activity, placed(0, Method::manual));

    // Choosing what is already in use has to stay silent, so a toast is expected only from the
    // real change below.
    ActivityLinks::of(f.model).useActivityGPS(ride, false);  // already so: nothing said
    EXPECT_FALSE(f.model.toast());
    ActivityLinks::of(f.model).useActivityGPS(ride, true);
    EXPECT_EQ(f.model.toast(), "ride now uses korita-zbevnica.gpx's GPS");
    EXPECT_TRUE(ride->activityGPS());

    ActivityLinks::of(f.model).remove(activity);
    EXPECT_FALSE(ride->link());
    // The choice goes with the link: with no activity left to read from, the ride is back on its
    // camera's GPS.
    EXPECT_FALSE(ride->activityGPS());
    EXPECT_TRUE(f.model.activities().empty());
    // Said, with Undo at hand.
    EXPECT_EQ(f.model.toast(),
              "Removed \u201c" + isolatedName(activity->activity()->name) + "\u201d and its link to 1 ride");
    EXPECT_TRUE(f.model.toastUndo());
}

TEST(ActivityLinks, ImportAddsEachFileOnceAndNamesEachThatFails) {
    LinkFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    const auto track = quarrow::testing::sharedFixture(kTrack);
    // Leads to the same file by another spelling of the path, so duplicates have to be found by
    // the file and not by the text of its path.
    const auto detour = track.parent_path() / ".." / "gpx" / track.filename();
    std::filesystem::create_directories(scratch / "sub");
    const auto broken = scratch / "broken.fit";
    const auto alsoBroken = scratch / "empty.gpx";
    { std::ofstream(broken) << "not a fit file"; }
    { std::ofstream(alsoBroken) << ""; }
    // Gives a relinking pass a clip to work on, so that the absence of a pass further down is not
    // for want of clips.
    f.addRide(cameraRide());

    bool done = false;
    // The track comes in three times, twice under its own path and once under the detour, and has
    // to end up as one activity. The broken file in between must not stop those after it.
    MediaLibrary::of(f.model).importActivities({track, detour, broken, track, alsoBroken}, [&] { done = true; });
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    ASSERT_EQ(f.model.activities().size(), 1u);
    ASSERT_TRUE(f.model.errorMessage());
    EXPECT_EQ(f.model.errorTitle(), "Couldn't import");
    // Both failures share one message, in the order the files were given. The marks around each
    // name are Unicode isolates, which keep a right-to-left file name from rearranging the text
    // around it.
    EXPECT_EQ(*f.model.errorMessage(),
              "\u2068broken.fit\u2069: not a FIT file.\n"
              "\u2068empty.gpx\u2069: the file is empty.");
    EXPECT_EQ(f.model.importing(), 0);
    EXPECT_EQ(f.model.aligning(), 0);

    // Everything already there: no pass starts.
    int passes = 0;
    // A pass raises and lowers `aligning`, so even a single change of that field would show that
    // one had begun.
    QObject::connect(&f.model, &AppModel::changed, [&](AppModel::Field field) {
        if (field == AppModel::Field::aligning) ++passes;
    });
    done = false;
    MediaLibrary::of(f.model).importActivities({detour}, [&] { done = true; });
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    EXPECT_EQ(f.model.activities().size(), 1u);
    EXPECT_EQ(passes, 0);
}

TEST(ActivityLinks, APassEndingAfterAnotherProjectWasTakenUpAppliesNothing) {
    LinkFixture f;
    const auto activity = f.addActivity();
    // The camera's clock puts both clips a minute into the activity.
    const auto when = activity->activity()->start + 60;
    const auto kept = f.addRide(cameraRide(std::nullopt, when));
    const auto dropped = f.addRide(cameraRide(std::nullopt, when));

    bool done = false;
    // First the same work in an undisturbed project, to show that such a clip does get linked.
    // Without it, the missing link at the end would prove nothing.
    ActivityLinks::of(f.model).autoLink({kept}, std::nullopt, [&] { done = true; });
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    ASSERT_TRUE(kept->link());
    EXPECT_EQ(kept->link()->activityID, activity->id());

    done = false;
    ActivityLinks::of(f.model).autoLink({dropped}, std::nullopt, [&] { done = true; });
    EXPECT_EQ(f.model.aligning(), 1);
    // Called while `aligning` still counts the pass, so its result comes back to a project that is
    // no longer the one it was started for. It must still call `done` and bring the count back to
    // zero.
    f.model.nextProjectGeneration();
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    EXPECT_FALSE(dropped->link());
    EXPECT_EQ(f.model.aligning(), 0);
}

/// A project whose history is bound to a real undo manager, with an activity and clips its camera clock places.
struct UndoLinkFixture : LinkFixture {
    UndoManager manager;
    std::shared_ptr<ActivityItem> activity = addActivity();
    base::Date start = activity->activity()->start;

    UndoLinkFixture() { UndoTracker::of(model).history().attach(&manager); }
    // The manager is a member and is destroyed before the model in the base, so the history has to
    // let go of it here, or it would stay bound to an object that is gone.
    ~UndoLinkFixture() { UndoTracker::of(model).history().attach(nullptr); }
    UndoHistory<ProjectSnapshot>& history() { return UndoTracker::of(model).history(); }
    ProjectSnapshot snapshot() const { return UndoTracker::of(model).undoSnapshot(); }
    const AppModel::Items<RideItem>& rides() const { return model.rides(); }
    std::shared_ptr<RideItem> linkedRide(std::optional<std::string> device, double secondsIn) {
        // The creation date lies `secondsIn` after the activity's start, and that camera clock is
        // what the pass places the clip by.
        const auto ride = addRide(cameraRide(std::move(device), start + secondsIn));
        bool done = false;
        ActivityLinks::of(model).autoLink({ride}, std::nullopt, [&] { done = true; });
        // The pass is over before the ride is handed back, so a test that starts another one has
        // only that one running.
        EXPECT_TRUE(testing::waitFor([&] { return done; }));
        EXPECT_TRUE(ride->link());
        return ride;
    }
};

// Undo pressed while a correction's relinking pass runs takes back what the correction changed so far; the
// pass then lands nothing, and the correction's undo step closes as no new step, so Redo stays offered.
TEST(ActivityLinks, AnUndoDuringARelinkingPassIsNotUndoneAgain) {
    using Correct = std::function<void(UndoLinkFixture&, std::function<void()> done)>;
    const auto aligned = [](bool camera, bool activity) -> Correct {
        // Captures by value, as the function returned here is kept in the table and called after
        // aligned() has ended.
        return [=](UndoLinkFixture& f, std::function<void()> done) {
            // Placed at 50 against a clock offset of 60, so there is an error of 10 s to take out:
            // -10 s when only the camera is corrected, +10 s when only the activity is. The clip
            // it is done for is the first one the row has set up.
            ActivityLinks::of(f.model).commitAlignment(f.rides().front(), f.activity->id(),
                                                       placed(50, Method::manual, {}, 60), camera, activity, {},
                                                       std::move(done));
        };
    };
    const struct Row {
        const char* name;
        std::function<void(UndoLinkFixture&)> setUp;
        Correct correct;
    } rows[] = {
        {"Adjust Activity Time", [](UndoLinkFixture& f) { f.linkedRide(std::nullopt, 60); },
         [](UndoLinkFixture& f, std::function<void()> done) {
             ActivityLinks::of(f.model).setTimeShift(f.activity, 30, std::move(done));
         }},
        {"Done correcting the camera's clock",
         [](UndoLinkFixture& f) {
             f.linkedRide("HERO9", 60);
             f.linkedRide("HERO9", 120);  // placed again from its corrected clock
         },
         aligned(true, false)},
        {"Done correcting the activity's clock",
         [](UndoLinkFixture& f) {
             f.linkedRide(std::nullopt, 60);
             f.addRide(cameraRide(std::nullopt, f.start + 200));  // unlinked: tried on the moved activity
         },
         aligned(false, true)},
        {"Done correcting both clocks: no pass starts after the undo",
         [](UndoLinkFixture& f) {
             f.linkedRide("HERO9", 60);
             f.linkedRide("HERO9", 120);
             f.addRide(cameraRide(std::nullopt, f.start + 200));
         },
         aligned(true, true)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UndoLinkFixture f;
        row.setUp(f);
        // Lets the edits of the setup be recorded before the snapshot, so that the undo below
        // takes back the correction and nothing earlier.
        f.scheduler.advance(0.3);
        const ProjectSnapshot before = f.snapshot();
        bool done = false;
        row.correct(f, [&] { done = true; });
        // The rest means something only if the undo falls inside the pass, so a correction that
        // finished at once stops the test here.
        ASSERT_FALSE(done) << "the pass runs";
        // Counted while the correction's step is still open and not yet among the manager's steps.
        // That is why the count is the same after the undo and one higher after the redo at the
        // end.
        const auto steps = f.manager.undoCount();
        // Taken in the middle of the pass, so it holds the changed clocks and the links as they
        // stood before the pass placed anything again.
        const ProjectSnapshot corrected = f.snapshot();
        f.history().undo();
        EXPECT_TRUE(f.snapshot() == before) << "the links and clocks are back where they were";
        ASSERT_TRUE(f.history().canRedo());

        ASSERT_TRUE(testing::waitFor([&] { return done; }));
        EXPECT_TRUE(f.snapshot() == before) << "the pass put back nothing the undo took away";
        EXPECT_EQ(f.model.aligning(), 0);
        EXPECT_EQ(UndoTracker::of(f.model).openWorkStepsForTesting(), 0);
        // Gives the closed work step time to be recorded if it had anything new to record. A new
        // step would have cleared Redo, so the counts are read only after this.
        f.scheduler.advance(0.3);
        EXPECT_EQ(f.manager.undoCount(), steps);
        EXPECT_EQ(f.manager.redoCount(), 1u) << "the closing work step recorded nothing new";

        // Redo puts back what the undo took: the correction as far as it had come.
        f.history().redo();
        EXPECT_TRUE(f.snapshot() == corrected);
        f.scheduler.advance(0.3);
        EXPECT_EQ(f.manager.undoCount(), steps + 1);
    }
}

TEST(ActivityLinks, WorkOnARideOrActivityTheProjectLacksChangesNothing) {
    LinkFixture f;
    const auto activity = f.addActivity();
    const auto gone = std::make_shared<RideItem>(cameraRide());  // as a sheet holds a ride an undo took away
    bool done = false;
    // The call asks for the activity's clock to be moved by 60 - 50 = 10 s. If the ride were
    // looked up only after that correction, the activity would show a shift.
    ActivityLinks::of(f.model).commitAlignment(gone, activity->id(), placed(50, Method::manual, {}, 60), false, true,
                                               {}, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(activity->timeShift(), 0);
    EXPECT_FALSE(gone->link());

    // Has the same file and the same data as the activity in the project but is a separate item,
    // so belonging to the project has to be judged by the item and not by the path.
    const auto elsewhere = std::make_shared<ActivityItem>(activity->url(), activity->activity());
    done = false;
    ActivityLinks::of(f.model).setTimeShift(elsewhere, 30, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(elsewhere->timeShift(), 0);
    EXPECT_EQ(f.model.aligning(), 0);
}

/// What becomes of work under a change: `WorkFate`'s, and dropped (it runs to its end and lands nothing).
enum class Fate { stopped, dropped, waitedFor, lands };

// What becomes of a relinking pass (Adjust Activity Time's) under each change of the project, and what the
// user keeps.
TEST(ActivityLinks, ARelinkingPassUnderEachChangeOfTheProject) {
    using testing::ProjectChange;
    // The split follows the items: a project that is left behind stops the pass, while one that is
    // only saved or moved elsewhere keeps its rides and activities, so the pass still has
    // somewhere to land.
    const std::map<ProjectChange, Fate> fates = {
        {ProjectChange::newProject, Fate::stopped},  {ProjectChange::open, Fate::stopped},
        {ProjectChange::saveAs, Fate::lands},        {ProjectChange::rename, Fate::lands},
        {ProjectChange::copyMedia, Fate::waitedFor}, {ProjectChange::undo, Fate::dropped},
    };
    for (const ProjectChange change : testing::kProjectChanges) {
        SCOPED_TRACE(testing::nameOf(change));
        // A new project for each change, with one ride linked to one activity, so no change sees
        // what the one before it did.
        LinkedTrip trip;
        ASSERT_TRUE(trip.link);
        auto& model = trip.model;
        bool passed = false;
        ActivityLinks::of(model).setTimeShift(trip.activity, 10, [&] { passed = true; });
        // The pass now stands at the gate, so the change below falls inside it however fast or
        // slow the machine is.
        ASSERT_TRUE(testing::waitFor([&] { return trip.gate.reached(); }));
        EXPECT_FALSE(trip.ride->link()) << "unlinked until the pass places it again";

        // Declared outside the switch because the wait after the gate opens reads it again.
        bool copied = false;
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
            // The media lie outside the folder: the project moves without a reopen.
            std::optional<bool> renamed;
            trip.session().renameProject("Alps", [&](bool ok) { renamed = ok; });
            ASSERT_TRUE(testing::waitFor([&] { return renamed.has_value(); }));
            ASSERT_TRUE(*renamed);
            break;
        }
        case ProjectChange::copyMedia:
            MediaLibrary::of(model).copyMediaIntoProject([&] { copied = true; });
            // The files are copied; the reopen, which makes new items of the rides, waits for the pass.
            ASSERT_TRUE(testing::waitFor([&] { return !model.copyStatus(); }));
            EXPECT_FALSE(copied);
            // Still the same item, which shows that the reopen has not happened yet although the
            // files are in place.
            EXPECT_EQ(model.rides().front(), trip.ride);
            break;
        case ProjectChange::undo:
            UndoTracker::of(model).history().undo();
            break;
        }

        // at() throws for a change that has no entry, so a new kind of change cannot pass without
        // a fate being decided for it.
        const Fate fate = fates.at(change);
        if (fate == Fate::stopped) {
            // Never let through the gate: the stop ends it, and it ends through its `done` all the same.
            ASSERT_TRUE(testing::waitFor([&] { return passed; }));
            EXPECT_EQ(model.aligning(), 0);
            // Both changes that stop the pass lead to a project without rides, so a ride found
            // here would have come over from the old one.
            EXPECT_THAT(model.rides(), ::testing::IsEmpty());
            EXPECT_FALSE(trip.ride->link()) << "nothing lands in the project left";
            EXPECT_EQ(trip.saved(trip.file), std::make_pair(true, 0.0)) << "the saved project is as it was";
            continue;
        }
        trip.gate.open();
        // The copy's own end is waited for only where it had to hold back its reopen; in the other
        // cases `copied` never turns true.
        ASSERT_TRUE(testing::waitFor([&] { return passed && (fate != Fate::waitedFor || copied); }));
        EXPECT_EQ(model.aligning(), 0);
        EXPECT_EQ(UndoTracker::of(model).openWorkStepsForTesting(), 0);
        ASSERT_EQ(model.rides().size(), 1u);
        ASSERT_EQ(model.activities().size(), 1u);
        // Read from the model again, since a reopen makes new items and the trip's own pointers
        // may belong to those it replaced.
        const auto ride = model.rides().front();
        const auto activity = model.activities().front();
        if (fate == Fate::dropped) {
            // What the undo put back stays, and Redo is still offered once the work's step closes.
            EXPECT_EQ(ride->link(), trip.link);
            EXPECT_EQ(activity->timeShift(), 0);
            // Time for the work's step to close. Had the pass changed anything after the undo,
            // that would be recorded here as a new step and Redo would be gone.
            trip.scheduler.advance(0.3);
            EXPECT_TRUE(UndoTracker::of(model).history().canRedo());
            continue;
        }
        ASSERT_TRUE(ride->link());
        // Compared with the activity just read from the model, so that the check also holds after
        // a reopen.
        EXPECT_EQ(ride->link()->activityID, activity->id());
        EXPECT_NE(ride->link(), trip.link) << "placed again on the shifted activity";
        EXPECT_EQ(activity->timeShift(), 10);
        if (fate == Fate::waitedFor) {
            // Landed before the reopen, which carried the link into the project it saved.
            EXPECT_NE(ride, trip.ride);
            // The second value is the activity's shift as the file has it: 10 s here, where it was
            // still 0 for a pass that was stopped.
            EXPECT_EQ(trip.saved(trip.file), std::make_pair(true, 10.0));
        } else {
            EXPECT_EQ(ride, trip.ride) << "the same items, wherever the files went";
        }
    }
}

}  // namespace
}  // namespace quarrow::app
