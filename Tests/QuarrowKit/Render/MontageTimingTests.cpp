/*
 * Checks how clip lengths and transitions become a montage schedule: overlaps, start times, cut
 * points and total length. A transition's entry belongs to the clip it leads into, so the first
 * entry has no effect. Overlaps are fitted to the neighbouring clips first, since starts, cuts and
 * duration follow from them, and the lookup by time then works from the cuts.
 */
#include "QuarrowKit/Render/MontageTiming.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quarrow {
namespace {

using ::testing::DoubleEq;
using ::testing::ElementsAre;
using ::testing::Pointwise;

ClipTransition dissolve(double seconds) { return ClipTransition(TransitionKind::dissolve, seconds); }

TEST(MontageTiming, SchedulesClipsWithTheirOverlaps) {
    // A clip starts where the previous one ends, less the overlap: 0 + 4 - 0.8 = 3.2, then 3.2 + 3
    // - 0 = 6.2, and the total is 6.2 + 5 = 11.2. A cut point lies in the middle of its overlap,
    // 3.2 + 0.4 = 3.6.
    const MontageTiming timing({4, 3, 5}, {ClipTransition::cut(), dissolve(0.8), ClipTransition::cut()});
    EXPECT_THAT(timing.overlaps, ElementsAre(0, DoubleEq(0.8), 0));
    EXPECT_THAT(timing.starts, ElementsAre(0, DoubleEq(3.2), DoubleEq(6.2)));
    EXPECT_DOUBLE_EQ(timing.duration, 11.2);
    EXPECT_THAT(timing.cuts(), ElementsAre(DoubleEq(3.6), DoubleEq(6.2)));
    EXPECT_THAT(timing.durations, ElementsAre(4, 3, 5));
    EXPECT_EQ(timing.transitions, (std::vector{ClipTransition::cut(), dissolve(0.8), ClipTransition::cut()}));
    EXPECT_TRUE(timing.hasOverlaps());
}

TEST(MontageTiming, OverlapsFitBetweenTheirNeighbours) {
    // The shortened rows fit half of the shorter clip less 0.05: a clip of 1 allows 0.45 and one
    // of 0.2 allows 0.05. At 0.19 just 0.045 would be left, and a plain cut is used.
    const struct {
        double before;
        double after;
        ClipTransition transition;
        double overlap;  // 0: a cut is used
    } cases[] = {
        {1, 10, dissolve(2), 0.45},
        {0.2, 0.2, dissolve(1), 0.05},
        {0.19, 0.19, dissolve(1), 0},
        {10, 10, ClipTransition(TransitionKind::whip, 0.3), 0.3},
        {10, 1, ClipTransition(TransitionKind::dipToBlack, 1), 0.45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.before << " → " << c.after);
        const MontageTiming timing({c.before, c.after}, {ClipTransition::cut(), c.transition});
        EXPECT_DOUBLE_EQ(timing.overlaps[1], c.overlap);
        // The transition kept is the one asked for, with its own length, not the overlap's.
        EXPECT_EQ(timing.transitions[1], c.overlap > 0 ? c.transition : ClipTransition::cut());
        EXPECT_DOUBLE_EQ(timing.duration, c.before + c.after - c.overlap);
    }
}

TEST(MontageTiming, UsesOnlyTheTransitionsThatBelongToLaterClips) {
    const MontageTiming one({5}, {dissolve(1)});
    EXPECT_EQ(one.transitions, std::vector{ClipTransition::cut()});
    EXPECT_THAT(one.overlaps, ElementsAre(0));
    // Times outside the montage go to the nearest clip; an empty montage has none and gives
    // nullopt.
    EXPECT_EQ(one.index(-3), 0u);
    EXPECT_EQ(one.index(99), 0u);
    EXPECT_TRUE(one.cuts().empty());

    // A missing entry counts as a cut and surplus entries are ignored. In the second montage both
    // dissolves that could matter fall on the first clip or past the last, so the length stays 2 +
    // 2 = 4.
    const MontageTiming fewer({2, 2, 2}, {ClipTransition::cut(), dissolve(0.5)});
    EXPECT_THAT(fewer.overlaps, ElementsAre(0, 0.5, 0));
    const MontageTiming more({2, 2}, {dissolve(1), ClipTransition::cut(), dissolve(1), dissolve(1)});
    EXPECT_FALSE(more.hasOverlaps());
    EXPECT_DOUBLE_EQ(more.duration, 4);

    const MontageTiming none;
    EXPECT_EQ(none, MontageTiming({}, {dissolve(1)}));
    EXPECT_TRUE(none.starts.empty());
    EXPECT_EQ(none.duration, 0);
    EXPECT_EQ(none.index(0), std::nullopt);
    EXPECT_TRUE(none.cuts().empty());
    EXPECT_FALSE(none.hasOverlaps());
}

TEST(MontageTiming, OneCrossfadeForEveryClip) {
    // Zero or less means cuts; other lengths are held between 0.2 and 2, so 0.1 becomes 0.2 and 5
    // becomes 2.
    const struct {
        double crossfade;
        ClipTransition transition;
    } cases[] = {
        {0, ClipTransition::cut()}, {-1, ClipTransition::cut()}, {0.1, dissolve(0.2)},
        {5, dissolve(2)},           {0.7, dissolve(0.7)},
    };
    for (const auto& c : cases) {
        const MontageTiming timing({10, 10, 10}, c.crossfade);
        EXPECT_EQ(timing.transitions, (std::vector{ClipTransition::cut(), c.transition, c.transition})) << c.crossfade;
        EXPECT_EQ(timing, MontageTiming({10, 10, 10}, {c.transition, c.transition, c.transition}));
    }
}

TEST(MontageTiming, FindsTheClipAtATime) {
    const MontageTiming timing({4, 3, 5}, {ClipTransition::cut(), dissolve(0.8), ClipTransition::cut()});
    // The clip changes at the cut point, not at its start: clip 1 starts at 3.2, but clip 0 is
    // reported until 3.6, which itself belongs to clip 1.
    const std::pair<double, std::size_t> cases[] = {
        {-1, 0}, {0, 0}, {3.2, 0}, {3.599, 0}, {3.6, 1}, {4, 1}, {6.19, 1}, {6.2, 2}, {11.2, 2}, {50, 2},
    };
    for (const auto& [t, clip] : cases) EXPECT_EQ(timing.index(t), clip) << "at " << t;
}

}  // namespace
}  // namespace quarrow
