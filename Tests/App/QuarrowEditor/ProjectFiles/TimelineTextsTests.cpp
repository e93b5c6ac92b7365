/*
 * Checks the texts, symbols, colours and menus that present a project's timelines. Formatting is
 * checked with tables of input and expected text; the menu tests build entries from a real model,
 * run their actions and look at what changed in that model. A menu keeps the titles it was built
 * with, so some tests go on using one after the active timeline has changed. The last two tests
 * drive `TimelineNameEdit` through the calls a text field makes: appear, gain focus, commit or
 * cancel, and hear of a changed name.
 */
#include "ProjectFiles/TimelineTexts.h"

#include "ApplicationModel/TimelineSet.h"
#include "Support/ModelSamples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ModelFixture;

ExportPreset sized(int width, int height) {
    ExportPreset preset = ExportPreset::defaultPreset();
    preset.width = width;
    preset.height = height;
    return preset;
}

struct TimelineFixture : ModelFixture {
    // Appends a timeline and leaves the active one as it is, which the tests rely on for parked
    // timelines. When clips are asked for, one new ride is added and each clip shows that same
    // ride up to 10.
    base::Uuid addTimeline(std::string name, int clips = 0, std::string presetID = "youtube-1080p") {
        // A copy of the list, so nothing changes in the model until `setTimelines`.
        auto list = model.timelines();
        auto timeline = ProjectTimeline::fresh(base::Uuid::random(), std::move(name));
        timeline.presetID = std::move(presetID);
        if (clips > 0) {
            const auto ride = addRide(30);
            for (int i = 0; i < clips; ++i) {
                TimelineClip clip;
                clip.sourceID = ride->id();
                clip.end = 10;
                timeline.clips.push_back(clip);
            }
        }
        list.push_back(timeline);
        model.setTimelines(list);
        return timeline.id;
    }
    PublishPost post(const base::Uuid& timelineID, bool posted) {
        PublishPost p("Ride", PublishPlatform::youtube, PublishPost::Source::timeline());
        p.timelineID = timelineID;
        // A post counts as posted by having a date; without one it is still a draft to the delete
        // message.
        if (posted) p.postedAt = base::Date::now();
        return p;
    }
};

TEST(TimelineTexts, FormatSymbolsByShape) {
    // Only equal sides give the square, so 1080x1000 is already the wide symbol. Among upright
    // shapes the edge lies at 2:3: 1000x1500 still gets the 3 to 4 symbol and one more pixel of
    // height gives 9 to 16.
    const struct {
        int width, height;
        const char* symbol;
    } rows[] = {
        {1080, 1080, "square"},
        {1920, 1080, "rectangle.ratio.16.to.9"},
        {1080, 1000, "rectangle.ratio.16.to.9"},
        {1080, 1920, "rectangle.ratio.9.to.16"},
        {1080, 1350, "rectangle.ratio.3.to.4"},
        {1000, 1500, "rectangle.ratio.3.to.4"},
        {1000, 1501, "rectangle.ratio.9.to.16"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        EXPECT_EQ(formatSymbol(sized(row.width, row.height)), row.symbol);
    }
}

TEST(TimelineTexts, CaptionsNameShapeLengthAndClips) {
    // Seconds are cut, not rounded: 7.9 shows as 0:07. Hours appear only when needed: 3725 is 1 h,
    // 2 min and 5 s, so 1:02:05. The ratio is the exact one, 4:5 for 1080x1350, though its symbol
    // is the 3 to 4 one.
    const struct {
        TimelineSummary summary;
        const char* caption;
    } rows[] = {
        {{4, 83, sized(1920, 1080)}, "16:9 · 1:23 · 4 clips"},
        {{0, 0, sized(1080, 1920)}, "9:16 · 0:00 · 0 clips"},
        {{1, 7.9, sized(1080, 1350)}, "4:5 · 0:07 · 1 clip"},
        {{12, 3725, sized(1080, 1080)}, "1:1 · 1:02:05 · 12 clips"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(timelineCaption(row.summary), row.caption);
    }
}

TEST(TimelineTexts, OneTimelineStandsOutInNothingSeveralShowColoursAndTheActiveOne) {
    TimelineFixture f;
    // With a single timeline there is nothing to tell apart, so even the active one has no colour
    // or emphasis.
    auto single = timelineRowText(f.model, f.model.timelines()[0]);
    EXPECT_FALSE(single.emphasized);
    EXPECT_FALSE(single.color);
    EXPECT_EQ(single.help, "Open Main in the Timeline tab");

    const auto second = f.addTimeline("Shorts", 0, "youtube-shorts");
    // Colour follows the place in the list and emphasis follows the active timeline: the first is
    // orange, the second cyan, whichever is open.
    const auto active = timelineRowText(f.model, f.model.timelines()[0]);
    const auto parked = timelineRowText(f.model, f.model.timelines()[1]);
    EXPECT_TRUE(active.emphasized);
    EXPECT_EQ(active.color, TimelineColor::orange);
    EXPECT_FALSE(parked.emphasized);
    EXPECT_EQ(parked.color, TimelineColor::cyan);
    EXPECT_EQ(parked.symbol, "rectangle.ratio.9.to.16");
    EXPECT_EQ(parked.caption, "9:16 · 0:00 · 0 clips");
    EXPECT_EQ(parked.dotHelp, "Rides and photos on Shorts show this colour");
    // Seven more make nine, so index 8 is the ninth, and it gets the first colour again.
    for (int i = 3; i <= 9; ++i) f.addTimeline("T" + std::to_string(i));
    EXPECT_EQ(timelineRowText(f.model, f.model.timelines()[8]).color, TimelineColor::orange) << "the ninth wraps";
    (void)second;
}

TEST(TimelineTexts, DotsNameTheTimelinesUsingAnItemInListOrder) {
    TimelineFixture f;
    const auto ride = f.addRide();
    EXPECT_THAT(timelineDots(f.model, ride->id()).colors, IsEmpty());
    // The ride is now used by the active timeline, yet no dots show until the project has a second
    // timeline.
    TimelineSet::of(f.model).addToTimeline(ride, false);
    EXPECT_THAT(timelineDots(f.model, ride->id()).colors, IsEmpty()) << "one timeline shows no dots";

    f.addTimeline("Middle");
    const auto third = f.addTimeline("Third");
    // Given an id, this adds to that timeline although it is not the active one.
    TimelineSet::of(f.model).addToTimeline(ride, third);
    const auto dots = timelineDots(f.model, ride->id());
    // Green is the colour of the third place. Middle does not use the ride, so its cyan is skipped
    // and not handed on to Third.
    EXPECT_THAT(dots.colors, ElementsAre(TimelineColor::orange, TimelineColor::green));
    EXPECT_EQ(dots.help, "On Main, Third");
    EXPECT_THAT(timelineDots(f.model, base::Uuid::random()).colors, IsEmpty());
}

TEST(TimelineTexts, DeleteMessagesCountPostsAndPostedOnes) {
    // The number of posts is left out for a single post, and the part in brackets appears only
    // when at least one is posted. Without posts the Trash is not mentioned.
    const struct {
        int posts, posted;
        const char* message;
    } rows[] = {
        {0, 0, "Its clips and settings go. The rides and photos stay in the project."},
        {1, 0, "Its post go to the Trash with their folders and videos. The rides and photos stay in the project."},
        {1, 1,
         "Its post (1 is already posted) go to the Trash with their folders and videos. The rides and photos stay in "
         "the project."},
        {3, 0, "Its 3 posts go to the Trash with their folders and videos. The rides and photos stay in the project."},
        {3, 2,
         "Its 3 posts (2 are already posted) go to the Trash with their folders and videos. The rides and photos stay "
         "in the project."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(deleteMessage(row.posts, row.posted), row.message);
    }
}

TEST(TimelineTexts, DeletePromptTakesTheTimelinesPosts) {
    TimelineFixture f;
    const auto main = f.model.activeTimelineID();
    const auto second = f.addTimeline("Shorts");
    // Two posts belong to the timeline being deleted, one of them posted; the third is on Main and
    // must not be counted. That gives `deleteMessage(2, 1)`.
    f.model.setPosts({f.post(second, true), f.post(second, false), f.post(main, false)});
    const auto prompt = deletePrompt(f.model, second);
    EXPECT_EQ(prompt.title, "Delete “Shorts”?");
    EXPECT_EQ(prompt.button, "Delete Timeline and Posts");
    EXPECT_EQ(prompt.message, deleteMessage(2, 1));
    f.model.setPosts({});
    EXPECT_EQ(deletePrompt(f.model, second).button, "Delete Timeline");
    // The prompt can be asked for a timeline that does not exist, or for none. It then falls back
    // to a general name, or to the message for no posts.
    EXPECT_EQ(deletePrompt(f.model, base::Uuid::random()).title, "Delete “Timeline”?");
    EXPECT_EQ(deletePrompt(f.model, std::nullopt).message, deleteMessage(0, 0));
}

TEST(TimelineTexts, ContextMenuOfActiveAndParkedTimelines) {
    TimelineFixture f;
    const auto main = f.model.activeTimelineID();
    // The active timeline is already open, so its menu has no Open entry; the parked one's menu
    // below starts with it.
    auto single = timelineMenu(f.model, main);
    EXPECT_THAT(menuTitles(single), ElementsAre("Rename…", "Duplicate", "New Post…", "—", "Delete…"));
    EXPECT_FALSE(findEntry(single, "Delete…")->enabled) << "never the last timeline";
    EXPECT_FALSE(findEntry(single, "New Post…")->enabled) << "no clips";

    const auto parked = f.addTimeline("Long", 2);
    const auto menu = timelineMenu(f.model, parked);
    EXPECT_THAT(menuTitles(menu), ElementsAre("Open Long", "Rename…", "Duplicate", "New Post…", "—", "Delete…"));
    EXPECT_TRUE(menu.back().destructive);
    EXPECT_TRUE(menu.back().enabled);
    for (const auto& entry : menu) EXPECT_TRUE(entry.available) << entry.title;

    // Actions are run on the parked timeline's menu while Main stays active, so an action that
    // used the active timeline instead of its own would show here.
    findEntry(menu, "New Post…")->action();
    ASSERT_TRUE(f.model.newPostRequest());
    EXPECT_EQ(f.model.newPostRequest()->timelineID, parked) << "tied to the timeline, active or not";
    EXPECT_EQ(f.model.activeTimelineID(), main);

    // Rename and Delete only record in the model which timeline is meant. Nothing is renamed or
    // deleted yet, so Long is still there to be opened below.
    findEntry(menu, "Rename…")->action();
    EXPECT_EQ(f.model.timelineToRename(), parked);
    findEntry(menu, "Delete…")->action();
    EXPECT_EQ(f.model.timelineToDelete(), parked);

    findEntry(menu, "Open Long")->action();
    EXPECT_EQ(f.model.activeTimelineID(), parked);
    EXPECT_EQ(f.model.mode(), WorkspaceMode::timeline);
    EXPECT_TRUE(f.model.showingDetail());

    // Leaves the timeline workspace first; otherwise the check after duplicating would pass
    // without any switch.
    f.model.setMode(WorkspaceMode::edit);
    // The menu is built anew because Main is parked now.
    findEntry(timelineMenu(f.model, main), "Duplicate")->action();
    EXPECT_EQ(f.model.timelines().size(), 3u);
    EXPECT_EQ(f.model.mode(), WorkspaceMode::timeline) << "duplicating from the sidebar shows the copy";
}

TEST(TimelineTexts, SwitcherListsTimelinesAndNeverChangesTheWorkspace) {
    TimelineFixture f;
    f.model.setPresetID("instagram-feed");
    // The label pairs the active timeline's name with the symbol of its shape. The symbol says 3
    // to 4 where the menu below writes the ratio as 4:5.
    EXPECT_EQ(switcherLabel(f.model), std::make_pair(std::string("Main"), std::string("rectangle.ratio.3.to.4")));
    auto single = switcherMenu(f.model);
    EXPECT_THAT(menuTitles(single), ElementsAre("Main · 4:5", "—", "New Timeline", "Duplicate “Main”", "Rename “Main”…",
                                                "—", "Delete “Main”…"));
    EXPECT_TRUE(single[0].checked);
    EXPECT_FALSE(single.back().enabled);

    const auto shorts = f.addTimeline("Shorts", 0, "youtube-shorts");
    // Set before any action runs, so the check at the end covers switching and duplicating
    // together.
    f.model.setMode(WorkspaceMode::edit);
    const auto menu = switcherMenu(f.model);
    EXPECT_THAT(menuTitles(menu), ElementsAre("Main · 4:5", "Shorts · 9:16", "—", "New Timeline", "Duplicate “Main”",
                                              "Rename “Main”…", "—", "Delete “Main”…"));
    EXPECT_FALSE(menu[1].checked);
    menu[0].action();
    EXPECT_EQ(f.model.activeTimelineID(), f.model.timelines()[0].id) << "choosing the active one changes nothing";
    menu[1].action();
    EXPECT_EQ(f.model.activeTimelineID(), shorts);
    // The menu was built while Main was active, so the entry still carries that name although
    // Shorts is active by now.
    findEntry(menu, "Duplicate “Main”")->action();
    EXPECT_EQ(f.model.timelines().size(), 3u);
    // Unlike Duplicate in the timeline's context menu, which goes to the timeline workspace.
    EXPECT_EQ(f.model.mode(), WorkspaceMode::edit);
}

TEST(TimelineTexts, AddToOtherTimelinesLeavesOutTheActiveOne) {
    TimelineFixture f;
    std::vector<base::Uuid> chosen;
    // The only timeline is the active one, so there is nothing to offer.
    EXPECT_THAT(addToOtherTimelines(f.model, [&](base::Uuid id) { chosen.push_back(id); }), IsEmpty());
    const auto b = f.addTimeline("B");
    const auto c = f.addTimeline("C");
    const auto entries = addToOtherTimelines(f.model, [&](base::Uuid id) { chosen.push_back(id); });
    EXPECT_THAT(menuTitles(entries), ElementsAre("Add to B", "Add to C"));
    // An entry hands its own timeline's id to the callback, and here the callback only notes it.
    // The order of ids shows that each title goes with the right timeline.
    for (const auto& e : entries) e.action();
    EXPECT_THAT(chosen, ElementsAre(b, c));
}

TEST(TimelineTexts, NameFieldCommitsOnlyARealChangeOfTheSameTimelineInTheSameProject) {
    // A draft is trimmed before it is compared, so " Main " is no change, and a blank one is
    // refused. The comparison minds letter case, so "main" is a real change.
    const struct {
        const char* name;
        std::string draft;
        bool otherProject;
        bool timelineGone;
        std::string after;  // the timeline's name after the commit
        std::string draftAfter;
    } rows[] = {
        {"spaces around a new name", "  Coast road \n", false, false, "Coast road", "  Coast road \n"},
        {"letter case alone is a change", "main", false, false, "main", "main"},
        {"the same name retyped", " Main ", false, false, "Main", "Main"},
        {"a cleared field", "   ", false, false, "Main", "Main"},
        {"another project opened meanwhile", "Other", true, false, "Main", "Main"},
        {"the timeline deleted meanwhile", "Other", false, true, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TimelineFixture f;
        const auto id = f.model.activeTimelineID();
        TimelineNameEdit edit;
        edit.appear(f.model);
        EXPECT_EQ(edit.draft, "Main");
        // Focus comes before the typing and before the project or timeline changes, so `commit`
        // has to notice that what the edit began with is no longer there.
        edit.focusGained(f.model);
        edit.draft = row.draft;
        // Only the project's file changes; the timeline keeps its id. Comparing timeline ids alone
        // would rename a timeline of the wrong project.
        if (row.otherProject) f.model.setProjectURL("/p/Other/Other.json");
        if (row.timelineGone) {
            // The last timeline cannot be deleted, so another is added and made active before the
            // edited one goes.
            const auto other = f.addTimeline("Other");
            TimelineSet::of(f.model).switchTimeline(other);
            TimelineSet::of(f.model).deleteTimeline(id);
        }
        const bool renamed = edit.commit(f.model);
        // For the deleted timeline the name afterwards is empty, which also differs from "Main",
        // hence the second condition.
        EXPECT_EQ(renamed, row.after != "Main" && !row.timelineGone);
        EXPECT_EQ(edit.currentName(f.model), row.after);
        // An accepted draft stays as typed, spaces included, while the model holds the trimmed
        // name. A refused one goes back to the current name.
        EXPECT_EQ(edit.draft, row.draftAfter);
        edit.nameChanged(f.model, false);
        EXPECT_EQ(edit.draft, row.after) << "an unfocused field shows the name";
    }
}

TEST(TimelineTexts, AFocusedNameFieldKeepsItsDraftWhenTheNameChanges) {
    TimelineFixture f;
    TimelineNameEdit edit;
    edit.appear(f.model);
    edit.draft = "Typing";
    TimelineSet::of(f.model).renameTimeline(f.model.activeTimelineID(), "Renamed");
    // With the flag true the field has focus, so the new name must not overwrite what is being
    // typed.
    edit.nameChanged(f.model, true);
    EXPECT_EQ(edit.draft, "Typing");
    // Cancel takes the name as it is now, not the "Main" read when the field appeared.
    edit.cancel(f.model);
    EXPECT_EQ(edit.draft, "Renamed");
}

}  // namespace
}  // namespace quarrow::app
