// Every edit is checked after it is made, after undo has taken it back and after redo has made it again.

#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "ProjectFiles/ProjectSession.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::ModelFixture;

// Each call draws a new id, so two titles with equal text still count as different. A test that
// needs the same title on two items has to put one returned value on both, as the shared title
// further down does.
TextOverlay title(std::string text) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::panel, 1,
                       TextOverlay::Tint::white, {}, 0, 2);
}

// Returns the ids in timeline order, as copies. Comparing these lists checks order and identity
// and ignores the other fields of a clip, and the result stays usable after an edit has replaced
// the timeline.
std::vector<base::Uuid> clipIDs(const std::vector<TimelineClip>& clips) {
    std::vector<base::Uuid> ids;
    for (const auto& clip : clips) ids.push_back(clip.id);
    return ids;
}

/// A model whose history is bound to a real undo manager, so that each edit is checked as the Edit menu
/// takes it back and makes it again.
struct UndoableModel : ModelFixture {
    // Declared in the derived struct, so it is destroyed before the base members, the model among
    // them. That is why the destructor unbinds the history from it first.
    UndoManager manager;

    // Kept out of construction so that a derived fixture can build its timeline first and bind the
    // manager afterwards.
    void attach() { UndoTracker::of(model).history().attach(&manager); }
    // The body runs while both the manager and the model still exist. Without it the history would
    // be left bound to a manager that is gone while the model is being torn down.
    ~UndoableModel() { UndoTracker::of(model).history().attach(nullptr); }
    // Moves the fixture's scheduler on by 0.3, the wait after which the tests expect an edit to be
    // counted as a finished step. Edits made with no such wait between them may land in one step.
    void settle() { scheduler.advance(0.3); }

    /// Makes `edit` and runs `check`; then undo must give back the project as it was before the edit, and
    /// redo the project as the edit left it, on which `check` runs again. Selections and toasts are no part
    /// of a step: `check` looks at the project only, `justAfter` at the rest, once, right after the edit.
    void undoable(const std::function<void()>& edit, const std::function<void()>& check,
                  const std::function<void()>& justAfter = {}) {
        // Tests often prepare the project with plain setters just before calling this. Settling
        // first closes those changes off, so they are in `before` and in the count rather than in
        // the step of the edit.
        settle();
        const auto steps = manager.undoCount();
        const ProjectSnapshot before = UndoTracker::of(model).undoSnapshot();
        edit();
        {
            // The braces end this trace before undo begins, so a failure inside `check` names
            // which of its two runs it came from.
            SCOPED_TRACE("after the edit");
            check();
            if (justAfter) justAfter();
        }
        // The step has to be finished before it is counted. `justAfter` has run by now, so a toast
        // is looked at before any time passes.
        settle();
        const ProjectSnapshot after = UndoTracker::of(model).undoSnapshot();
        // A failed ASSERT leaves only this function, and the calling test goes on. Stopping here
        // matters because with no step, or with two, the undo below would take back something
        // other than the whole edit.
        ASSERT_EQ(manager.undoCount(), steps + 1) << "the edit is one step";
        UndoTracker::of(model).history().undo();
        EXPECT_TRUE(UndoTracker::of(model).undoSnapshot() == before) << "undo gives back the project as it was";
        // Redo is compared with the snapshot taken after the edit, so ids drawn at random during
        // the edit must come back the same. Making the edit afresh with new ids would fail here.
        UndoTracker::of(model).history().redo();
        EXPECT_TRUE(UndoTracker::of(model).undoSnapshot() == after) << "redo makes the edit again";
        SCOPED_TRACE("after redo");
        check();
        settle();
        // Starting from 3 steps, the edit makes 4, undo leaves 3 and redo brings back 4. A restore
        // that was itself recorded as an edit would show up as an extra step once the time has
        // passed.
        EXPECT_EQ(manager.undoCount(), steps + 1) << "undo and redo make no step of their own";
    }

    /// An edit that must change nothing: no step, the project as it was.
    void unchanged(const std::function<void()>& edit) {
        // Pending changes from the setup are closed off first, since otherwise their step would be
        // counted against an edit that did nothing.
        settle();
        const auto steps = manager.undoCount();
        const ProjectSnapshot before = UndoTracker::of(model).undoSnapshot();
        edit();
        // A step may appear only after the wait, so counting without this would let an unwanted
        // one pass unnoticed.
        settle();
        EXPECT_EQ(manager.undoCount(), steps);
        EXPECT_TRUE(UndoTracker::of(model).undoSnapshot() == before);
    }
};

/// Two rides (60 s and 30 s) and a photo, and five ride clips of 10 s on the timeline.
struct FiveClips : UndoableModel {
    // The three items are made in the order of their declaration, before the constructor body
    // runs, so the body can already use the ride.
    std::shared_ptr<RideItem> ride = addRide(60);
    std::shared_ptr<RideItem> other = addRide(30);
    std::shared_ptr<PhotoItem> photo = addPhoto(4);
    std::vector<base::Uuid> ids;

    FiveClips() {
        // The trim comes before the clips are added, because a clip takes the range its ride has
        // at that moment. Five clips of 0 to 10 make a timeline of 50 s, the base for the times in
        // the toasts.
        ride->setClip(0, 10);
        for (int i = 0; i < 5; ++i) TimelineSet::of(model).addToTimeline(ride, false);
        // Recorded once and never updated: `ids[i]` stays the clip that began at place i, however
        // the timeline is reordered later.
        ids = clipIDs(model.timeline());
        // Comes last, so the manager is bound only once the five clips are in place.
        attach();
    }
};

TEST(TimelineEdits, ARideIsAddedAfterTheSelectedClipAndAnnounced) {
    FiveClips fixture;
    auto& model = fixture.model;
    // Differs from the 0 to 10 of the existing clips, so the new clip can be told from them by its
    // range.
    fixture.ride->setClip(20, 25);
    model.setSelectedClipID(fixture.ids[2]);
    fixture.undoable([&] { TimelineSet::of(model).addToTimeline(fixture.ride, true); },
                     [&] {
                         ASSERT_EQ(model.timeline().size(), 6u);
                         // Looked up inside the check rather than kept from the edit, because the
                         // check runs again after redo, when the timeline has been restored.
                         const auto& added = model.timeline()[3];
                         EXPECT_THAT(clipIDs(model.timeline()),
                                     ElementsAre(fixture.ids[0], fixture.ids[1], fixture.ids[2], added.id,
                                                 fixture.ids[3], fixture.ids[4]));
                         EXPECT_EQ(added.sourceID, fixture.ride->id());
                         EXPECT_EQ(added.start, 20);
                         EXPECT_EQ(added.end, 25);
                         EXPECT_TRUE(added.slowZoom);
                         EXPECT_FALSE(added.transition);
                         EXPECT_TRUE(added.effects.isEmpty());
                     },
                     [&] {
                         EXPECT_EQ(model.selectedClipID(), model.timeline()[3].id);
                         // Selected was index 2, so the new clip has index 3 and is called clip 4.
                         // The total is 5 × 10 s + 5 s = 55 s.
                         EXPECT_EQ(model.toast(), "Added clip 4 · timeline 0:55");
                     });
    fixture.ride->setClip(0, 60);  // a later trim of the ride leaves the clip as it was
    EXPECT_EQ(model.timeline()[3].end, 25);

    // With no selection, or one that is not on this timeline, the clip goes to the end.
    for (const auto& selection : {std::optional<base::Uuid>(), std::optional(base::Uuid::random())}) {
        model.setSelectedClipID(selection);
        // Read anew in each round: 6 clips before the first addition, 7 before the second.
        const auto count = model.timeline().size();
        fixture.undoable([&] { TimelineSet::of(model).addToTimeline(fixture.ride, true); },
                         [&] {
                             ASSERT_EQ(model.timeline().size(), count + 1);
                             EXPECT_EQ(model.timeline().back().end, 60);
                         },
                         [&] { EXPECT_EQ(model.timeline().back().id, model.selectedClipID()); });
    }
    // A photo always goes to the end.
    model.setSelectedClipID(fixture.ids[0]);
    // The first clip is selected, which would put a ride at index 1; the photo must still be last.
    // The timeline then lasts 50 + 5 + 60 + 60 + 4 = 179 s, shown as 2:59.
    fixture.undoable([&] { TimelineSet::of(model).addToTimeline(fixture.photo); },
                     [&] {
                         ASSERT_EQ(model.timeline().size(), 9u);
                         EXPECT_EQ(model.timeline().back().sourceID, fixture.photo->id());
                         EXPECT_EQ(model.timeline().back().end, 4);
                     },
                     [&] { EXPECT_EQ(model.toast(), "Added clip 9 · timeline 2:59"); });

    // On an empty timeline there is nothing to insert after, so the clip becomes number 1, and the
    // untrimmed ride gives the full 10 s.
    ModelFixture empty;
    empty.addRide(10);
    TimelineSet::of(empty.model).addToTimeline(empty.model.rides()[0], true);
    EXPECT_EQ(empty.model.toast(), "Added clip 1 · timeline 0:10");
}

TEST(TimelineEdits, AClipAddedToAParkedTimelineChangesNothingOfTheActiveOne) {
    FiveClips fixture;
    auto& model = fixture.model;
    const auto main = model.activeTimelineID();
    // The new timeline becomes the active one at once, which is why the id read next is that of
    // the second timeline and the two clips below land there.
    TimelineSet::of(model).newTimeline();
    const auto second = model.activeTimelineID();
    fixture.ride->setClip(0, 30);
    TimelineSet::of(model).addToTimeline(fixture.ride, false);
    TimelineSet::of(model).addToTimeline(fixture.ride, false);
    TimelineSet::of(model).switchTimeline(main);
    // A copy, not a reference, so later checks compare the first timeline with what it held at
    // this point.
    const auto working = model.timeline();
    fixture.ride->setClip(40, 45);
    // Undo and redo of a step that changed only a parked timeline bring it forward, so the project is
    // checked by timeline, whichever is active.
    fixture.undoable([&] { TimelineSet::of(model).addToTimeline(fixture.ride, second); },
                     [&] {
                         // Looked up by id, because after redo the second timeline may be the
                         // active one and `model.timeline()` would then show the wrong list.
                         EXPECT_EQ(TimelineSet::of(model).timelineState(main)->clips, working);
                         const auto parked = *TimelineSet::of(model).timelineState(second);
                         ASSERT_EQ(parked.clips.size(), 3u);
                         EXPECT_EQ(parked.clips[2].start, 40);
                     },
                     [&] {
                         // The parked timeline held two clips of 30 s, and 40 to 45 adds 5 s: 65
                         // s, or 1:05. Both the clip number and the time belong to the timeline
                         // that was changed, not to the one on screen.
                         EXPECT_EQ(model.toast(), "Added clip 3 to Timeline 2 · 1:05");
                         EXPECT_EQ(model.timeline(), working);
                         EXPECT_EQ(model.activeTimelineID(), main);
                         const auto parked = *TimelineSet::of(model).timelineState(second);
                         // The new clip is selected within the parked timeline's own state, while
                         // the active timeline stays as it is.
                         EXPECT_EQ(parked.selectedClipID, parked.clips[2].id);
                     });
    // The undo and redo of the last step brought the second timeline forward. It has to be parked
    // again, or the next edit would not test an addition to a parked timeline.
    TimelineSet::of(model).switchTimeline(main);
    fixture.undoable([&] { TimelineSet::of(model).addToTimeline(fixture.photo, second); },
                     [&] {
                         EXPECT_EQ(TimelineSet::of(model).timelineState(second)->clips.back().sourceID,
                                   fixture.photo->id());
                         EXPECT_EQ(TimelineSet::of(model).timelineState(main)->clips, working);
                     });
    TimelineSet::of(model).switchTimeline(main);
    // Naming the active timeline by its id must change the working clips themselves, as
    // `justAfter` confirms, and leave the 3 + 1 clips of the other alone.
    fixture.undoable([&] { TimelineSet::of(model).addToTimeline(fixture.photo, main); },  // the active one by id
                     [&] {
                         EXPECT_EQ(TimelineSet::of(model).timelineState(main)->clips.back().sourceID,
                                   fixture.photo->id());
                         EXPECT_EQ(TimelineSet::of(model).timelineState(second)->clips.size(), 4u);
                     },
                     [&] { EXPECT_EQ(model.timeline().back().sourceID, fixture.photo->id()); });
    // An id that belongs to no timeline is ignored; the clip does not fall back to the active one,
    // which keeps its 5 + 1 clips.
    fixture.unchanged([&] { TimelineSet::of(model).addToTimeline(fixture.photo, base::Uuid::random()); });
    EXPECT_EQ(model.timeline().size(), 6u);
}

TEST(TimelineEdits, TheAddCommandNamesTheActiveTimelineOnceThereAreSeveral) {
    ModelFixture fixture;
    EXPECT_EQ(TimelineSet::of(fixture.model).addToTimelineTitle(), "Add to Timeline");
    // The second timeline is given the name Timeline 2 by default, and the command follows the
    // name, so the rename below shows in it too.
    TimelineSet::of(fixture.model).newTimeline();
    EXPECT_EQ(TimelineSet::of(fixture.model).addToTimelineTitle(), "Add to Timeline 2");
    TimelineSet::of(fixture.model).renameTimeline(fixture.model.activeTimelineID(), "Alps");
    EXPECT_EQ(TimelineSet::of(fixture.model).addToTimelineTitle(), "Add to Alps");
}

TEST(TimelineEdits, ClipsMoveByStepsOrInFrontOfAnother) {
    // Each row gives a clip's index, the distance and the resulting order. The target is held
    // within the timeline and the clip there trades places with the moved one. Clip 0 moved by 9
    // stops at index 4 and swaps with clip 4, giving 4 1 2 3 0; pushing the others along would
    // have given 1 2 3 4 0.
    const struct {
        std::size_t clip;
        int by;
        std::vector<std::size_t> order;
    } steps[] = {
        {0, -1, {0, 1, 2, 3, 4}}, {4, 1, {0, 1, 2, 3, 4}},  {1, 1, {0, 2, 1, 3, 4}},
        {0, 9, {4, 1, 2, 3, 0}},  {3, -9, {3, 1, 2, 0, 4}}, {2, 0, {0, 1, 2, 3, 4}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.by);
        // A fresh fixture for each row, so every order in the table is counted from 0 1 2 3 4.
        FiveClips fixture;
        std::vector<base::Uuid> expected;
        for (const auto i : step.order) expected.push_back(fixture.ids[i]);
        const auto move = [&] { TimelineSet::of(fixture.model).moveClip(fixture.ids[step.clip], step.by); };
        // Moves that end where they began, past either end or by 0, must not leave an empty step
        // in the history.
        if (expected == fixture.ids) {
            fixture.unchanged(move);
        } else {
            fixture.undoable(move, [&] { EXPECT_EQ(clipIDs(fixture.model.timeline()), expected); });
        }
        EXPECT_EQ(clipIDs(fixture.model.timeline()), expected);
    }
    FiveClips fixture;
    const auto& ids = fixture.ids;
    // The overload that takes an optional id lifts the clip out and inserts it in front of the
    // named one, so the clips between shift by one instead of swapping. The cases below carry on
    // from the order this one leaves.
    fixture.undoable(
        [&] { TimelineSet::of(fixture.model).moveClip(ids[4], std::optional(ids[1])); },
        [&] { EXPECT_THAT(clipIDs(fixture.model.timeline()), ElementsAre(ids[0], ids[4], ids[1], ids[2], ids[3])); });
    // No target means the end of the timeline.
    fixture.undoable(
        [&] { TimelineSet::of(fixture.model).moveClip(ids[0], std::nullopt); },
        [&] { EXPECT_THAT(clipIDs(fixture.model.timeline()), ElementsAre(ids[4], ids[1], ids[2], ids[3], ids[0])); });
    // A target that is not on the timeline is treated like no target, so the clip goes to the end.
    fixture.undoable(
        [&] { TimelineSet::of(fixture.model).moveClip(ids[2], std::optional(base::Uuid::random())); },
        [&] { EXPECT_THAT(clipIDs(fixture.model.timeline()), ElementsAre(ids[4], ids[1], ids[3], ids[0], ids[2])); });
    // Here it is the moved clip that is unknown, and then neither overload changes anything.
    fixture.unchanged([&] { TimelineSet::of(fixture.model).moveClip(base::Uuid::random(), std::optional(ids[1])); });
    fixture.unchanged([&] { TimelineSet::of(fixture.model).moveClip(base::Uuid::random(), 1); });
    EXPECT_THAT(clipIDs(fixture.model.timeline()), ElementsAre(ids[4], ids[1], ids[3], ids[0], ids[2]));
}

TEST(TimelineEdits, TransitionsAreSetPerCutAndCountedAfterTheFirstClip) {
    FiveClips fixture;
    auto& model = fixture.model;
    const ClipTransition whip(TransitionKind::whip);
    // The first clip has no cut before it. Its transition is still stored, which is why this makes
    // a step, but it never enters the count.
    fixture.undoable([&] { TimelineSet::of(model).setTransition(whip, 0); },
                     [&] { EXPECT_EQ(TimelineSet::of(model).customTransitionCount(), 0); });
    fixture.undoable(
        [&] {
            TimelineSet::of(model).setTransition(whip, 2);
            TimelineSet::of(model).setTransition(ClipTransition::cut(), 4);
        },
        [&] {
            // A plain cut set on purpose counts as custom too, as it differs from having no
            // transition set. Clips 2 and 4 count; the one on clip 0 does not.
            EXPECT_EQ(TimelineSet::of(model).customTransitionCount(), 2);
            EXPECT_EQ(model.timeline()[2].transition, whip);
            EXPECT_EQ(model.timeline()[4].transition, ClipTransition::cut());
        });
    // Five clips have the indexes 0 to 4, so 5 is one past the end and is ignored.
    fixture.unchanged([&] { TimelineSet::of(model).setTransition(whip, 5); });  // no cut after the last clip
    // `std::nullopt` removes the choice instead of choosing a cut, so only clip 4 is left in the
    // count.
    fixture.undoable([&] { TimelineSet::of(model).setTransition(std::nullopt, 2); },
                     [&] { EXPECT_EQ(TimelineSet::of(model).customTransitionCount(), 1); });
    fixture.undoable([&] { TimelineSet::of(model).resetTransitions(); },
                     [&] {
                         for (const auto& clip : model.timeline()) EXPECT_FALSE(clip.transition);
                         // The working list has one entry per clip, with a value filled in where
                         // none is set; here that value is a cut for all five.
                         EXPECT_EQ(TimelineSet::of(model).workingTransitions(),
                                   std::vector<ClipTransition>(5, ClipTransition::cut()));
                     });
}

TEST(TimelineEdits, UsesOfARideAreNumberedByTheirPlace) {
    FiveClips fixture;
    auto& model = fixture.model;
    auto clips = model.timeline();
    // Changed in a copy and handed over whole, so the other ride's clip and the reversed range
    // arrive in a single step.
    clips[1].sourceID = fixture.other->id();
    clips[3].start = 40;
    clips[3].end = 35;
    fixture.undoable([&] { model.setTimeline(clips); },
                     [&] {
                         const auto uses = TimelineSet::of(model).timelineUses(*fixture.ride);
                         ASSERT_EQ(uses.size(), 4u);
                         EXPECT_EQ(uses[0], (TimelineUse{fixture.ids[0], 1, {0, 10}}));
                         // The number is the place on the timeline, counted from 1, not the count
                         // among the ride's own uses: the second use is the third clip, because
                         // the other ride holds place 2.
                         EXPECT_EQ(uses[1].number, 3);
                         // The stored range runs backwards, from 40 to 35. The use reports an
                         // empty range at its start, 40 to 40, so that the lower bound never
                         // exceeds the upper.
                         EXPECT_EQ(uses[2], (TimelineUse{fixture.ids[3], 4, {40, 40}}));
                         EXPECT_THAT(TimelineSet::of(model).timelineUses(*fixture.other),
                                     ElementsAre(TimelineUse{fixture.ids[1], 2, {0, 10}}));
                     });
}

TEST(TimelineEdits, TheSidebarSelectionPrefersAPhotoAndJumpsOpenTheirPlaces) {
    FiveClips fixture;
    auto& model = fixture.model;
    const auto ride = fixture.ride->id();
    const auto photo = fixture.photo->id();
    model.setListSelection(ride);
    // Choosing a photo keeps the ride selection underneath: both ids are set and the list shows
    // the photo. Choosing a ride, as below, clears the photo.
    model.setListSelection(photo);
    EXPECT_EQ(model.selectedPhotoID(), photo);
    EXPECT_EQ(model.selectedRideID(), ride);
    EXPECT_EQ(model.listSelection(), photo);
    EXPECT_EQ(model.selectedRide(), fixture.ride);
    model.setListSelection(fixture.other->id());
    EXPECT_EQ(model.selectedPhotoID(), std::nullopt);
    EXPECT_EQ(model.listSelection(), fixture.other->id());
    const auto nobody = base::Uuid::random();
    // An id that is not a photo's is stored as the ride selection without checking that such a
    // ride exists. Callers can therefore find an id set while `selectedRide()` gives nothing.
    model.setListSelection(nobody);
    EXPECT_EQ(model.selectedRideID(), nobody);
    EXPECT_FALSE(model.selectedRide());
    model.setListSelection(std::nullopt);
    EXPECT_EQ(model.listSelection(), std::nullopt);

    TimelineSet::of(model).showInTimeline(fixture.ids[3]);
    EXPECT_EQ(model.selectedClipID(), fixture.ids[3]);
    EXPECT_EQ(model.mode(), WorkspaceMode::timeline);
    // Set to the other value beforehand, so that the check for `clip` below proves that
    // `editAdjustments` changed the scope.
    model.setAdjustScope(AdjustScope::all);
    TimelineSet::of(model).editAdjustments(photo);
    EXPECT_EQ(model.selectedPhotoID(), photo);
    EXPECT_EQ(model.editorInspectorTab(), EditorInspectorTab::adjust);
    EXPECT_EQ(model.adjustScope(), AdjustScope::clip);
    EXPECT_EQ(model.mode(), WorkspaceMode::edit);
}

TEST(TimelineEdits, ATitleIsChangedInPlaceOnTheFirstItemThatHoldsIt) {
    FiveClips fixture;
    auto& model = fixture.model;
    const auto shared = title("Start");
    fixture.ride->setTexts({title("Other"), shared});
    // The same title, with the same id, is now on a ride and on a photo. On the ride it is second
    // in the list, so the lookup must go by id and not by position.
    fixture.photo->setTexts({shared});
    const auto unchanged = fixture.ride->texts()[0];
    fixture.undoable(
        [&] { TimelineSet::of(model).updateText(shared.id, [](TextOverlay& text) { text.placement.anchorY = 0.8; }); },
        [&] {
            EXPECT_EQ(fixture.ride->texts()[1].placement.anchorY, 0.8);
            EXPECT_EQ(fixture.ride->texts()[0], unchanged);
            EXPECT_EQ(fixture.photo->texts()[0], shared);  // only the first holder
        });

    const auto onPhoto = title("Summit");
    // Replaces the shared title, so this id is found on no ride and the lookup has to go on to the
    // photos.
    fixture.photo->setTexts({onPhoto});
    fixture.undoable(
        [&] { TimelineSet::of(model).updateText(onPhoto.id, [](TextOverlay& text) { text.text = "Top"; }); },
        [&] { EXPECT_EQ(fixture.photo->texts()[0].text, "Top"); });
    const auto before = fixture.ride->texts();
    // With an unknown id the callback has no title to work on, and no step may result.
    fixture.unchanged(
        [&] { TimelineSet::of(model).updateText(base::Uuid::random(), [](TextOverlay& text) { text.text = "x"; }); });
    EXPECT_EQ(fixture.ride->texts(), before);
}

TEST(TimelineEdits, TheProjectNameIsTheFileNameWithoutItsExtension) {
    ModelFixture fixture;
    // A model with no project file has no name at all, rather than an empty one.
    EXPECT_EQ(ProjectSession::of(fixture.model).projectName(), std::nullopt);
    fixture.model.setProjectURL(std::filesystem::path("/P/Alps 2024/Alps 2024.json"));
    EXPECT_EQ(ProjectSession::of(fixture.model).projectName(), "Alps 2024");
}

TEST(RemovingClips, ACopyFollowsItsClipWithEffectsOfItsOwn) {
    FiveClips fixture;
    auto& model = fixture.model;
    auto clips = model.timeline();
    // Effects are put on the clip before it is copied, since a clip without them could not show
    // whether the copy gets ids of its own.
    clips[4].effects.speeds.emplace_back(base::Uuid::random(), 2, 4, 0.5, 0.4);
    clips[4].effects.punches.emplace_back(base::Uuid::random(), 5, 1, 1.6, 0, 0);
    clips[4].transition = ClipTransition(TransitionKind::zoom);
    model.setTimeline(clips);
    model.setSelectedClipID(fixture.ids[0]);

    fixture.unchanged([&] { TimelineSet::of(model).duplicateClip(base::Uuid::random()); });
    EXPECT_EQ(model.timeline(), clips);
    // Checked separately, because `unchanged` compares the project only and the selection is no
    // part of that.
    EXPECT_EQ(model.selectedClipID(), fixture.ids[0]);

    fixture.undoable([&] { TimelineSet::of(model).duplicateClip(fixture.ids[4]); },
                     [&] {
                         ASSERT_EQ(model.timeline().size(), 6u);
                         const auto& copy = model.timeline()[5];
                         EXPECT_NE(copy.id, fixture.ids[4]);
                         EXPECT_EQ(copy.transition, clips[4].transition);
                         ASSERT_EQ(copy.effects.speeds.size(), 1u);
                         // The ids must differ while the values stay equal. Sharing them would
                         // leave one id naming an effect on two clips.
                         EXPECT_NE(copy.effects.speeds[0].id(), clips[4].effects.speeds[0].id());
                         EXPECT_NE(copy.effects.punches[0].id(), clips[4].effects.punches[0].id());
                         EXPECT_EQ(copy.effects.speeds[0].speed(), 0.5);
                         EXPECT_EQ(copy.effects.punches[0].at(), 5);
                         // Puts back the only two fields that may differ, the id and the effects,
                         // and then compares whole clips. This covers the remaining fields without
                         // naming them.
                         auto same = copy;
                         same.id = clips[4].id;
                         same.effects = clips[4].effects;
                         EXPECT_EQ(same, clips[4]);
                     },
                     [&] { EXPECT_EQ(model.selectedClipID(), model.timeline()[5].id); });

    // A clip from the middle shows that the copy goes right behind its original, at index 2, and
    // not to the end.
    fixture.undoable([&] { TimelineSet::of(model).duplicateClip(fixture.ids[1]); },
                     [&] {
                         ASSERT_EQ(model.timeline().size(), 7u);
                         EXPECT_EQ(model.timeline()[1].id, fixture.ids[1]);
                         EXPECT_EQ(model.timeline()[2].sourceID, fixture.ride->id());
                     },
                     [&] { EXPECT_EQ(model.selectedClipID(), model.timeline()[2].id); });
}

TEST(RemovingClips, DeletingTheSelectedClipSelectsTheLastOne) {
    FiveClips fixture;
    auto& model = fixture.model;
    const auto& ids = fixture.ids;
    model.setSelectedClipID(ids[1]);
    fixture.undoable([&] { TimelineSet::of(model).deleteClip(ids[3]); },
                     [&] { EXPECT_THAT(clipIDs(model.timeline()), ElementsAre(ids[0], ids[1], ids[2], ids[4])); },
                     [&] { EXPECT_EQ(model.selectedClipID(), ids[1]); });
    // Set again because the undo and redo just made do not promise to keep the selection.
    model.setSelectedClipID(ids[1]);
    // The selection moves to the last clip, `ids[4]`, not to the neighbour `ids[2]` that takes the
    // deleted clip's place.
    fixture.undoable([&] { TimelineSet::of(model).deleteClip(ids[1]); },
                     [&] { EXPECT_THAT(clipIDs(model.timeline()), ElementsAre(ids[0], ids[2], ids[4])); },
                     [&] { EXPECT_EQ(model.selectedClipID(), ids[4]); });
    fixture.unchanged([&] { TimelineSet::of(model).deleteClip(base::Uuid::random()); });
    EXPECT_EQ(model.timeline().size(), 3u);
    // Three deletions with no wait between them must merge into one step, so a single undo brings
    // back all three clips. With none left there is nothing to select.
    fixture.undoable(
        [&] {
            TimelineSet::of(model).deleteClip(ids[0]);
            TimelineSet::of(model).deleteClip(ids[2]);
            TimelineSet::of(model).deleteClip(ids[4]);
        },
        [&] { EXPECT_THAT(model.timeline(), IsEmpty()); }, [&] { EXPECT_EQ(model.selectedClipID(), std::nullopt); });
}

TEST(RemovingClips, EditsTakeIdsThatLiveInTheTimelineTheyChange) {
    // Views pass the id of a row they show, which lives in the list the edit replaces.
    FiveClips fixture;
    auto& model = fixture.model;
    const auto& ids = fixture.ids;
    model.setSelectedClipID(ids[1]);
    // The id is read straight from the model's list, not from the copies in `ids`. An edit that
    // kept a reference to it and used it after replacing the list would read a clip that has moved
    // or is gone.
    fixture.undoable([&] { TimelineSet::of(model).deleteClip(model.timeline()[1].id); },
                     [&] { EXPECT_THAT(clipIDs(model.timeline()), ElementsAre(ids[0], ids[2], ids[3], ids[4])); },
                     [&] { EXPECT_EQ(model.selectedClipID(), ids[4]); });
    fixture.undoable(
        [&] { TimelineSet::of(model).moveClip(model.timeline()[0].id, std::optional(model.timeline()[3].id)); },
        [&] { EXPECT_THAT(clipIDs(model.timeline()), ElementsAre(ids[2], ids[3], ids[0], ids[4])); });
    fixture.undoable([&] { TimelineSet::of(model).moveClip(model.timeline()[0].id, 1); },
                     [&] { EXPECT_THAT(clipIDs(model.timeline()), ElementsAre(ids[3], ids[2], ids[0], ids[4])); });
    fixture.undoable([&] { TimelineSet::of(model).duplicateClip(model.timeline()[0].id); },
                     [&] {
                         ASSERT_EQ(model.timeline().size(), 5u);
                         EXPECT_EQ(model.timeline()[1].sourceID, fixture.ride->id());
                     },
                     [&] { EXPECT_EQ(model.selectedClipID(), model.timeline()[1].id); });
}

TEST(RemovingItems, ARideLeavesEveryTimelineWithItsTitlesAndItsSelections) {
    FiveClips fixture;
    auto& model = fixture.model;
    auto clips = model.timeline();
    clips[1].sourceID = fixture.other->id();
    clips[3].sourceID = fixture.other->id();
    model.setTimeline(clips);
    // The titles are set before the second timeline is made, so that its parked copy has them and
    // the removal has something to clear there.
    fixture.ride->setTexts({title("ride")});
    fixture.other->setTexts({title("other")});
    const auto main = model.activeTimelineID();
    // Selects a clip of the ride to be removed, so the removal has to find a new selection on this
    // timeline.
    model.setSelectedClipID(fixture.ids[1]);
    TimelineSet::of(model).newTimeline();  // a parked copy of the titles, with a clip of each ride
    TimelineSet::of(model).addToTimeline(fixture.ride, false);
    TimelineSet::of(model).addToTimeline(fixture.other, false);
    // An added clip becomes the selected one, so this is the parked clip of the other ride, which
    // the removal will take away.
    const auto parkedSelection = model.selectedClipID();
    TimelineSet::of(model).switchTimeline(main);
    model.setSelectedRideID(fixture.other->id());
    model.setCompareAID(fixture.other->id());
    model.setCompareBID(fixture.ride->id());
    // Both sides are chosen before the marks are set, and the marks are then found under that one
    // pair, which includes the ride about to go.
    model.setCompareMarks({SyncMark(1, 2)});

    fixture.undoable(
        [&] { TimelineSet::of(model).remove(fixture.other); },
        [&] {
            EXPECT_THAT(clipIDs(model.timeline()), ElementsAre(fixture.ids[0], fixture.ids[2], fixture.ids[4]));
            EXPECT_THAT(model.rides(), ElementsAre(fixture.ride));
            // Only the side that held the removed ride is emptied; the other keeps its ride.
            EXPECT_EQ(model.compareAID(), std::nullopt);
            EXPECT_EQ(model.compareBID(), fixture.ride->id());
            EXPECT_EQ(model.syncMarksByPair().size(), 1u);  // the marks of pairs with the ride stay
            const auto parked = model.timelines()[1];
            ASSERT_EQ(parked.clips.size(), 1u);
            EXPECT_EQ(parked.clips[0].sourceID, fixture.ride->id());
            EXPECT_FALSE(parked.texts.count(fixture.other->id()));
            EXPECT_TRUE(parked.texts.count(fixture.ride->id()));
        },
        [&] {
            // Its clips on the parked timeline went too, out of sight: the toast counts them.
            EXPECT_EQ(model.toast(),
                      "Removed \u201c" + isolatedName(fixture.other->ride()->name()) + "\u201d and 3 clips");
            EXPECT_TRUE(model.toastUndo());
            EXPECT_EQ(model.selectedClipID(), fixture.ids[4]);
            // The removed ride was selected, so the selection passes to the ride that is left.
            // With no ride left, as in the next removal, it is empty.
            EXPECT_EQ(model.selectedRideID(), fixture.ride->id());
            // Kept, though its clip went with the ride.
            EXPECT_EQ(model.timelines()[1].selectedClipID, parkedSelection);
        });

    fixture.undoable([&] { TimelineSet::of(model).remove(fixture.ride); },
                     [&] {
                         EXPECT_THAT(model.rides(), IsEmpty());
                         EXPECT_THAT(model.timeline(), IsEmpty());
                     },
                     [&] {
                         EXPECT_EQ(model.selectedRideID(), std::nullopt);
                         EXPECT_EQ(model.selectedClipID(), std::nullopt);
                     });
}

// Remove took a ride and its clips from every timeline at once without a word: the toast says what went, and its
// Undo puts it all back, as long as Undo would take back that and nothing since.
TEST(RemovingItems, ARemovalSaysWhatWentAndItsToastUndoesItUntilTheNextEdit) {
    FiveClips fixture;
    auto& model = fixture.model;
    // Leaves nothing of the setup pending, so `before` is exactly the state that the toast's Undo
    // has to bring back.
    fixture.settle();
    const ProjectSnapshot before = UndoTracker::of(model).undoSnapshot();
    TimelineSet::of(model).remove(fixture.ride);
    EXPECT_EQ(model.toast(), "Removed \u201c" + isolatedName(fixture.ride->ride()->name()) + "\u201d and 5 clips");
    EXPECT_TRUE(model.toastUndo());
    // Called with no wait after the removal, as a quick click would be: the removal must be undone
    // even before its step has had time to settle.
    UndoTracker::of(model).undoFromToast();
    EXPECT_TRUE(UndoTracker::of(model).undoSnapshot() == before) << "back as it was";
    EXPECT_EQ(model.toast(), std::nullopt);
    EXPECT_FALSE(model.toastUndo());
    EXPECT_EQ(fixture.manager.redoActionName(), "Remove Ride") << "one step, redone from the Edit menu";

    // A photo without clips, given as the model's own entry, which the removal lets go; then another edit, which
    // Undo would take back instead: the offer goes, the words stay.
    TimelineSet::of(model).remove(model.photos().front());
    // With no clips removed, the toast leaves out the count instead of saying 0 clips.
    EXPECT_EQ(model.toast(), "Removed \u201c" + isolatedName(fixture.photo->photo()->name()) + "\u201d");
    EXPECT_TRUE(model.toastUndo());
    fixture.other->setClip(1, 9);
    EXPECT_FALSE(model.toastUndo());
    EXPECT_TRUE(model.toast());
    // Once the offer is withdrawn this must do nothing at all. Undoing here would take back the
    // trim to 1 to 9, which is not what the toast speaks of.
    UndoTracker::of(model).undoFromToast();
    EXPECT_TRUE(model.photos().empty()) << "nothing undone";
    EXPECT_EQ(fixture.other->clip(), (ClosedRange{1, 9}));
    // It goes by itself, later than a toast that only tells, so that its button can be reached.
    fixture.scheduler.advance(2);
    EXPECT_TRUE(model.toast());
    // 2 + 3 = 5 s after the edit the toast is gone. Withdrawing the offer took away its Undo but
    // did not close it at once.
    fixture.scheduler.advance(3);
    EXPECT_EQ(model.toast(), std::nullopt);
}

TEST(RemovingItems, APhotoLeavesNoPhotoSelectedAndItsClipsSelectionMovesToTheLastClip) {
    FiveClips fixture;
    auto& model = fixture.model;
    const auto second = fixture.addPhoto();
    TimelineSet::of(model).addToTimeline(fixture.photo);
    TimelineSet::of(model).addToTimeline(second);
    // Index 5 is the first photo's clip, behind the five ride clips; index 6 belongs to the second
    // photo and is the last one.
    model.setSelectedClipID(model.timeline()[5].id);
    model.setListSelection(fixture.photo->id());
    fixture.undoable([&] { TimelineSet::of(model).remove(fixture.photo); },
                     [&] {
                         EXPECT_THAT(model.photos(), ElementsAre(second));
                         EXPECT_EQ(model.timeline().size(), 6u);
                         EXPECT_EQ(model.timeline().back().sourceID, second->id());
                     },
                     [&] {
                         // Unlike a removed ride, a removed photo does not pass its selection on,
                         // though another photo is still there.
                         EXPECT_EQ(model.selectedPhotoID(), std::nullopt);
                         EXPECT_EQ(model.selectedClipID(), model.timeline().back().id);
                     });
}

}  // namespace
}  // namespace quarrow::app
