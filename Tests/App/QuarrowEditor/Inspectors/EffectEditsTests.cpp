/*
 * Runs EffectEdits against a model and checks what its edits do to the clip's effects, the
 * selection, the preview time, the note and the undo history. The effects live in the model's
 * timeline: an edit reads them through one callback and hands a whole changed record back through
 * another, and the model's history turns that change into an undo step. The clip range, the
 * playhead and the edge blur arrive separately through setInputs. Tests that count undo steps call
 * settle first, so that pending changes have had time to become steps.
 */
#include "Inspectors/EffectEdits.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "Inspectors/EffectRules.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using base::Uuid;

/// A 60 s ride whose 0…20 s are the timeline's only clip, holding a slow motion 10…12, a freeze at 15, a
/// punch-in at 16 and a rush 17…19; the effects list edits that clip's effects on the working timeline with
/// the playhead at 5 s, and the history is bound to a real undo manager.
struct EffectsList : testing::ModelFixture {
    UndoManager manager;
    std::shared_ptr<RideItem> ride = addRide(60);
    // Times passed to the preview callback, in call order; an empty list means the edit left the
    // preview where it was.
    std::vector<double> shown;
    EffectEdits edits{model,
                      {[this] { return model.timeline().at(0).effects; },
                       [this](ClipEffects effects) {
                           // The effects are changed in a copy of the timeline that is then set as
                           // a whole, so the model learns of the change through setTimeline.
                           auto clips = model.timeline();
                           clips.at(0).effects = std::move(effects);
                           model.setTimeline(std::move(clips));
                       }},
                      {{0, 20}, 5, EdgeBlur(0, 0.3, -0.2, 0, 0.25, 0)},
                      [this](double t) { shown.push_back(t); }};

    // The order matters: the set-up changes are made and given time to settle before the undo
    // manager is attached, so that a later undo count covers only the edit under test. The
    // selection is cleared so that one seen afterwards comes from the edit.
    EffectsList() {
        ride->setClip(0, 20);
        TimelineSet::of(model).addToTimeline(ride, false);
        ClipEffects effects;
        effects.speeds = {SpeedChange(Uuid::random(), 10, 12, 0.5, 0.4)};
        effects.freezes = {FreezeFrame(Uuid::random(), 15, 1.5, true)};
        effects.punches = {PunchIn(Uuid::random(), 16, 1.5, 1.6, 0, 0)};
        effects.rushes = {SpeedRush(Uuid::random(), 17, 19, 0.8, 1.06, 0.3, 0, 0, 0)};
        setEffects(std::move(effects));
        model.setSelectedEffectID(std::nullopt);
        settle();
        UndoTracker::of(model).history().attach(&manager);
    }
    // The manager is a member and dies before the base fixture's model, so the history has to let
    // go of it first.
    ~EffectsList() { UndoTracker::of(model).history().attach(nullptr); }
    // Moves the test scheduler on instead of waiting. Edits made without a settle between them end
    // up in one undo step, which the rows with several calls rely on.
    void settle() { scheduler.advance(0.3); }
    ClipEffects effects() const { return model.timeline().at(0).effects; }
    // Writes the same way as the callback given to the edits, so a test can stand in for another
    // writer of the same clip.
    void setEffects(ClipEffects effects) {
        auto clips = model.timeline();
        clips.at(0).effects = std::move(effects);
        model.setTimeline(std::move(clips));
    }
    // The inputs are replaced as a whole, so the current ones are read first; building new ones
    // would lose the clip range and the blur.
    void setPlayhead(std::optional<double> playhead) {
        EffectInputs inputs = edits.inputs();
        inputs.playhead = playhead;
        edits.setInputs(inputs);
    }
    void setClip(ClosedRange clip) {
        EffectInputs inputs = edits.inputs();
        inputs.clip = clip;
        edits.setInputs(inputs);
    }
    // These ids are read from the timeline at the moment of the call and refer to the first effect
    // of a list. Additions go to the end, so the fixture's own effect stays first; once its list
    // is empty, at() throws.
    Uuid slow() const { return effects().speeds.at(0).id(); }
    Uuid freezeID() const { return effects().freezes.at(0).id(); }
    Uuid punchID() const { return effects().punches.at(0).id(); }
    Uuid rushID() const { return effects().rushes.at(0).id(); }
    // An added effect gets an id the test cannot know beforehand. Adding also selects it, so the
    // expectations take the id from the selection.
    Uuid selected() const { return model.selectedEffectID().value_or(Uuid()); }
};

// One edit and its expected outcome: the effects afterwards, the name of the undo step and the
// times sent to the preview.
struct EditRow {
    const char* name;
    std::function<void(EffectsList&)> edit;
    // Changes the effects before the edit into those after it; the list as it stands after the edit is given
    // for the ids of added effects.
    std::function<void(const EffectsList&, ClipEffects&)> expect;
    const char* step;
    std::vector<double> shown;
};

// Runs each row on a fresh fixture and compares the effects after the edit, after undo and after
// redo. A row may make several calls, yet exactly one undo step is expected.
TEST(EffectEdits, EachEditIsOneStepThatUndoTakesBackAndRedoMakesAgain) {
    // Slider values are rounded before they are stored, so an ease of 1.26 becomes 1.3. A speed
    // preset bypasses that, and 0.25 stays 0.25.
    const std::vector<EditRow> rows = {
        {"add slow motion at the playhead",
         [](EffectsList& l) { l.edits.addSpeed(true); },
         [](const EffectsList& l, ClipEffects& e) { e.speeds.emplace_back(l.selected(), 5, 7, 0.5, 0.4); },
         "Add Slow Motion",
         {5}},
        {"add fast-forward",
         [](EffectsList& l) { l.edits.add(EffectKind::fastForward); },
         [](const EffectsList& l, ClipEffects& e) { e.speeds.emplace_back(l.selected(), 5, 7, 4, 0.5); },
         "Add Fast-Forward",
         {5}},
        {"add freeze frame",
         [](EffectsList& l) { l.edits.addFreeze(); },
         [](const EffectsList& l, ClipEffects& e) { e.freezes.emplace_back(l.selected(), 5, 1.5, true); },
         "Add Freeze Frame",
         {5}},
        {"add punch-in",
         [](EffectsList& l) { l.edits.addPunch(); },
         [](const EffectsList& l, ClipEffects& e) { e.punches.emplace_back(l.selected(), 5, 1.5, 1.6, 0, 0); },
         "Add Punch-In",
         {5}},
        {"add speed rush from the clip's blur spot",
         [](EffectsList& l) { l.edits.addRush(); },
         [](const EffectsList& l, ClipEffects& e) {
             // The last three values, 0.3, -0.2 and 0.25, come from the fixture's edge blur, so a
             // new rush starts at the spot the clip already uses. The strength, zoom and darkening
             // before them are the defaults.
             e.rushes.emplace_back(l.selected(), 5, 7, 0.8, 1.06, 0.3, 0.3, -0.2, 0.25);
         },
         "Add Speed Rush",
         {5}},
        {"move a bar (the trim strip's write)",
         [](EffectsList& l) {
             // This change goes around the edits and straight into the timeline. The step is still
             // named after the effect's kind, so the name cannot depend on an EffectEdits method
             // having been called.
             auto effects = l.edits.effects();
             clipEffects::move(effects, l.slow(), {3, 5});
             l.setEffects(std::move(effects));
         },
         [](const EffectsList& l, ClipEffects& e) { e.speeds[0] = SpeedChange(l.slow(), 3, 5, 0.5, 0.4); },
         "Change Slow Motion",
         {}},
        {"delete",
         [](EffectsList& l) { l.edits.remove(l.punchID()); },
         [](const EffectsList&, ClipEffects& e) { e.punches.clear(); },
         "Remove Punch-In",
         {}},
        {"ease slider",
         [](EffectsList& l) { l.edits.setEase(l.slow(), 1.26); },
         [](const EffectsList& l, ClipEffects& e) { e.speeds[0] = SpeedChange(l.slow(), 10, 12, 0.5, 1.3); },
         "Change Slow Motion",
         {}},
        {"speed preset stored exactly",
         [](EffectsList& l) { l.edits.setSpeed(l.slow(), 0.25); },
         [](const EffectsList& l, ClipEffects& e) { e.speeds[0] = SpeedChange(l.slow(), 10, 12, 0.25, 0.4); },
         "Change Slow Motion",
         {}},
        {"hold and flash",
         [](EffectsList& l) {
             // 2.04 is stored as 2. The two calls touch different fields of one freeze, so the
             // second must keep what the first wrote.
             l.edits.setHold(l.freezeID(), 2.04);
             l.edits.setFlash(l.freezeID(), false);
         },
         [](const EffectsList& l, ClipEffects& e) { e.freezes[0] = FreezeFrame(l.freezeID(), 15, 2, false); },
         "Change Freeze Frame",
         {}},
        {"freeze moved here",
         [](EffectsList& l) { l.edits.moveHere(l.freezeID()); },
         [](const EffectsList& l, ClipEffects& e) { e.freezes[0] = FreezeFrame(l.freezeID(), 5, 1.5, true); },
         "Change Freeze Frame",
         {5}},
        {"punch-in zoom, length, spot and move here",
         [](EffectsList& l) {
             // The zoom goes from 1.13 to 1.15 and the length from 2.96 to 3, while the spot is
             // stored as given. Only the move at the end shows a time in the preview.
             l.edits.setPunchZoom(l.punchID(), 1.13);
             l.edits.setPunchLength(l.punchID(), 2.96);
             l.edits.setPunchSpot(l.punchID(), 0.5, -1);
             l.edits.moveHere(l.punchID());
         },
         [](const EffectsList& l, ClipEffects& e) { e.punches[0] = PunchIn(l.punchID(), 5, 3, 1.15, 0.5, -1); },
         "Change Punch-In",
         {5}},
        {"rush sliders and spot",
         [](EffectsList& l) {
             // The strength goes from 0.62 to 0.6, the zoom from 1.084 to 1.08 and the bottom
             // value from 0.33 to 0.35. The darkening of 0.125 lies halfway between 0.1 and 0.15
             // and goes up.
             l.edits.setRushStrength(l.rushID(), 0.62);
             l.edits.setRushZoom(l.rushID(), 1.084);
             l.edits.setRushDarken(l.rushID(), 0.125);
             l.edits.setRushBottom(l.rushID(), 0.33);
             l.edits.setRushSpot(l.rushID(), -0.5, 0.25);
         },
         [](const EffectsList& l, ClipEffects& e) {
             e.rushes[0] = SpeedRush(l.rushID(), 17, 19, 0.6, 1.08, 0.15, -0.5, 0.25, 0.35);
         },
         "Change Speed Rush",
         {}},
        {"start here, close to the end",
         [](EffectsList& l) {
             // A range keeps at least 0.3 s, so with the end at 12 the start stops at 11.7 instead
             // of 11.9. The preview still gets 11.9, which lies inside the new range.
             l.setPlayhead(11.9);
             l.edits.startHere(l.slow());
         },
         [](const EffectsList& l, ClipEffects& e) { e.speeds[0] = SpeedChange(l.slow(), 11.7, 12, 0.5, 0.4); },
         "Change Slow Motion",
         {11.9}},
        {"end here, before the start",
         [](EffectsList& l) {
             // The playhead is before the start at 17, so the end stops 0.3 s after it, at 17.3.
             // The preview gets 17, not the playhead's 4, which is outside the rush.
             l.setPlayhead(4);
             l.edits.endHere(l.rushID());
         },
         [](const EffectsList& l, ClipEffects& e) {
             e.rushes[0] = SpeedRush(l.rushID(), 17, 17.3, 0.8, 1.06, 0.3, 0, 0, 0);
         },
         "Change Speed Rush",
         {17}},
    };
    for (const EditRow& row : rows) {
        SCOPED_TRACE(row.name);
        EffectsList list;
        const ClipEffects before = list.effects();
        row.edit(list);
        ClipEffects after = before;
        // This has to run after the edit, because the expectations look up the new effect's id in
        // the edited list.
        row.expect(list, after);
        EXPECT_EQ(list.effects(), after);
        EXPECT_EQ(list.shown, row.shown);
        // Time must pass before the steps are counted, or the edit might not be in the history
        // yet.
        list.settle();
        ASSERT_EQ(list.manager.undoCount(), 1u);
        EXPECT_EQ(list.manager.undoActionName(), row.step);
        UndoTracker::of(list.model).history().undo();
        EXPECT_EQ(list.effects(), before);
        UndoTracker::of(list.model).history().redo();
        EXPECT_EQ(list.effects(), after);
    }
}

// The added punch-in is the selected effect when it is removed, so the selection must not keep an
// id that no longer has an effect.
TEST(EffectEdits, AnAddSelectsTheNewEffectAndDeleteClearsTheSelection) {
    EffectsList list;
    list.edits.addPunch();
    const auto added = list.model.selectedEffectID();
    ASSERT_TRUE(added);
    EXPECT_EQ(list.edits.selected()->id(), *added);
    list.edits.remove(*added);
    EXPECT_EQ(list.model.selectedEffectID(), std::nullopt);
    EXPECT_EQ(list.edits.selected(), std::nullopt);
}

// One press of an add tile: the clip, playhead and effects it starts from, and either the range of
// the new effect or the note that explains the refusal.
struct AddRow {
    const char* name;
    ClosedRange clip;
    std::optional<double> playhead;
    std::function<void(EffectsList&)> before;  // effects already there, replacing the fixture's
    EffectKind kind;
    std::optional<ClosedRange> added;  // none: nothing added
    std::string note;                  // empty: no note
};

TEST(EffectEdits, AddTilesPlaceTheNewEffectOrSayWhyNot) {
    const auto none = [](EffectsList& l) { l.setEffects({}); };
    const auto slowAt = [](double start, double end) {
        // Captures by value, because start and end are gone once slowAt has returned and the
        // function runs later, in the loop.
        return [=](EffectsList& l) {
            ClipEffects effects;
            effects.speeds = {SpeedChange(Uuid::random(), start, end, 0.5, 0.4)};
            l.setEffects(effects);
        };
    };
    const std::string noRoom(effectRules::kNoRoomNote);
    const std::string atEnd(effectRules::kFreezeAtEndNote);
    const std::string tooShort(effectRules::kShortClipNote);
    // A freeze needs more than 0.05 s to the clip's end: 19.96 leaves 0.04 and is refused, 19.94
    // leaves 0.06 and is added. A rush wants 2 s, shrinks to a 1 s clip, and is refused on 4 to
    // 4.25, which is under 0.3 s. Rushes and punch-ins may overlap a slow motion; speed changes
    // may not overlap each other.
    const std::vector<AddRow> rows = {
        {"slow motion without a playhead starts at the clip's start",
         {3, 20},
         std::nullopt,
         none,
         EffectKind::slowMotion,
         ClosedRange{3, 5},
         ""},
        {"a second slow motion at the same playhead follows the first",
         {0, 20},
         5,
         slowAt(5, 7),
         EffectKind::slowMotion,
         ClosedRange{7, 9},
         ""},
        {"slow motion 1 s before the end moves back to keep 2 s",
         {0, 20},
         19,
         none,
         EffectKind::slowMotion,
         ClosedRange{18, 20},
         ""},
        {"slow motion with no room",
         {0, 20},
         11,
         [](EffectsList& l) {
             // From 11 the search moves to 12, where only 0.1 s is left before the next change.
             // Slow motion and fast-forward share one list, so the slow motions block the
             // fast-forward too.
             ClipEffects effects;
             effects.speeds = {SpeedChange(Uuid::random(), 10, 12, 0.5, 0.4),
                               SpeedChange(Uuid::random(), 12.1, 13, 0.5, 0.4)};
             l.setEffects(effects);
         },
         EffectKind::fastForward,
         std::nullopt,
         noRoom},
        {"freeze at the clip's very end", {0, 20}, 20, none, EffectKind::freezeFrame, std::nullopt, atEnd},
        {"freeze within the last 0.05 s", {0, 20}, 19.96, none, EffectKind::freezeFrame, std::nullopt, atEnd},
        {"freeze just before that", {0, 20}, 19.94, none, EffectKind::freezeFrame, ClosedRange{19.94, 19.94}, ""},
        {"punch-in anywhere, even on other effects",
         {0, 20},
         10.5,
         slowAt(10, 12),
         EffectKind::punchIn,
         ClosedRange{10.5, 10.5},
         ""},
        {"rush near the end moves back", {0, 20}, 19.5, none, EffectKind::speedRush, ClosedRange{18, 20}, ""},
        {"rush on a 1 s clip covers it", {4, 5}, 4.5, none, EffectKind::speedRush, ClosedRange{4, 5}, ""},
        {"rush on a clip under 0.3 s", {4, 4.25}, 4.1, none, EffectKind::speedRush, std::nullopt, tooShort},
        {"rush over a slow motion", {0, 20}, 10, slowAt(10, 12), EffectKind::speedRush, ClosedRange{10, 12}, ""},
    };
    for (const AddRow& row : rows) {
        SCOPED_TRACE(row.name);
        EffectsList list;
        // The row's effects must be in place before the snapshot below, or the comparison would
        // count the replacement as part of the add.
        row.before(list);
        list.setClip(row.clip);
        list.setPlayhead(row.playhead);
        const ClipEffects before = list.effects();
        const auto selectedBefore = list.model.selectedEffectID();
        list.edits.add(row.kind);
        const auto all = clipEffects::all(list.effects());
        // A refusal leaves the effects, the selection and the preview alone; the note is the only
        // trace of it.
        if (!row.added) {
            EXPECT_EQ(list.effects(), before);
            EXPECT_EQ(list.model.selectedEffectID(), selectedBefore);
            EXPECT_TRUE(list.shown.empty());
            EXPECT_EQ(list.edits.note(), row.note);
            continue;
        }
        EXPECT_EQ(all.size(), clipEffects::all(before).size() + 1);
        const auto added = list.edits.selected();
        ASSERT_TRUE(added);
        EXPECT_EQ(added->kind(), row.kind);
        // The bounds can come from adding and subtracting lengths, so they are compared with a
        // small tolerance.
        EXPECT_NEAR(added->range().lower, row.added->lower, 1e-9);
        EXPECT_NEAR(added->range().upper, row.added->upper, 1e-9);
        // The preview is sent to the new effect's start, and only once. For an effect that was
        // moved back this is not the playhead: a rush added at 19.5 shows 18.
        EXPECT_EQ(list.shown, std::vector<double>{added->start()});
        EXPECT_EQ(list.edits.note(), std::nullopt);
    }
}

TEST(EffectEdits, AFreezeNextToAnotherSelectsItInsteadOfAddingOne) {
    EffectsList list;
    list.setPlayhead(15.03);
    // This clip ends 0.02 s after the playhead, so the freeze is refused and leaves a note for the
    // second half of the test. Widening the clip again keeps the note, since the playhead is
    // inside both ranges.
    list.setClip({0, 15.05});
    list.edits.addFreeze();
    ASSERT_EQ(list.edits.note(), std::string(effectRules::kFreezeAtEndNote));
    list.setClip({0, 20});
    const ClipEffects before = list.effects();

    // The existing freeze at 15 is 0.03 s from the playhead, near enough to be selected instead of
    // gaining a neighbour.
    list.edits.addFreeze();
    EXPECT_EQ(list.effects(), before);
    EXPECT_EQ(list.model.selectedEffectID(), list.freezeID());
    EXPECT_TRUE(list.shown.empty()) << "the preview stays";
    EXPECT_TRUE(list.edits.note()) << "and so does the note";
}

TEST(EffectEdits, TheNoteGoesWithASuccessfulAddOrWhenThePlayheadEntersOrLeavesTheClip) {
    EffectsList list;
    // A 0.2 s clip is too short for a rush, which makes it an easy way to raise the note again for
    // the checks below.
    list.setClip({4, 4.2});
    list.setPlayhead(4.1);
    list.edits.addRush();
    ASSERT_EQ(list.edits.note(), std::string(effectRules::kShortClipNote));
    list.setPlayhead(4.15);
    EXPECT_TRUE(list.edits.note()) << "moving within the clip keeps it";
    list.setPlayhead(std::nullopt);
    EXPECT_EQ(list.edits.note(), std::nullopt);

    // Without a playhead the add is still tried and refused for the clip's length. Bringing the
    // playhead back into the clip then clears the note, just as leaving did.
    list.edits.addRush();
    ASSERT_TRUE(list.edits.note());
    list.setPlayhead(4.1);
    EXPECT_EQ(list.edits.note(), std::nullopt);

    list.edits.addRush();
    ASSERT_TRUE(list.edits.note());
    // A punch-in has no such minimum clip length, so it succeeds here and takes the rush's note
    // away.
    list.edits.addPunch();
    EXPECT_EQ(list.edits.note(), std::nullopt);
}

TEST(EffectEdits, ARowClickSelectsAndShowsOrDeselects) {
    EffectsList list;
    list.edits.click(list.rushID());
    EXPECT_EQ(list.model.selectedEffectID(), list.rushID());
    EXPECT_EQ(list.shown, std::vector<double>{17});
    // A second click on the selected row works as a toggle.
    list.edits.click(list.rushID());
    EXPECT_EQ(list.model.selectedEffectID(), std::nullopt);
    EXPECT_EQ(list.shown, std::vector<double>{17}) << "deselecting leaves the preview";
    // An id that no effect has must not become the selection.
    list.edits.click(Uuid::random());
    EXPECT_EQ(list.model.selectedEffectID(), std::nullopt);
}

// Without a playhead the buttons that take it are off; an editor of an effect deleted meanwhile writes
// nothing.
TEST(EffectEdits, ControlsWithoutAPlayheadOrEffectChangeNothing) {
    EffectsList list;
    list.setPlayhead(std::nullopt);
    const ClipEffects before = list.effects();
    list.edits.startHere(list.slow());
    list.edits.endHere(list.rushID());
    list.edits.moveHere(list.freezeID());
    list.edits.moveHere(list.punchID());
    EXPECT_EQ(list.effects(), before);

    const Uuid gone = Uuid::random();
    // With the playhead back, the missing effect is the only reason left for these calls to do
    // nothing.
    list.setPlayhead(5);
    list.edits.setEase(gone, 1);
    list.edits.setHold(gone, 2);
    list.edits.setPunchSpot(gone, 1, 1);
    list.edits.setRushBottom(gone, 0.5);
    list.edits.startHere(gone);
    list.edits.moveHere(gone);
    // A control of one kind never reaches an effect of another with that id.
    list.edits.setHold(list.slow(), 3);
    list.edits.setEase(list.freezeID(), 1);
    EXPECT_EQ(list.effects(), before);
    EXPECT_TRUE(list.shown.empty());
    // The count means something only after settling; before that a stray step could still be
    // pending.
    list.settle();
    EXPECT_EQ(list.manager.undoCount(), 0u);
}

// Two-field controls store twice, start then end (x then y): a host reacting to each write sees the first
// field changed alone.
TEST(EffectEdits, RangeAndSpotControlsWriteOneFieldAtATime) {
    EffectsList list;
    std::vector<std::pair<double, double>> writes;
    // A second editor over the same clip, whose write callback also records the first speed
    // change's start and end per write. It has no preview callback. The locals it captures by
    // reference are declared before it and so outlive it.
    EffectEdits edits(list.model,
                      {[&] { return list.effects(); },
                       [&](ClipEffects effects) {
                           writes.emplace_back(effects.speeds[0].start(), effects.speeds[0].end());
                           list.setEffects(std::move(effects));
                       }},
                      {{0, 20}, 11, EdgeBlur(0, 0, 0, 0, 0, 0)});
    // The start moves to 11 in the first write; the second stores the end, still 12, so the same
    // pair appears twice.
    edits.startHere(list.slow());
    EXPECT_EQ(writes, (std::vector<std::pair<double, double>>{{11, 12}, {11, 12}}));
    writes.clear();
    // The start is now 11, the same as the playhead, so the end is held 0.3 s after it at 11.3.
    // The first write repeats the unchanged start and only the second shows the new end.
    edits.endHere(list.slow());
    EXPECT_EQ(writes, (std::vector<std::pair<double, double>>{{11, 12}, {11, 11.3}}));
}

}  // namespace
}  // namespace quarrow::app
