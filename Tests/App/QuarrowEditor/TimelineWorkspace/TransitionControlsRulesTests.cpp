/*
 * Checks the rules behind the transition chips between clips and the popover they open: their
 * texts, the values a click or the slider produces, and the edits written to the timeline. A cut
 * is named by the index of the clip it leads into, and that clip holds the cut's own transition,
 * or none when it follows the timeline's default. The pure rules are tested on values alone. The
 * edits run on a StripProject through expectEdit, which is given the edit, its step name and a
 * check of the state it leads to.
 */
#include "TimelineWorkspace/TransitionControlsRules.h"

#include "StripEditing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarrow::app {
namespace {

using testing::StripProject;
using testing::TimelineState;

const ClipTransition kDissolve(TransitionKind::dissolve);  // 0.8 s
const ClipTransition kFlash(TransitionKind::flash);        // 0.4 s

TEST(TransitionChip, HelpTextNamesTheCutsTransitionAndWhetherItIsTheDefault) {
    StripProject p;
    p.addClips(3);
    p.model.setDefaultTransition(kDissolve);
    // Index 2 is the third clip, so the text says clip 3.
    EXPECT_EQ(transitions::chipHelp(p.model, 2), "Dissolve 0.8 s (the default) into clip 3. Click to change.");
    transitions::write(p.model, 1, kFlash);
    EXPECT_EQ(transitions::chipHelp(p.model, 1), "Flash 0.4 s into clip 2. Click to change.");
    p.model.setDefaultTransition(ClipTransition::cut());
    // A plain cut has no length, so the text leaves out the seconds.
    EXPECT_EQ(transitions::chipHelp(p.model, 2), "Cut (the default) into clip 3. Click to change.");
    // A chip whose clip was just removed shows the default.
    EXPECT_EQ(transitions::chipHelp(p.model, 7), "Cut (the default) into clip 8. Click to change.");
    EXPECT_EQ(transitions::popoverState(p.model, 7), "Default");
    EXPECT_EQ(transitions::useDefaultHelp(p.model), "Back to the timeline's transition (Cut)");
}

TEST(TransitionPopover, TitleNumbersTheClipsFromOne) {
    EXPECT_EQ(transitions::popoverTitle(1), "Clip 1 → Clip 2");
    EXPECT_EQ(transitions::popoverTitle(2), "Clip 2 → Clip 3");
}

TEST(TransitionControls, AClickGivesTheKindAtItsStandardLengthAndTheSliderTenths) {
    // Clicking the kind already in use gives no value, so a caller has nothing to write.
    EXPECT_EQ(transitions::pick(kDissolve, TransitionKind::dissolve), std::nullopt);
    // The old length is not carried over: a dissolve of 1.7 s becomes a zoom of 0.5 s.
    EXPECT_EQ(transitions::pick(ClipTransition(TransitionKind::dissolve, 1.7), TransitionKind::zoom),
              ClipTransition(TransitionKind::zoom, 0.5));
    EXPECT_EQ(transitions::pick(kDissolve, TransitionKind::cut), ClipTransition::cut());
    // Slider values are rounded to the nearest tenth before they are stored, so 1.26 becomes 1.3
    // and 1.04 becomes 1.0. A half goes up: 0.25 gives 0.3. The label is made from the stored
    // value, so the two agree.
    const struct {
        double slider;
        double stored;
        const char* label;
    } rows[] = {{1.26, 1.3, "Length 1.3 s"},
                {0.24, 0.2, "Length 0.2 s"},
                {0.25, 0.3, "Length 0.3 s"},
                {2.0, 2.0, "Length 2.0 s"},
                {1.04, 1.0, "Length 1.0 s"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slider);
        const auto written = transitions::withLength(kFlash, row.slider);
        EXPECT_EQ(written, ClipTransition(TransitionKind::flash, row.stored));
        EXPECT_EQ(transitions::lengthLabel(written.duration()), row.label);
    }
}

// An own transition equal to the default is stored as none. With a default dissolve of 0.8 s,
// picking Dissolve on a flash cut therefore returns it to "Default", while setting the slider to
// 1.0 s on a cut without its own makes it "This cut", because 1.0 differs from 0.8.
TEST(TransitionPopover, EditsOfACutAreUndoneAndRedoneAsOneStep) {
    const std::optional<ClipTransition> none;
    const struct {
        const char* name;
        ClipTransition defaultBefore;
        std::optional<ClipTransition> ownBefore;  // of the cut into the third clip
        std::function<void(AppModel&)> edit;
        std::string step;
        ClipTransition defaultAfter;
        std::optional<ClipTransition> ownAfter;
        std::string state;
    } rows[] = {
        {"picking Dissolve over a default cut", ClipTransition::cut(), none,
         [](AppModel& m) {
             // pick may be dereferenced here because the cut's effective kind is a plain cut; had
             // it been a dissolve already, there would be no value.
             transitions::write(m, 2, *transitions::pick(transitions::cut(m, 2).effective, TransitionKind::dissolve));
         },
         "Change Transition", ClipTransition::cut(), kDissolve, "This cut"},
        {"picking the default's kind and length", kDissolve, kFlash,
         [](AppModel& m) {
             transitions::write(m, 2, *transitions::pick(transitions::cut(m, 2).effective, TransitionKind::dissolve));
         },
         "Change Transition", kDissolve, none, "Default"},
        {"picking Cut while the default is a cut", ClipTransition::cut(), kFlash,
         [](AppModel& m) { transitions::write(m, 2, ClipTransition::cut()); }, "Change Transition",
         ClipTransition::cut(), none, "Default"},
        {"the slider at 1.26 s", kDissolve, kFlash,
         [](AppModel& m) { transitions::write(m, 2, transitions::withLength(transitions::cut(m, 2).effective, 1.26)); },
         "Change Transition", kDissolve, ClipTransition(TransitionKind::flash, 1.3), "This cut"},
        {"the default's slider makes the cut its own", kDissolve, none,
         [](AppModel& m) { transitions::write(m, 2, transitions::withLength(transitions::cut(m, 2).effective, 1.0)); },
         "Change Transition", kDissolve, ClipTransition(TransitionKind::dissolve, 1.0), "This cut"},
        {"Use Default", kDissolve, kFlash, [](AppModel& m) { transitions::useDefault(m, 2); }, "Change Transition",
         kDissolve, none, "Default"},
        {"Use for All Cuts on a cut of its own", kDissolve, kFlash,
         [](AppModel& m) { transitions::useForAllCuts(m, 2); }, "Change Transition", kFlash, none, "Default"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StripProject p;
        p.addClips(4);
        p.model.setDefaultTransition(row.defaultBefore);
        // The starting state is set up outside expectEdit, so the edit handed over below holds
        // only the row's own change.
        TimelineSet::of(p.model).setTransition(row.ownBefore, 2);
        p.expectEdit([&] { row.edit(p.model); }, row.step,
                     [&](const TimelineState& s) {
                         EXPECT_EQ(s.defaultTransition, row.defaultAfter);
                         EXPECT_EQ(s.clips[2].transition, row.ownAfter);
                     });
        EXPECT_EQ(transitions::popoverState(p.model, 2), row.state);
    }
}

// Cut 2 has no transition of its own, so the one spread to all cuts is the default it already
// shows. What changes is cuts 1 and 3, whose flash and whip are cleared.
TEST(TransitionPopover, UseForAllCutsOnADefaultCutKeepsTheDefaultAndClearsEveryOtherCut) {
    StripProject p;
    p.addClips(4);
    p.model.setDefaultTransition(kDissolve);
    TimelineSet::of(p.model).setTransition(kFlash, 1);
    TimelineSet::of(p.model).setTransition(ClipTransition(TransitionKind::whip), 3);
    p.expectEdit([&] { transitions::useForAllCuts(p.model, 2); }, "Change Transition",
                 [&](const TimelineState& s) {
                     EXPECT_EQ(s.defaultTransition, kDissolve);
                     for (const auto& clip : s.clips) EXPECT_EQ(clip.transition, std::nullopt);
                 });
}

// The flash moves from the clip to the default, and the clip's own value is cleared; the cut looks
// the same but now follows the default.
TEST(TransitionPopover, UseForAllCutsMakesTheCutsOwnTransitionEveryCuts) {
    StripProject p;
    p.addClips(3);
    TimelineSet::of(p.model).setTransition(kFlash, 2);
    p.expectEdit([&] { transitions::useForAllCuts(p.model, 2); }, "Change Transition",
                 [&](const TimelineState& s) {
                     EXPECT_EQ(s.defaultTransition, kFlash);
                     EXPECT_EQ(s.clips[2].transition, std::nullopt);
                 });
}

TEST(TransitionPopover, WritesOutsideTheTimelineChangeNothing) {
    StripProject p;
    p.addClips(2);
    // Index 5 lies beyond the two clips. Comparing the whole state also catches a change to the
    // default, which useForAllCuts could otherwise make without touching a clip.
    const TimelineState before = p.state();
    transitions::write(p.model, 5, kFlash);
    transitions::useDefault(p.model, 5);
    transitions::useForAllCuts(p.model, 5);
    EXPECT_TRUE(p.state() == before);
}

}  // namespace
}  // namespace quarrow::app
