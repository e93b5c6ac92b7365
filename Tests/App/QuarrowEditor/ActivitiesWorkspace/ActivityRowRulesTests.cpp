/*
 * Checks the rules behind an activity's row: where the coverage bar places a block for each clip,
 * when a block or the status line asks for a sync check, and which clips of the project belong to
 * the activity. The first three tests build alignments by hand with placed() and compare the
 * results with worked values. The last goes through a model fixture, where the link applied to a
 * ride decides whether its clip turns up in the activity's list.
 */
#include "ActivitiesWorkspace/ActivityRowRules.h"

#include "ApplicationModel/ActivityLinks.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using Method = ActivityAlignment::Method;

// A score or margin left out stays nullopt, so a row can tell "not measured" from "measured and
// low".
ActivityAlignment placed(double offset, Method method, std::optional<double> score = std::nullopt,
                         std::optional<double> margin = std::nullopt) {
    ActivityAlignment a;
    a.offset = offset;
    a.method = method;
    a.score = score;
    a.margin = margin;
    return a;
}

TEST(ActivityRow, CoverageBlocksAreCutAtTheBarsEndsAndNeverNarrowerThanThreePoints) {
    // A bar 200 wide over a 100 s activity: 2 points a second.
    const struct {
        const char* name;
        double activity;
        double offset;
        double duration;
        // Only x and width are compared below; the flag at the end of each row's block is left to
        // the next test.
        CoverageBlock block;
    } rows[] = {
        {"inside", 100, 10, 20, {20, 40, false}},
        {"ends before the start: a sliver at the left edge", 100, -50, 20, {0, 3, false}},
        {"starts before, ends inside", 100, -10, 30, {0, 40, false}},
        {"runs past the end", 100, 90, 30, {180, 20, false}},
        {"starts after the end: outside the bar", 100, 150, 10, {300, 3, false}},
        {"shorter than three points", 100, 50, 0.5, {100, 3, false}},
        {"an activity of no length counts one second", 0, 0, 0.25, {0, 50, false}},
    };
    // A clip at -10 s lasting 30 s has only its seconds 0 to 20 on the bar, hence x 0 and width
    // 40. One at 150 s keeps x 300, past the bar's 200, instead of being pulled back to the edge.
    // With no length, one second fills the bar, so 0.25 s is 50 wide.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto blocks = coverageBlocks(row.activity, {{row.duration, placed(row.offset, Method::manual)}}, 200);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_DOUBLE_EQ(blocks[0].x, row.block.x);
        EXPECT_DOUBLE_EQ(blocks[0].width, row.block.width);
    }
}

TEST(ActivityRow, BlocksKeepClipOrderAndFlagThePlacementsToCheck) {
    // 100 s over 100 points makes one point a second, so each x equals its offset.
    const auto blocks = coverageBlocks(100,
                                       {{10, placed(0, Method::matched, 0.9, 0.3)},
                                        {10, placed(20, Method::matched, 0.42)},
                                        {10, placed(40, Method::cameraClock)},
                                        {10, placed(60, Method::manual, 0.1)}},
                                       100);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].x, 0);
    EXPECT_EQ(blocks[3].x, 60);
    EXPECT_FALSE(blocks[0].needsCheck);
    EXPECT_TRUE(blocks[1].needsCheck);
    EXPECT_TRUE(blocks[2].needsCheck);   // a camera clock is always checked
    EXPECT_FALSE(blocks[3].needsCheck);  // by hand never is
    EXPECT_TRUE(coverageBlocks(100, {}, 100).empty());
}

// One doubtful placement among several is enough to turn the whole status orange. The last row
// shows that a score of 0.9 does not help when the margin is only 0.05.
TEST(ActivityRow, StatusCountsTheClipsAndAsksForACheckInOrange) {
    const struct {
        std::vector<ActivityAlignment> placements;
        ActivityStatus status;
    } rows[] = {
        {{}, {"No clips in its time range", SidebarTone::tertiary}},
        {{placed(0, Method::gpsClock)}, {"Lined up with 1 clip", SidebarTone::tertiary}},
        {{placed(0, Method::gpsClock), placed(0, Method::manual, 0.1)},
         {"Lined up with 2 clips", SidebarTone::tertiary}},
        {{placed(0, Method::matched, 0.9), placed(0, Method::matched, 0.42), placed(0, Method::gpsClock)},
         {"Lined up with 3 clips \u00b7 check sync", SidebarTone::orange}},
        {{placed(0, Method::matched, 0.9, 0.05)}, {"Lined up with 1 clip \u00b7 check sync", SidebarTone::orange}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status.text);
        EXPECT_EQ(activityStatus(row.placements), row.status);
    }
}

TEST(ActivityRow, BarShowsTheLinkedClipsWholeCameraLengthInProjectOrder) {
    testing::ModelFixture f;
    auto activity = std::make_shared<ActivityItem>("ride.fit", std::make_shared<const Activity>("ride", base::Date{0}));
    auto other = std::make_shared<ActivityItem>("other.fit", std::make_shared<const Activity>("other", base::Date{0}));
    f.model.setActivities({activity, other});
    const auto first = f.addRide(90);
    const auto unlinked = f.addRide(30);
    const auto elsewhere = f.addRide(30);
    const auto second = f.addRide(45);
    first->setClip(10, 20);  // trimming does not shorten its block
    first->apply(DataLink{activity->id(), placed(5, Method::manual)}, activity->activity(), f.model.overlay().units);
    elsewhere->apply(DataLink{other->id(), placed(0, Method::manual)}, other->activity(), f.model.overlay().units);
    second->apply(DataLink{activity->id(), placed(-3, Method::cameraClock)}, activity->activity(),
                  f.model.overlay().units);

    const auto clips = coverageClips(f.model, *activity);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0], (CoverageClip{90, placed(5, Method::manual)}));
    // The second clip starts earlier on the activity (-3 against 5) and still comes second, so the
    // order is not by offset.
    EXPECT_EQ(clips[1], (CoverageClip{45, placed(-3, Method::cameraClock)}));
    (void)unlinked;
}

}  // namespace
}  // namespace quarrow::app
