/*
 * Checks the menus offered for rides, photos, activities and files, by their titles and flags and
 * by what running an entry does. A test fills a fixture's model with samples, asks a menu function
 * for the entries, and then reads them or calls an entry's action and looks at the model
 * afterwards. The entries are worked out from the model as it is at the call, so a changed model
 * needs a new menu before new titles show. The last two tests need no model: a recording desktop
 * keeps each request as a line of text.
 */
#include "Shell/SidebarMenus.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingDesktop.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ModelFixture;

// Serves twice in addActivity: as the item's file and as the source of its parsed content.
constexpr const char* kTrack = "activities/gpx/korita-zbevnica.gpx";

// Adds the samples whose number decides which entries a menu has. Each helper takes a copy of the
// model's list, appends to it and sets the whole list again, so the change goes through the
// model's own setter.
struct MenuFixture : ModelFixture {
    base::Uuid addTimeline(std::string name) {
        auto list = model.timelines();
        list.push_back(ProjectTimeline::fresh(base::Uuid::random(), std::move(name)));
        // Handed over without a move, because the new timeline's id is still read from this list
        // on the next line.
        model.setTimelines(list);
        return list.back().id;
    }
    std::shared_ptr<ActivityItem> addActivity() {
        // Two calls give two separate items over the same track, so tests tell activities apart by
        // id and not by content.
        auto item = std::make_shared<ActivityItem>(
            quarrow::testing::sharedFixture(kTrack),
            std::make_shared<const Activity>(ActivityFile::load(quarrow::testing::sharedFixture(kTrack))));
        auto list = model.activities();
        list.push_back(item);
        model.setActivities(std::move(list));
        return item;
    }
};

// Finds an entry by its exact title, also inside a submenu, as "Add to Shorts" shows. It returns a
// copy, so the entry can outlive the temporary menu that callers mostly pass in. A missing title
// throws and fails the test with that title in the message, where a null pointer would crash the
// run.
MenuEntry entry(const std::vector<MenuEntry>& entries, const std::string& title) {
    const auto* found = findEntry(entries, title);
    if (!found) throw std::runtime_error("no entry " + title);
    return *found;
}

// In the flattened titles "—" is a separator and "▸ [ … ]" holds the entries of a submenu.
TEST(SidebarMenus, RideMenuEntriesFollowTimelinesActivitiesAndTheReading) {
    {
        SCOPED_TRACE("one timeline, no activity, no reading");
        MenuFixture f;
        const auto ride = f.addRide();
        const auto menu = rideMenu(f.model, ride);
        EXPECT_THAT(menuTitles(menu), ElementsAre("Add Clip to Timeline", "—", "Analyze Engine Sound…", "Compare as A",
                                                  "Compare as B", "—", "Remove"));
        EXPECT_EQ(menu[0].help, "Adds the ride's In–Out clip (the whole ride if none is set)");
        EXPECT_TRUE(menu.back().destructive);
    }
    {
        SCOPED_TRACE("three timelines, an activity, a reading");
        MenuFixture f;
        const auto ride = f.addRide();
        f.addTimeline("Shorts");
        f.addTimeline("Long");
        f.addActivity();
        // An analysis without any data is enough: the title turns to "Analyze Engine Sound Again…"
        // because a reading is there, whatever it holds.
        ride->setEngine(std::make_shared<const EngineAnalysis>());
        // The model starts with Main, so two added timelines make three: the active one gets an
        // entry with its name and the other two share the submenu. "Align Data…" appears because
        // there is now an activity to align with.
        EXPECT_THAT(
            menuTitles(rideMenu(f.model, ride)),
            ElementsAre("Add Clip to Main", "Add Clip to ▸ [Add to Shorts, Add to Long]", "—",
                        "Analyze Engine Sound Again…", "Align Data…", "Compare as A", "Compare as B", "—", "Remove"));
    }
}

TEST(SidebarMenus, EveryWorkspaceCommandIsAvailable) {
    MenuFixture f;
    const auto ride = f.addRide();
    // Must come before the loop: without an activity the ride's menu has no "Align Data…", and
    // entry() would throw.
    const auto activity = f.addActivity();
    for (const auto& title :
         {"Add Clip to Timeline", "Align Data…", "Analyze Engine Sound…", "Compare as A", "Compare as B", "Remove"})
        EXPECT_TRUE(entry(rideMenu(f.model, ride), title).available) << title;
    EXPECT_TRUE(entry(activityMenu(f.model, activity), "Line Up Clips Again").available);
    EXPECT_TRUE(entry(activityMenu(f.model, activity), "Adjust Time…").available);
}

TEST(SidebarMenus, AnalyzingIsDisabledOnlyForTheRideWhoseReadingIsQueued) {
    MenuFixture f;
    const auto ride = f.addRide();
    const auto other = f.addRide();
    // The job names only the first ride, so the second one's entry must stay enabled and its
    // action must ask for that ride alone.
    f.model.setEngineJobs({EngineJob{ride->id(), "ride", {}, 0.2}});
    EXPECT_FALSE(entry(rideMenu(f.model, ride), "Analyze Engine Sound…").enabled);
    const auto free = entry(rideMenu(f.model, other), "Analyze Engine Sound…");
    EXPECT_TRUE(free.enabled);
    free.action();
    ASSERT_TRUE(f.model.engineSheet());
    EXPECT_THAT(f.model.engineSheet()->rides, ElementsAre(other->id()));
    EXPECT_NE(f.model.engineSheet()->id, base::Uuid()) << "every request is a new one";
}

// Builds the menu anew before each action, since titles such as "Add Clip to Main" and entries
// such as "Align Data…" depend on what the model holds by then.
TEST(SidebarMenus, RideMenuActionsActOnTheModelAtOnce) {
    MenuFixture f;
    const auto ride = f.addRide();
    const auto other = f.addRide();
    const auto shorts = f.addTimeline("Shorts");

    entry(rideMenu(f.model, ride), "Compare as A").action();
    EXPECT_EQ(f.model.compareAID(), ride->id());
    EXPECT_EQ(f.model.mode(), WorkspaceMode::compare);
    // Cleared so that a write to A by "Compare as B" would show; with A still set from before, the
    // check below could not tell.
    f.model.setCompareAID(std::nullopt);
    entry(rideMenu(f.model, other), "Compare as B").action();
    EXPECT_EQ(f.model.compareBID(), other->id());
    EXPECT_EQ(f.model.compareAID(), std::nullopt) << "B sets only B";

    entry(rideMenu(f.model, ride), "Add Clip to Main").action();
    EXPECT_EQ(f.model.timeline().size(), 1u);
    entry(rideMenu(f.model, ride), "Add to Shorts").action();
    // The model's timeline() gives the active timeline's clips only, so the clip in Shorts is
    // counted through the set of timelines.
    EXPECT_EQ(TimelineSet::of(f.model).summary(shorts).clips, 1);
    EXPECT_EQ(f.model.timeline().size(), 1u) << "the active timeline is left alone";

    f.addActivity();
    entry(rideMenu(f.model, ride), "Align Data…").action();
    EXPECT_EQ(f.model.alignRideID(), ride->id());

    // Remove is the last entry of the menu, which is why back() reaches it.
    rideMenu(f.model, ride).back().action();
    EXPECT_EQ(f.model.rides().size(), 1u);
    EXPECT_EQ(f.model.rides()[0], other);
}

TEST(SidebarMenus, PhotoMenuAddsToTheActiveOrAnotherTimelineAndRemoves) {
    MenuFixture f;
    const auto photo = f.addPhoto();
    EXPECT_THAT(menuTitles(photoMenu(f.model, photo)), ElementsAre("Add to Timeline", "—", "Remove"));
    const auto second = f.addTimeline("Shorts");
    // Built once and used for all three actions below, so an action has to work on the model as it
    // is when called, after earlier ones have changed it.
    const auto menu = photoMenu(f.model, photo);
    EXPECT_THAT(menuTitles(menu), ElementsAre("Add to Main", "Add to ▸ [Add to Shorts]", "—", "Remove"));
    entry(menu, "Add to Shorts").action();
    EXPECT_EQ(TimelineSet::of(f.model).summary(second).clips, 1);
    EXPECT_THAT(f.model.timeline(), IsEmpty());
    entry(menu, "Add to Main").action();
    EXPECT_EQ(f.model.timeline().size(), 1u);
    menu.back().action();
    EXPECT_THAT(f.model.photos(), IsEmpty());
}

TEST(SidebarMenus, ActivityMenuAndLiningUpAgainUnlinksOnlyItsOwnRides) {
    MenuFixture f;
    const auto activity = f.addActivity();
    const auto another = f.addActivity();
    EXPECT_THAT(menuTitles(activityMenu(f.model, activity)),
                ElementsAre("Adjust Time…", "Line Up Clips Again", "—", "Remove"));
    entry(activityMenu(f.model, activity), "Adjust Time…").action();
    EXPECT_EQ(f.model.adjustTimeActivityID(), activity->id());

    const auto mine = f.addRide();
    const auto theirs = f.addRide();
    // Both rides get the same offset and differ only in the activity they are linked to, so that
    // link alone decides which one is lined up again.
    ActivityAlignment alignment;
    alignment.offset = 5;
    mine->apply(DataLink{activity->id(), alignment}, activity->activity(), f.model.overlay().units);
    mine->setActivityGPS(true);
    theirs->apply(DataLink{another->id(), alignment}, another->activity(), f.model.overlay().units);

    bool done = false;
    lineUpClipsAgain(f.model, activity, [&] { done = true; });
    // Checked before any waiting: the old link's GPS is given up within the call itself, while the
    // new alignment finishes later and reports through the callback.
    EXPECT_FALSE(mine->activityGPS()) << "back to the camera's GPS";
    EXPECT_EQ(theirs->link()->activityID, another->id());
    EXPECT_TRUE(testing::waitFor([&] { return done; }));
    EXPECT_EQ(f.model.aligning(), 0);
    EXPECT_EQ(theirs->link()->activityID, another->id()) << "rides of other activities are no candidates";
    // Whether the sample ride finds a match again is left open; if it does, the link must name
    // this activity and not the other, which holds the same track.
    if (mine->link()) {
        EXPECT_EQ(mine->link()->activityID, activity->id()) << "only this activity is tried";
    }
}

// The last argument decides whether "Open" is offered; the other two entries are there either way.
TEST(SidebarMenus, FileActionsOpenOnlyExports) {
    testing::RecordingDesktop desktop;
    EXPECT_THAT(menuTitles(fileActions(desktop, "/m/a.mp4", false)), ElementsAre("Show in Folder", "Share…"));
    const auto menu = fileActions(desktop, "/e/Trip.mp4", true);
    EXPECT_THAT(menuTitles(menu), ElementsAre("Open", "Show in Folder", "Share…"));
    // Runs the entries from top to bottom, so the recorded lines must come in the menu's order.
    for (const auto& item : menu) item.action();
    EXPECT_THAT(desktop.calls, ElementsAre("open /e/Trip.mp4", "reveal /e/Trip.mp4", "share /e/Trip.mp4"));
}

TEST(SidebarMenus, OnlyWebAddressesOpenInTheBrowser) {
    testing::RecordingDesktop desktop;
    for (const char* url : {"https://example.org/v", "HTTP://example.org", "file:///etc/passwd", "javascript:x",
                            "ftp://example.org", "", "https://"}) {
        desktop.openUrl(url);
    }
    EXPECT_THAT(desktop.calls, ElementsAre("url https://example.org/v", "url HTTP://example.org"));
}

}  // namespace
}  // namespace quarrow::app
