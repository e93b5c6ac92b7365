/*
 * Tests how two rides are compared in one video: the stored choices, the split of the frame into
 * lanes, which ride is heard, and the maps from output time to each ride's own time. The map tests
 * start from raceAlignment(), where A begins at second 100 and B at second 40, and
 * lockedAlignment() turns it into a pair with different speeds. In a race both maps are linear,
 * while a position-locked B follows A along the route.
 */
#include "QuarrowKit/Render/Comparison.h"

#include "QuarrowKit/Render/MontageMetrics.h"
#include "QuarrowKit/Render/Transition.h"
#include "RaceAlignment.h"
#include "RecordTestSupport.h"
#include "Support/StoredEnumTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow::testing {

using RenderEnums =
    ::testing::Types<StoredCases<CompareMode, CompareMode::positionLocked>,
                     StoredCases<CompareLayout, CompareLayout::stacked>, StoredCases<CompareAudio, CompareAudio::none>,
                     StoredCases<MontageMetrics, MontageMetrics::sinceRideStart>,
                     StoredCases<TransitionKind, TransitionKind::zoom>>;
INSTANTIATE_TYPED_TEST_SUITE_P(Render, StoredEnumTable, RenderEnums);

}  // namespace quarrow::testing

namespace quarrow {
namespace {

using CompositionFactory::compareLanes;
using CompositionFactory::compareMaps;
using testing::raceAlignment;

TEST(CompareLayout, StoredChoicesAndThePortraitRule) {
    EXPECT_EQ(base::allCases<CompareLayout>(), (std::vector{CompareLayout::sideBySide, CompareLayout::stacked}));
    EXPECT_EQ(base::fromStoredText<CompareLayout>("sideBySide"), CompareLayout::sideBySide);
    EXPECT_EQ(base::title(CompareLayout::stacked), "Stacked");
    EXPECT_EQ(base::allCases<CompareAudio>(), (std::vector{CompareAudio::a, CompareAudio::b, CompareAudio::none}));
    EXPECT_EQ(base::fromStoredText<CompareAudio>("none"), CompareAudio::none);
    EXPECT_EQ(base::fromStoredText<CompareAudio>("A"), std::nullopt);
    // Only a frame taller than wide is stacked; the square 1080 by 1080 goes side by side.
    EXPECT_EQ(automaticCompareLayout({1080, 1920}), CompareLayout::stacked);
    EXPECT_EQ(automaticCompareLayout({1920, 1080}), CompareLayout::sideBySide);
    EXPECT_EQ(automaticCompareLayout({1080, 1080}), CompareLayout::sideBySide);
}

TEST(CompareLanes, SplitsTheFrameInWholePixels) {
    // With an odd length the first lane takes the spare pixel: 1281 splits into 641 and 640. The
    // divider is centred on the seam and lies over both lanes, so it may start at half a pixel:
    // 960 - 3 / 2 = 958.5.
    const struct {
        base::Size size;
        CompareLayout layout;
        base::Rect a, b, divider;
    } cases[] = {
        {{1920, 1080}, CompareLayout::sideBySide, {0, 0, 960, 1080}, {960, 0, 960, 1080}, {958.5, 0, 3, 1080}},
        {{1080, 1920}, CompareLayout::stacked, {0, 0, 1080, 960}, {0, 960, 1080, 960}, {0, 959, 1080, 2}},
        {{1281, 720}, CompareLayout::sideBySide, {0, 0, 641, 720}, {641, 0, 640, 720}, {640, 0, 2, 720}},
        {{3840, 2161}, CompareLayout::stacked, {0, 0, 3840, 1081}, {0, 1081, 3840, 1080}, {0, 1078, 3840, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width << "×" << c.size.height);
        const auto lanes = compareLanes(c.size, c.layout);
        EXPECT_EQ(lanes.lanes[0], c.a);
        EXPECT_EQ(lanes.lanes[1], c.b);
        EXPECT_EQ(lanes.divider, c.divider);
    }
}

TEST(CompareSound, ARaceSoundsEitherRideAndAPositionLockedOneOnlyA) {
    using CompositionFactory::compareSound;
    const std::optional<std::size_t> none;
    EXPECT_EQ(compareSound(CompareMode::race, CompareAudio::a), 0u);
    EXPECT_EQ(compareSound(CompareMode::race, CompareAudio::b), 1u);
    EXPECT_EQ(compareSound(CompareMode::race, CompareAudio::none), none);
    EXPECT_EQ(compareSound(CompareMode::positionLocked, CompareAudio::a), 0u);
    // The choice of B falls back to lane 0 here. A is the ride that still plays in real time in
    // this mode.
    EXPECT_EQ(compareSound(CompareMode::positionLocked, CompareAudio::b), 0u);
    EXPECT_EQ(compareSound(CompareMode::positionLocked, CompareAudio::none), none);
}

TEST(CompareMaps, ARacePlaysBothRidesInRealTimeForAsLongAsBothLast) {
    // The rides have 50 s in common, so a limit of 80 gives 50, 30 holds, and a negative limit
    // gives length 0.
    const struct {
        std::optional<double> maxDuration;
        double length;
    } cases[] = {{std::nullopt, 50}, {30, 30}, {80, 50}, {-5, 0}};
    for (const auto& c : cases) {
        const auto maps = compareMaps(raceAlignment(), CompareMode::race, c.maxDuration);
        EXPECT_EQ(maps.a, TimeMap::linear(100, c.length));
        EXPECT_EQ(maps.b, TimeMap::linear(40, c.length));
    }
    RideAlignment shortA = raceAlignment();
    shortA.aEnd = 90;  // before its start: nothing to compare
    EXPECT_EQ(compareMaps(shortA, CompareMode::race, std::nullopt).a.duration(), 0);
}

// A rides 10 m/s from its second 100, B half as fast from its second 40.
RideAlignment lockedAlignment() {
    // A covers the 600 m in 60 s and B in 120 s, so B's available end has to reach 40 + 120 = 160.
    RideAlignment alignment = raceAlignment();
    alignment.bAvailableEnd = 160;
    alignment.routeLength = 600;
    alignment.coveredLength = 600;
    alignment.aT = {100, 160};
    alignment.aS = {0, 600};
    alignment.bT = {40, 160};
    alignment.bS = {0, 600};
    return alignment;
}

TEST(CompareMaps, PositionLockedKeepsBAtAsPlaceAndIsCutAtTheLongestLength) {
    const auto whole = compareMaps(lockedAlignment(), CompareMode::positionLocked, std::nullopt);
    EXPECT_EQ(whole.a, TimeMap::linear(100, 60));
    // One point for each half second of A's 60 s, plus the first: 60 / 0.5 + 1 = 121. After 10 s A
    // is at 100 m, which B reaches 20 s after its start, at its second 60.
    ASSERT_EQ(whole.b.comp.size(), 121u);
    EXPECT_NEAR(whole.b.source(10), 60, 1e-9);
    EXPECT_NEAR(whole.b.source(60), 160, 1e-9);
    EXPECT_EQ(compareMaps(lockedAlignment(), CompareMode::positionLocked, 75).b, whole.b);

    // The cut keeps the points of the whole map instead of spacing them anew: 12.2 s holds 24 full
    // half seconds, so 25 points, and 12.5 s holds 25, so 26. B's map keeps two points even when
    // A's length is 0.
    const struct {
        double maxDuration;
        std::size_t bPoints;
    } cases[] = {{12.2, 25}, {12.5, 26}, {0.2, 2}, {-1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxDuration);
        const auto cut = compareMaps(lockedAlignment(), CompareMode::positionLocked, c.maxDuration);
        EXPECT_EQ(cut.a, TimeMap::linear(100, std::max(c.maxDuration, 0.0)));
        ASSERT_EQ(cut.b.comp.size(), c.bPoints);
        EXPECT_TRUE(std::equal(cut.b.src.begin(), cut.b.src.end(), whole.b.src.begin()));
    }
}

}  // namespace
}  // namespace quarrow
