/*
 * Checks what the clip menu offers for a ride's In–Out range, and how the editor panel's height is
 * kept in the settings. A range is first matched against the uses on a timeline; the result
 * decides between adding, showing and adding after the selection, and which other timelines are
 * offered. The actions are a snapshot of the model, so the tests build them again after each
 * change that matters. Titles, help texts, the whole-ride rule and text selection are checked on
 * their own.
 */
#include "ApplicationModel/AppSettings.h"

#include "ApplicationModel/TimelineSet.h"
#include "RideEditor/ClipActions.h"
#include "RideEditor/TrimStripMath.h"
#include "Support/MemorySettingsStore.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::ModelFixture;

// The id is random, so a test recognises a use by its number and range.
TimelineUse use(int number, double start, double end) { return {base::Uuid::random(), number, {start, end}}; }

// Both ends must be close at once. Against 10–20, the range 10.049–19.951 is 0.049 s off at each
// end and matches, while 10.05–20 fails on its start alone.
TEST(ClipActions, AUseMatchesWhenBothEndsLieWithinFiftyMilliseconds) {
    struct Case {
        const char* what;
        ClosedRange range;
        bool matches;
    };
    const Case cases[] = {
        {"both ends 0.049 s off", {10.049, 19.951}, true}, {"trimmed inwards by 0.03 s", {10.03, 19.97}, true},
        {"start 0.05 s off", {10.05, 20}, false},          {"end 0.05 s off", {10, 19.95}, false},
        {"start 0.06 s off", {10.06, 20}, false},          {"another part of the ride", {30, 40}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = clips::matchingUse({use(1, c.range.lower, c.range.upper)}, {10, 20});
        EXPECT_EQ(found.has_value(), c.matches);
    }
    // Two clips with the same range: the earlier one is named.
    const auto found = clips::matchingUse({use(1, 0, 5), use(2, 10, 20), use(3, 10, 20)}, {10, 20});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->number, 2);
}

// Walks one model through three states: an empty timeline, one selected clip, and a second ride
// behind it. Each step relies on the timeline and selection the step before left behind.
TEST(ClipActions, MenuFollowsTheTimelineAndItsSelection) {
    ModelFixture fixture;
    auto item = fixture.addRide(60);
    item->setClip(10, 20);
    int plays = 0;
    auto actions = clips::clipActions(fixture.model, item, [&] { ++plays; });
    // Actions that do not apply are left empty, so a truth test on them tells whether there is
    // something to offer.
    EXPECT_FALSE(actions.onTimeline);
    EXPECT_FALSE(actions.showOnTimeline);
    EXPECT_FALSE(actions.addAfterSelected) << "nothing selected";
    EXPECT_FALSE(actions.selectedNumber);
    actions.play();
    EXPECT_EQ(plays, 1);

    actions.add();  // the new clip is selected
    // onTimeline and selectedNumber are plain values taken when the actions were built, so they
    // must be built again to see the added clip.
    actions = clips::clipActions(fixture.model, item, {});
    ASSERT_EQ(actions.onTimeline, 1);
    EXPECT_EQ(actions.selectedNumber, 1);
    ASSERT_TRUE(actions.addAfterSelected);
    // Clearing the selection and leaving the timeline mode first means that the two checks below
    // can pass only through showOnTimeline().
    fixture.model.setSelectedClipID(std::nullopt);
    fixture.model.setMode(WorkspaceMode::edit);
    actions.showOnTimeline();
    EXPECT_EQ(fixture.model.selectedClipID(), fixture.model.timeline().front().id);
    EXPECT_EQ(fixture.model.mode(), WorkspaceMode::timeline);

    // After selected: the second clip goes in right after the selected first one.
    auto other = fixture.addRide(30);
    TimelineSet::of(fixture.model).addToTimeline(other, false);
    // The timeline now holds item, other. With the first selected, the new clip must give item,
    // item, other; an append to the end would give item, other, item and fail on index 1.
    fixture.model.setSelectedClipID(fixture.model.timeline().front().id);
    clips::clipActions(fixture.model, item, {}).addAfterSelected();
    ASSERT_EQ(fixture.model.timeline().size(), 3u);
    EXPECT_EQ(fixture.model.timeline()[1].sourceID, item->id());
    EXPECT_EQ(fixture.model.timeline()[2].sourceID, other->id());

    // A selection that names no clip of the working timeline offers no "after".
    fixture.model.setSelectedClipID(base::Uuid::random());
    EXPECT_FALSE(clips::clipActions(fixture.model, item, {}).addAfterSelected);
}

TEST(ClipActions, AddTitlesNameTheTimelines) {
    ModelFixture fixture;
    auto item = fixture.addRide(60);
    // With a single timeline there is nothing to tell apart, so the title stays general; once a
    // second one exists, it names the active timeline.
    auto actions = clips::clipActions(fixture.model, item, {});
    EXPECT_EQ(actions.addTitle, "Add Clip to Timeline");
    EXPECT_TRUE(actions.others.empty());

    const auto main = fixture.model.activeTimelineID();
    TimelineSet::of(fixture.model).newTimeline();  // activates the new one
    const auto second = fixture.model.activeTimelineID();
    TimelineSet::of(fixture.model).renameTimeline(second, "Short");
    // newTimeline() made the second timeline active, so the test must switch back for it to count
    // as one of the others.
    TimelineSet::of(fixture.model).switchTimeline(main);
    actions = clips::clipActions(fixture.model, item, {});
    EXPECT_EQ(actions.addTitle, "Add Clip to Main");
    ASSERT_EQ(actions.others.size(), 1u);
    EXPECT_EQ(actions.others[0].first, "Short");
    // Each entry of others pairs a timeline's name with the action that adds the clip there.
    actions.others[0].second();
    EXPECT_EQ(fixture.model.activeTimelineID(), main) << "the user stays on the active timeline";
    // The second timeline is not active, so its clips are read from its stored state by id.
    const auto parked = TimelineSet::of(fixture.model).timelineState(second);
    ASSERT_TRUE(parked);
    ASSERT_EQ(parked->clips.size(), 1u);
    EXPECT_EQ(parked->clips[0].sourceID, item->id());
}

// The clip menu offered "Add Clip to Main" for a clip already on Main: a timeline that holds this In–Out is no
// longer offered, the active one (which shows it as "Show Clip") as a parked one; another In–Out is.
TEST(ClipActions, ATimelineThatHoldsTheClipIsNotOfferedIt) {
    ModelFixture fixture;
    auto item = fixture.addRide(60);
    item->setClip(10, 20);
    const auto main = fixture.model.activeTimelineID();
    TimelineSet::of(fixture.model).addToTimeline(item, false);  // on Main
    // Each new timeline becomes active at once, which is why the rename can use the active id.
    // After the loop Long is active and Short is still empty.
    for (const char* name : {"Short", "Long"}) {
        TimelineSet::of(fixture.model).newTimeline();
        TimelineSet::of(fixture.model).renameTimeline(fixture.model.activeTimelineID(), name);
    }
    TimelineSet::of(fixture.model).addToTimeline(item, false);  // on Long, now active
    // Asks the model afresh on each call, so the same lambda serves before and after the switch
    // and the clip change.
    const auto names = [&] {
        std::vector<std::string> all;
        for (const auto& other : clips::otherTimelines(fixture.model, *item)) all.push_back(other.name);
        return all;
    };
    EXPECT_EQ(names(), std::vector<std::string>{"Short"}) << "Main holds it";
    auto actions = clips::clipActions(fixture.model, item, {});
    EXPECT_EQ(actions.onTimeline, 1);
    const auto menu = strip::clipMenu(actions, {10, 20}, 60, {}, {});
    // Looks through the whole menu, because the add entry for either timeline could stand at any
    // position.
    EXPECT_TRUE(std::none_of(menu.begin(), menu.end(), [](const strip::MenuEntry& entry) {
        return entry.title.starts_with("Add Clip to Long") || entry.title == "Add Clip to Main";
    }));

    TimelineSet::of(fixture.model).switchTimeline(main);
    EXPECT_EQ(names(), std::vector<std::string>{"Short"}) << "Long holds it now";
    // The Out moves from 20 to 25, far beyond the 50 ms tolerance, so the uses on Main and Long no
    // longer match. Main is missing from the list below because it is the active timeline.
    item->setClip(10, 25);  // another clip: every other timeline may take it
    EXPECT_EQ(names(), (std::vector<std::string>{"Short", "Long"}));
    actions = clips::clipActions(fixture.model, item, {});
    EXPECT_FALSE(actions.onTimeline);
    EXPECT_EQ(strip::clipMenu(actions, {10, 25}, 60, {}, {}).front().title, "Add Clip to Main");
}

TEST(ClipActions, ClipBarRules) {
    struct Case {
        double start;
        double end;
        bool whole;
    };
    // Small gaps at the ends still count as the whole ride: 0.005 s at each end passes, while 0.02
    // s at one end, as in 0–59.98 of 60, does not.
    for (const Case c : {Case{0, 60, true}, Case{0.005, 59.995, true}, Case{0.02, 60, false}, Case{0, 59.98, false}}) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(clips::isWholeRide(c.start, c.end, 60), c.whole);
    }
    EXPECT_EQ(clips::addHelp(std::nullopt),
              "Add the In–Out clip to the end of the timeline (A). Shift+A adds it after the selected timeline clip.");
    // The help takes just the number from the matching use; its range of 0–1 does not show up in
    // the text.
    EXPECT_EQ(clips::addHelp(use(3, 0, 1)), "Already on the timeline as clip 3. Adds it again (A).");
}

TEST(ClipActions, SelectingATextShowsTheTextTab) {
    ModelFixture fixture;
    const auto id = base::Uuid::random();
    // Starting on another tab makes sure that the text tab is chosen by the call and was not open
    // already.
    fixture.model.setEditorInspectorTab(EditorInspectorTab::widgets);
    clips::selectText(fixture.model, id);
    EXPECT_EQ(fixture.model.selectedTextID(), id);
    EXPECT_EQ(fixture.model.editorInspectorTab(), EditorInspectorTab::text);
}

// A height of 0 means that none is chosen. A missing entry and one of the wrong type both read as
// 0, while whole numbers are accepted like fractions.
TEST(EditorPanelHeightPreference, ReadsBackAsWrittenAndTakesNoNonsense) {
    struct Case {
        const char* what;
        base::Json stored;
        double want;
    };
    const Case cases[] = {
        {"none stored", base::Json::object(), 0},
        {"a height", base::Json{{"editorPanelHeight", 320.5}}, 320.5},
        {"0.0", base::Json{{"editorPanelHeight", 0.0}}, 0},
        {"a whole number", base::Json{{"editorPanelHeight", 300}}, 300},
        {"the wrong type", base::Json{{"editorPanelHeight", "tall"}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::MemorySettingsStore store(c.stored);
        // A new AppSettings is made for each access, so the value has to travel through the store
        // and cannot come from a member of the object.
        EXPECT_EQ(AppSettings(store).editorPanelHeight(), c.want);
    }
    testing::MemorySettingsStore store;
    AppSettings(store).setEditorPanelHeight(250);
    EXPECT_EQ(AppSettings(store).editorPanelHeight(), 250);
    // The NaN also displaces the 250 written before: the next read gives 0, not the last good
    // height.
    AppSettings(store).setEditorPanelHeight(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(AppSettings(store).editorPanelHeight(), 0) << "JSON holds no NaN; none chosen";
}

}  // namespace
}  // namespace quarrow::app
