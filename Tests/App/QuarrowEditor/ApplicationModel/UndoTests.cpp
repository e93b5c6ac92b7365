/*
 * Tests the undo history from an edit on the model or an item to the restored state. The tracker
 * works with project snapshots: once edits have rested for a moment, a step is recorded in the
 * undo manager under a name found by comparing the state before with the state after. Undo and
 * redo then put such a state back and repair whatever depends on it, such as selections and the
 * active timeline. Time here is the fixture's scheduler, so a test must let an edit settle before
 * it counts steps or undoes.
 */
#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/ComparePair.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "ProjectFiles/ProjectSession.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace quarrow::app {
namespace {

using testing::ModelFixture;

TextOverlay title(std::string text) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::tag, 1, TextOverlay::Tint::accent,
                       {}, 1, 4);
}

/// A project of two rides on the timeline, a photo and an activity, with the history bound to a real
/// undo manager.
struct UndoProject : ModelFixture {
    UndoManager manager;
    // The members are set up in this order after the ModelFixture base, which is why they can
    // already call its addRide and addPhoto.
    std::shared_ptr<RideItem> first = addRide();
    std::shared_ptr<RideItem> second = addRide();
    std::shared_ptr<PhotoItem> photo = addPhoto();
    std::shared_ptr<ActivityItem> activity = std::make_shared<ActivityItem>(
        "/rides/a.gpx", std::make_shared<const Activity>("a", base::Date{1'700'000'000}), 0);

    // The history is attached last, so filling the project is no step and a test starts with an
    // undo count of 0.
    UndoProject() {
        model.setActivities({activity});
        TimelineSet::of(model).addToTimeline(first, false);
        TimelineSet::of(model).addToTimeline(second, false);
        UndoTracker::of(model).history().attach(&manager);
    }
    // Members are destroyed before the base, so the manager goes while the model still lives. The
    // history must let go of it first.
    ~UndoProject() { UndoTracker::of(model).history().attach(nullptr); }
    // Long enough for pending edits to become a step. A pause of 0.2 is too short, as
    // EditsRestingTogetherAreOneStep shows.
    void settle() { scheduler.advance(0.3); }
};

// In the table of snapshot fields the name is the step name that is expected; in the table of
// edits that make no step it is just a label for the trace.
struct Row {
    const char* name;
    std::function<void(UndoProject&)> edit;
};

// Every field a snapshot reads, changed alone: one step, under the rule's name, that undo takes back and
// redo makes again.
TEST(Undo, EachFieldASnapshotReadsIsOneNamedStepThatUndoAndRedoReplay) {
    // To cover a new snapshot field, add a row that changes this field alone. The name is compared
    // with the manager's action name to the letter, so it has to match the naming rule exactly.
    const std::vector<Row> rows = {
        {"Edit",
         [](UndoProject& p) {
             // Swapping the two rides adds and removes nothing, so it gets the general name
             // "Edit".
             p.model.setRides({p.second, p.first});
         }},
        {"Set In and Out", [](UndoProject& p) { p.first->setClipStart(5); }},
        {"Crop Video",
         [](UndoProject& p) {
             FramingSet framings;
             framings.set({1920, 1080}, Framing{0.2, 0, 1.5});
             p.first->setFramings(framings);
         }},
        {"Adjust Video",
         [](UndoProject& p) {
             // These adjustments belong to one ride. The same kind of value set as the project's
             // look is another step, "Adjust All Clips", further down.
             ImageAdjustments adjust;
             adjust.exposure = 1;
             p.first->setAdjust(adjust);
         }},
        {"Correct Clock", [](UndoProject& p) { p.first->setClockCorrection(2); }},
        {"Add Text", [](UndoProject& p) { p.first->setTexts({title("Pass")}); }},
        {"Change Photo Length", [](UndoProject& p) { p.photo->setDuration(7); }},
        {"Slow Zoom", [](UndoProject& p) { p.photo->setSlowZoom(false); }},
        {"Adjust Photo",
         [](UndoProject& p) {
             ImageAdjustments adjust;
             adjust.contrast = 10;
             p.photo->setAdjust(adjust);
         }},
        {"Crop Photo",
         [](UndoProject& p) {
             FramingSet framings;
             framings.set({1080, 1920}, Framing{0, 0.1, 2});
             p.photo->setFramings(framings);
         }},
        {"Adjust Activity Time", [](UndoProject& p) { p.activity->setTimeShift(3); }},
        {"Import", [](UndoProject& p) { p.addRide(); }},
        {"Remove Ride", [](UndoProject& p) { TimelineSet::of(p.model).remove(p.first); }},
        {"Remove Rides", [](UndoProject& p) { p.model.setRides({}); }},
        {"Remove Photo", [](UndoProject& p) { TimelineSet::of(p.model).remove(p.photo); }},
        {"Remove Activity", [](UndoProject& p) { p.model.setActivities({}); }},
        {"Add Clip", [](UndoProject& p) { TimelineSet::of(p.model).addToTimeline(p.photo); }},
        {"Delete Clip",
         [](UndoProject& p) {
             // A copy of the id, because the clip it is read from leaves the timeline during the
             // call.
             const base::Uuid clip = p.model.timeline()[0].id;
             TimelineSet::of(p.model).deleteClip(clip);
         }},
        {"Move Clip",
         [](UndoProject& p) {
             const base::Uuid clip = p.model.timeline()[0].id;
             TimelineSet::of(p.model).moveClip(clip, 1);
         }},
        {"Trim Clip",
         [](UndoProject& p) {
             // The clips are changed in a copy and set as a whole. The ids and the order stay the
             // same and just one end moves, which is what tells a trim from a move or a deletion.
             auto clips = p.model.timeline();
             clips[0].end -= 1;
             p.model.setTimeline(clips);
         }},
        {"Change Transition",
         [](UndoProject& p) { TimelineSet::of(p.model).setTransition(ClipTransition(TransitionKind::whip), 1); }},
        {"New Timeline", [](UndoProject& p) { TimelineSet::of(p.model).newTimeline(); }},
        {"Duplicate Timeline",
         [](UndoProject& p) { TimelineSet::of(p.model).duplicateTimeline(p.model.activeTimelineID()); }},
        {"Rename Timeline",
         [](UndoProject& p) { TimelineSet::of(p.model).renameTimeline(p.model.activeTimelineID(), "Alps"); }},
        {"Change Format", [](UndoProject& p) { p.model.setPresetID("other"); }},
        {"Resize Widgets",
         [](UndoProject& p) {
             auto overlay = p.model.overlay();
             overlay.scale = 1.5;
             p.model.setOverlay(overlay);
         }},
        {"Change Units",
         [](UndoProject& p) {
             // Scale and units sit in the same overlay value but have step names of their own, so
             // the name depends on the part that differs and not on the setter that was called.
             auto overlay = p.model.overlay();
             // Switches to whichever system is not in use, so the row is a real change whatever
             // the default is.
             overlay.units = overlay.units == UnitSystem::metric ? UnitSystem::imperial : UnitSystem::metric;
             p.model.setOverlay(overlay);
         }},
        {"Change Transitions",
         [](UndoProject& p) { p.model.setDefaultTransition(ClipTransition(TransitionKind::whip)); }},
        {"Change Fade", [](UndoProject& p) { p.model.setStartFade(1); }},
        {"Change Widget Totals", [](UndoProject& p) { p.model.setMontageMetrics(MontageMetrics::sinceRideStart); }},
        {"Change Music Settings",
         [](UndoProject& p) {
             auto settings = p.model.musicSettings();
             settings.volume = 0.5;
             p.model.setMusicSettings(settings);
         }},
        {"Choose Rides", [](UndoProject& p) { p.model.setCompareAID(p.first->id()); }},
        {"Rename Riders", [](UndoProject& p) { p.model.setNameA("Ann"); }},
        {"Change Compare Mode", [](UndoProject& p) { p.model.setCompareMode(CompareMode::positionLocked); }},
        {"Change Layout", [](UndoProject& p) { p.model.setCompareLayout(LayoutChoice::stacked); }},
        {"Change Sync", [](UndoProject& p) { p.model.setCompareSync(RideAlignment::Method::manual); }},
        {"Add Sync Mark", [](UndoProject& p) { p.model.setCompareMarks({SyncMark(1, 2)}); }},
        {"Adjust All Clips",
         [](UndoProject& p) {
             ImageAdjustments look;
             look.exposure = -1;
             p.model.setLook(look);
         }},
        {"Change Bike",
         [](UndoProject& p) {
             EngineProfile bike;
             bike.name = "Tracer";
             p.model.setProjectBike(bike);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new project for each row, so the count of 1 below can't include steps of earlier rows.
        UndoProject project;
        const ProjectSnapshot before = UndoTracker::of(project.model).undoSnapshot();
        row.edit(project);
        // Read before the edit settles: a snapshot shows the current state and doesn't depend on
        // whether the step has been recorded.
        const ProjectSnapshot after = UndoTracker::of(project.model).undoSnapshot();
        project.settle();
        // Stops here if no step or more than one was made, since the undo below would then not
        // lead back to before.
        ASSERT_EQ(project.manager.undoCount(), 1u);
        EXPECT_EQ(project.manager.undoActionName(), row.name);
        UndoTracker::of(project.model).history().undo();
        EXPECT_TRUE(UndoTracker::of(project.model).undoSnapshot() == before);
        // The name moves with the step, so redo offers the same words as undo did.
        EXPECT_EQ(project.manager.redoActionName(), row.name);
        UndoTracker::of(project.model).history().redo();
        EXPECT_TRUE(UndoTracker::of(project.model).undoSnapshot() == after);
        project.settle();  // the restores themselves are no step
        // Undo and redo also change the model. Were these changes recorded, there would be a
        // second step here and nothing would be left to redo after an undo.
        EXPECT_EQ(project.manager.undoCount(), 1u);
        EXPECT_EQ(project.manager.redoCount(), 0u);
    }
}

// Makes a reading with a fixed time, so two readings differ only where a test wants them to. The
// change runs after the time is set and may overwrite it, as retuned does. An empty change is
// skipped, because calling an empty std::function throws.
std::shared_ptr<const EngineAnalysis> reading(std::function<void(EngineAnalysis&)> change = {}) {
    EngineAnalysis analysis;
    analysis.analyzedAt = base::Date{1'700'000'000};
    if (change) change(analysis);
    return std::make_shared<const EngineAnalysis>(std::move(analysis));
}

// A retuned reading is a new reading: a snapshot tells readings apart by when they were made.
std::shared_ptr<const EngineAnalysis> retuned(std::function<void(EngineAnalysis&)> change) {
    return reading([&](EngineAnalysis& a) {
        // One minute after the time that reading sets. The caller's change still comes after it.
        a.analyzedAt = base::Date{1'700'000'060};
        change(a);
    });
}

// Engine readings and posts start from a state of their own: a reading on the first ride, a post on the
// active timeline. Each change is one named step that undo takes back.
TEST(Undo, ReadingAndPostChangesAreNamedSteps) {
    struct StateRow {
        const char* name;
        std::function<void(UndoProject&)> edit;
    };
    // Changes the first post in a copy of the list and sets the whole list again. It needs at
    // least one post, which the loop below provides before it runs a row.
    const auto withPost = [](UndoProject& p, std::function<void(PublishPost&)> change) {
        auto posts = p.model.posts();
        change(posts.front());
        p.model.setPosts(std::move(posts));
    };
    const std::vector<StateRow> rows = {
        {"Analyze Engine Sound", [](UndoProject& p) { p.second->setEngine(reading()); }},
        {"Remove Engine Reading", [](UndoProject& p) { p.first->setEngine(nullptr); }},
        {"Pin RPM",
         [](UndoProject& p) {
             // This row and the bike row below both replace the reading and its time. What else
             // differs decides the name: a new pin gives "Pin RPM", another profile id "Change
             // Bike".
             p.first->setEngine(
                 retuned([](EngineAnalysis& a) { a.tuning.pins.push_back(EngineTuning::Pin::make(3, 5000)); }));
         }},
        {"Change Bike",
         [](UndoProject& p) {
             p.first->setEngine(retuned([](EngineAnalysis& a) { a.profile.id = base::Uuid::random(); }));
         }},
        {"Rename Post", [=](UndoProject& p) { withPost(p, [](PublishPost& post) { post.name = "Summit"; }); }},
        {"Mark as Posted",
         [=](UndoProject& p) { withPost(p, [](PublishPost& post) { post.postedAt = base::Date{1'700'000'100}; }); }},
        {"Move Post",
         [=](UndoProject& p) { withPost(p, [](PublishPost& post) { post.timelineID = base::Uuid::random(); }); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UndoProject project;
        project.first->setEngine(reading());
        PublishPost post("Ride", PublishPlatform::youtube, PublishPost::Source::timeline());
        post.timelineID = project.model.activeTimelineID();
        project.model.setPosts({post});
        // The reading and the post must settle before the row's edit. Without this pause they
        // would become one step together with it, and undo would take them away too.
        project.settle();
        // Whatever steps the setup has made are counted first, so the check is for exactly one
        // more.
        const auto steps = project.manager.undoCount();
        const ProjectSnapshot before = UndoTracker::of(project.model).undoSnapshot();
        row.edit(project);
        project.settle();
        ASSERT_EQ(project.manager.undoCount(), steps + 1);
        EXPECT_EQ(project.manager.undoActionName(), row.name);
        UndoTracker::of(project.model).history().undo();
        EXPECT_TRUE(UndoTracker::of(project.model).undoSnapshot() == before);
    }
}

TEST(Undo, WhatASnapshotLeavesOutIsNoStep) {
    const std::vector<Row> rows = {
        {"switching the active timeline",
         [](UndoProject& p) {
             const auto first = p.model.activeTimelineID();
             TimelineSet::of(p.model).newTimeline();
             p.settle();
             // Making the second timeline is a step of its own. It is settled and then cleared
             // from both the manager and the history, so that the count of 0 speaks only for the
             // switch that follows.
             p.manager.removeAllActions(&UndoTracker::of(p.model).history());
             UndoTracker::of(p.model).history().reset();
             TimelineSet::of(p.model).switchTimeline(first);
         }},
        {"selecting a clip", [](UndoProject& p) { p.model.setSelectedClipID(p.model.timeline()[1].id); }},
        {"a title added and taken away",
         [](UndoProject& p) {
             // The title comes and goes before the edits have rested. By then the project looks as
             // it did before, and with no difference there is no step.
             p.first->setTexts({title("x")});
             p.first->setTexts({});
         }},
        {"the workspace", [](UndoProject& p) { p.model.setMode(WorkspaceMode::compare); }},
        {"the compare sound", [](UndoProject& p) { p.model.setCompareAudio(CompareAudio::b); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UndoProject project;
        row.edit(project);
        project.settle();
        EXPECT_EQ(project.manager.undoCount(), 0u);
    }
}

TEST(Undo, EditsRestingTogetherAreOneStep) {
    UndoProject project;
    // The second edit starts the wait again: after 0.2 + 0.2 the first edit is 0.4 old and there
    // is still no step. Another 0.1 makes 0.3 since the second edit, and one step is recorded for
    // both.
    project.first->setClipStart(2);
    project.scheduler.advance(0.2);
    project.first->setClipEnd(20);
    project.scheduler.advance(0.2);
    EXPECT_EQ(project.manager.undoCount(), 0u);
    project.scheduler.advance(0.1);
    EXPECT_EQ(project.manager.undoCount(), 1u);
}

TEST(Undo, NamesFollowTheirOrder) {
    UndoProject project;
    auto& model = project.model;
    const ProjectSnapshot base = UndoTracker::of(model).undoSnapshot();
    // Names the difference between base and the state after the edit directly, without the
    // history. As base never changes, rides and photos have to be put back by hand between the
    // cases.
    const auto named = [&](const std::function<void()>& edit) {
        edit();
        return ProjectSnapshot::name(base, UndoTracker::of(model).undoSnapshot());
    };
    // A moved clip and an added ride differ from base together, and the import gives the name.
    EXPECT_EQ(named([&] {
                  const base::Uuid clip = model.timeline()[0].id;
                  TimelineSet::of(model).moveClip(clip, 1);
                  project.addRide();
              }),
              "Import");
    model.setRides({project.first, project.second});
    model.setPhotos({project.photo});
    // A ride and a photo are both gone; the name speaks of the ride alone.
    EXPECT_EQ(named([&] {
                  model.setRides({project.second});
                  model.setPhotos({});
              }),
              "Remove Ride");
    model.setRides({project.first, project.second});
    model.setPhotos({project.photo});
    model.setTimeline(base.timelines[0].clips);
    model.setCompareAID(project.first->id());
    model.setCompareBID(project.second->id());
    // A new starting point with both sides already chosen, so that the swap is the only
    // difference. Setting one side alone is "Choose Rides" in the table above, while trading
    // places has its own name.
    const ProjectSnapshot paired = UndoTracker::of(model).undoSnapshot();
    swapCompareRides(model);
    EXPECT_EQ(ProjectSnapshot::name(paired, UndoTracker::of(model).undoSnapshot()), "Swap Rides");
}

TEST(Undo, UndoOfAParkedTimelineEditBringsItForward) {
    UndoProject project;
    auto& model = project.model;
    const auto main = model.activeTimelineID();
    TimelineSet::of(model).newTimeline();
    const auto other = model.activeTimelineID();
    project.settle();
    TimelineSet::of(model).addToTimeline(project.first, main);  // into the parked timeline
    project.settle();
    ASSERT_EQ(project.manager.undoActionName(), "Add Clip");
    // The step changed the main timeline while the other one was active. Undo makes main active,
    // so the change it takes back can be seen, and model.timeline() is then main's list, with the
    // two clips of the setup.
    UndoTracker::of(model).history().undo();
    EXPECT_EQ(model.activeTimelineID(), main);
    EXPECT_EQ(model.timeline().size(), 2u);
    EXPECT_EQ(model.selectedTextID(), std::nullopt);
    // Main is active already and stays so, and the added clip is back as the third.
    UndoTracker::of(model).history().redo();
    EXPECT_EQ(model.activeTimelineID(), main);
    EXPECT_EQ(model.timeline().size(), 3u);
    static_cast<void>(other);
}

TEST(Undo, UndoOfNewTimelineGoesBackToTheOneBefore) {
    UndoProject project;
    auto& model = project.model;
    const auto main = model.activeTimelineID();
    TimelineSet::of(model).newTimeline();
    project.settle();
    // The timeline that goes away is the active one, so undo also has to choose another and bring
    // its two clips back into the model.
    UndoTracker::of(model).history().undo();
    EXPECT_EQ(model.timelines().size(), 1u);
    EXPECT_EQ(model.activeTimelineID(), main);
    EXPECT_EQ(model.timeline().size(), 2u);
}

TEST(Undo, RestoreRepairsTheSelections) {
    UndoProject project;
    auto& model = project.model;
    TimelineSet::of(model).addToTimeline(project.photo);
    project.settle();
    // Sets up selections that will lose what they point to: the clip goes when the photo's step is
    // undone, the ride when its removal is made again.
    model.setSelectedClipID(model.timeline().back().id);
    model.setAlignRideID(project.second->id());
    model.setSelectedRideID(project.second->id());
    TimelineSet::of(model).remove(project.second);
    project.settle();
    UndoTracker::of(model).history().undo();  // the ride is back: the same object
    // Compares the pointers: the history held on to the item itself, so whatever else refers to
    // this ride still refers to the right object.
    EXPECT_EQ(model.rides()[1], project.second);
    UndoTracker::of(model).history().undo();  // the photo's clip goes: the last clip is selected
    // With the photo's clip gone, the two ride clips are left, and the selection moves to the
    // second of them.
    EXPECT_EQ(model.selectedClipID(), model.timeline().back().id);
    UndoTracker::of(model).history().redo();
    UndoTracker::of(model).history().redo();  // the ride goes again: its selection and sheet close
    EXPECT_EQ(model.alignRideID(), std::nullopt);
    // The align sheet simply closes, while the selected ride falls back to one that is still in
    // the project.
    EXPECT_EQ(model.selectedRideID(), project.first->id());
}

TEST(Undo, UndoOfATimeShiftLinesTheRidesUpAgain) {
    UndoProject project;
    auto& model = project.model;
    DataLink link{project.activity->id(), ActivityAlignment()};
    // The link settles as a step before the shift is made, so the single undo below takes back the
    // shift and leaves the ride linked.
    project.first->apply(link, project.activity->activity(), UnitSystem::metric);
    project.settle();
    // The result of the link as it was before the shift. Comparing with it later tells a newly
    // made result from this one.
    const auto linked = project.first->linkedActivity();
    project.activity->setTimeShift(10);
    project.settle();
    UndoTracker::of(model).history().undo();
    EXPECT_EQ(project.activity->timeShift(), 0);
    EXPECT_NE(project.first->linkedActivity(), linked);  // applied again to the activity shifted back
    // The link itself is untouched by undo; what is made again is the result of applying it.
    EXPECT_EQ(project.first->link(), link);
}

// The history keeps the window's last steps: older ones go, and with them the project states and the items
// only they held.
TEST(Undo, OnlyTheLastStepsAreKeptAndOlderOnesLetGoOfWhatTheyHeld) {
    UndoProject project;
    auto& model = project.model;
    // A weak pointer watches the ride without keeping it alive.
    std::weak_ptr<RideItem> removed = project.second;
    TimelineSet::of(model).remove(project.second);
    // The project's own pointer has to go as well, otherwise the ride would never expire, whatever
    // the history does.
    project.second.reset();
    project.settle();
    const int edits = static_cast<int>(UndoManager::kDefaultLevels);
    for (int k = 1; k <= edits; ++k) {
        project.first->setClipStart(k * 0.1);
        project.settle();
        // The removal is the first step, so edit k brings the count to k + 1 until the limit holds
        // it. The last edit, with k equal to the limit, would make one too many and so pushes the
        // removal out.
        ASSERT_EQ(project.manager.undoCount(), std::min<std::size_t>(k + 1, UndoManager::kDefaultLevels));
    }
    EXPECT_TRUE(removed.expired()) << "the removal's step went, and the ride only it held with it";

    while (UndoTracker::of(model).history().canUndo()) UndoTracker::of(model).history().undo();
    // The oldest step left is the first change of the clip start, from 0 to 0.1, so undoing
    // everything ends at 0.
    EXPECT_DOUBLE_EQ(project.first->clipStart(), 0) << "back to the oldest state a kept step holds";
    EXPECT_EQ(model.rides().size(), 1u) << "the removal is out of reach";
    // Each undone step moved over to redo, so redo now holds as many steps as the limit allows.
    EXPECT_EQ(project.manager.redoCount(), UndoManager::kDefaultLevels);
    while (UndoTracker::of(model).history().canRedo()) UndoTracker::of(model).history().redo();
    EXPECT_DOUBLE_EQ(project.first->clipStart(), edits * 0.1);
}

TEST(Undo, OpeningAndNewProjectLeaveNothingToUndo) {
    UndoProject project;
    auto& model = project.model;
    project.first->setClipStart(4);
    project.settle();
    // Makes sure there is a step to lose; without one the checks after newProject would pass on an
    // empty history.
    ASSERT_TRUE(UndoTracker::of(model).history().canUndo());
    ProjectSession::of(model).newProject();
    // Both sides must be empty: the history itself and the manager it is attached to, which would
    // otherwise still offer a step of the project just closed.
    EXPECT_FALSE(UndoTracker::of(model).history().canUndo());
    EXPECT_EQ(project.manager.undoCount(), 0u);
}

}  // namespace
}  // namespace quarrow::app
