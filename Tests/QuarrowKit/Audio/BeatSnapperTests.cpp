#include "QuarrowKit/Audio/BeatSnapper.h"

#include "QuarrowKit/Render/Transition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

namespace quarrow {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::Pointwise;

const std::vector<double> kSeconds = {1, 2, 3, 4, 5, 6, 7, 8, 9};

std::vector<ClipTransition> cuts(std::size_t count) { return std::vector<ClipTransition>(count); }

ClipTransition dissolve(double seconds) { return ClipTransition(TransitionKind::dissolve, seconds); }

TEST(BeatSnapper, MovesEachCutToTheNearestGridPoint) {
    struct Case {
        const char* name;
        std::vector<double> durations;
        std::vector<double> available;
        std::vector<ClipTransition> transitions;
        std::vector<double> grid;
        std::vector<double> expected;
    };
    const double photo = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"a cut already on the grid stays", {3.7, 5.0}, {10, 10}, cuts(2), kSeconds, {4.0, 5.0}},
        // The dissolve's middle lands on 3 s (the earlier of 3 and 4); the montage ends at 6 s.
        {"a dissolve's middle", {4, 4}, {10, 10}, {ClipTransition::cut(), dissolve(1)}, kSeconds, {3.5, 3.5}},
        {"a clip may grow", {5.7}, {10}, cuts(1), kSeconds, {6}},
        {"a photo may grow", {5.7}, {photo}, cuts(1), kSeconds, {6}},
        {"a clip short of source only shrinks", {5.7}, {4.2}, cuts(1), kSeconds, {5}},
        {"a clip without an entry allows its own length", {5.7}, {}, cuts(1), kSeconds, {5}},
        // The second clip's window starts where the first clip ends, which did not move.
        {"no grid point in the window", {3.7, 6.5}, {3.7, 10}, cuts(2), {10, 10.5}, {3.7, 6.3}},
        {"a clip of 0.1 s is left out of the running start",
         {3.7, 0.1, 5.0},
         {10, 10, 10},
         cuts(3),
         kSeconds,
         {4.0, 0.1, 5.0}},
        // 0.35 s is nearer to the cut at 0.6 s, but shorter than the minimum.
        {"not shorter than the minimum", {0.6, 3}, {10, 10}, cuts(2), {0.35, 0.9, 4.2}, {0.9, 3.3}},
        {"a grid of one point", {3.7, 5.0}, {10, 10}, cuts(2), {4}, {3.7, 5.0}},
        {"no grid", {3.7, 5.0}, {10, 10}, cuts(2), {}, {3.7, 5.0}},
        {"no clips", {}, {}, {}, kSeconds, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(BeatSnapper::snap(c.durations, c.available, c.transitions, c.grid, 0.5),
                    Pointwise(DoubleNear(1e-9), c.expected));
    }
}

TEST(BeatSnapper, MeasuresAgainWhenSnappingChangesTheOverlaps) {
    // A 1 s clip holds only 0.45 s of the dissolve; grown to its least length of 2.2 s it holds all 1 s,
    // which moves the cut, so a second pass measures with the new overlap: the dissolve's middle falls on
    // 2 s and the montage ends at 5 s.
    EXPECT_THAT(BeatSnapper::snap({1, 4}, {10, 10}, {ClipTransition::cut(), dissolve(1)}, kSeconds, 0.5),
                Pointwise(DoubleNear(1e-9), {2.5, 3.5}));
}

TEST(BeatSnapper, ASongsGridIsSearchedOnlyNearEachCutWithTheSameResult) {
    // A long song's ascending grid is searched within each clip's window; the same grid in another order
    // is searched whole. Both must give the same lengths.
    std::mt19937 random(29);
    std::uniform_real_distribution<double> length(0.05, 14);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    std::bernoulli_distribution limited(0.5);
    std::bernoulli_distribution dissolving(0.3);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<double> durations;
        std::vector<double> available;
        std::vector<ClipTransition> transitions;
        for (int i = 0; i < 80; ++i) {
            durations.push_back(length(random));
            available.push_back(limited(random) ? durations.back() + length(random)
                                                : std::numeric_limits<double>::infinity());
            transitions.push_back(dissolving(random) ? dissolve(0.2 + length(random) / 10) : ClipTransition::cut());
        }
        std::vector<double> grid;
        for (int beat = 1; beat < 4000; ++beat) grid.push_back(beat * 0.5 + jitter(random) * 0.5);
        std::sort(grid.begin(), grid.end());
        std::vector<double> shuffled = grid;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        EXPECT_EQ(BeatSnapper::snap(durations, available, transitions, grid, 0.5),
                  BeatSnapper::snap(durations, available, transitions, shuffled, 0.5));
    }
}

TEST(BeatSnapper, CrossfadeFormUsesDissolvesOfTheLimitedLength) {
    struct Case {
        double crossfade;
        ClipTransition each;
    };
    const Case cases[] = {{0.05, dissolve(0.2)},
                          {0.8, dissolve(0.8)},
                          {5, dissolve(2.0)},
                          {0, ClipTransition::cut()},
                          {-1, ClipTransition::cut()}};
    for (const auto& [crossfade, each] : cases) {
        SCOPED_TRACE(crossfade);
        const std::vector<ClipTransition> transitions(2, each);
        EXPECT_EQ(BeatSnapper::snap({4, 4}, {10, 10}, crossfade, kSeconds, 0.5),
                  BeatSnapper::snap({4, 4}, {10, 10}, transitions, kSeconds, 0.5));
    }
    EXPECT_THAT(BeatSnapper::snap({4, 4}, {10, 10}, 0.05, kSeconds, 0.5), Pointwise(DoubleNear(1e-9), {4.1, 4.1}));
    EXPECT_THAT(BeatSnapper::snap({4, 4}, {10, 10}, 0.0, kSeconds, 0.5), ElementsAre(4, 4));
}

}  // namespace
}  // namespace quarrow
