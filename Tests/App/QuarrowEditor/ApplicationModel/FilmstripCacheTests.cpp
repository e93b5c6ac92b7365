#include "ApplicationModel/FilmstripCache.h"

#include "ApplicationModel/TimelineSet.h"
#include "QuarrowKit/Rides/Composition/CountingRide.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <vector>

namespace quarrow::app {
namespace {

using testing::waitFor;

// The index a picture of `countingRide` shows: bit b of it lights columns 16b to 16b + 15 of the top half;
// the bottom half stays black. -1 for any other picture.
int shownIndex(const base::Bitmap& picture) {
    const auto green = [&](int x, int y) { return picture.row(y)[4 * x + 1]; };
    if (picture.width() != 128 || picture.height() != 64 || green(64, 48) > 60) return -1;
    int index = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int value = green(16 * bit + 8, 16);
        if (value > 60 && value < 190) return -1;
        if (value >= 190) index |= 1 << bit;
    }
    return index;
}

/// Two chapters of 2 s at 25 frames a second in `folder`, frames numbered on across them.
std::shared_ptr<const Ride> twoChapters(const std::filesystem::path& folder) {
    return quarrow::testing::countingRide(folder, {{50, 25, false}, {50, 25, false}});
}

/// The slots a cache holds, in the order their thumbnails arrived.
struct Arrivals {
    explicit Arrivals(FilmstripCache& cache) : cache_(cache) {
        QObject::connect(&cache, &FilmstripCache::changed, &cache, [this] {
            for (int k = -4; k < 64; ++k) {
                if (cache_.holds(k) && !seen.contains(k)) {
                    seen.insert(k);
                    order.push_back(k);
                }
            }
        });
    }
    FilmstripCache& cache_;
    std::set<int> seen;
    std::vector<int> order;
};

TEST(FilmstripCache, SlotsAreHalfSecondsRoundedAwayFromZero) {
    const struct {
        double seconds;
        int slot;
    } rows[] = {
        {0.25, 1}, {0.24, 0}, {10.74, 21}, {-0.25, -1}, {1e300, INT_MAX}, {-1e300, INT_MIN},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(FilmstripCache::slot(row.seconds), row.slot);
    }
}

TEST(FilmstripCache, AWideToleranceReachesFromTheSlotAsFarAsFromTheTileTime) {
    const struct {
        double time;
        double tolerance;
        double made;
    } rows[] = {
        {0.444, 0.444, 0.5},  // a tile around 0.444 s, made at 0.5 s: its keyframe at 0 still counts
        {1.0, 0.3, 0.3},      // on the slot's own time
        {3.1, 0.05, 0.05},    // a tight tolerance stays as asked
        {3.1, 0.01, 0.01},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time);
        EXPECT_NEAR(FilmstripCache::slotTolerance(row.time, row.tolerance), row.made, 1e-12);
    }

    // Keyframes a second apart: a tile that holds one shows it (decoded alone); one that holds none shows a
    // picture of its own span, not a keyframe outside it.
    const quarrow::testing::ScratchDirectory folder;
    FilmstripBudget budget;
    FilmstripCache cache(twoChapters(folder.path()), budget);
    cache.request({0.444}, 0.444);
    cache.request({1.44}, 0.2);
    ASSERT_TRUE(waitFor([&] { return cache.pending().empty(); }));
    ASSERT_TRUE(cache.image(0.5));
    EXPECT_EQ(shownIndex(*cache.image(0.5)), 0);
    ASSERT_TRUE(cache.image(1.5));
    const int shown = shownIndex(*cache.image(1.5));
    EXPECT_GE(shown, 31);  // 1.24 … 1.76 s: neither keyframe at 1 s nor at 2 s
    EXPECT_LE(shown, 44);
}

TEST(FilmstripCache, MakesEachSlotOnceInRisingOrderFromTheChapterThatHoldsIt) {
    const quarrow::testing::ScratchDirectory folder;
    FilmstripBudget budget;
    FilmstripCache cache(twoChapters(folder.path()), budget);
    Arrivals arrivals(cache);

    // 0.25 and 0.3 share slot 1; 2.0 opens the second chapter; 4.0 is the ride's very end; NaN is no time.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    cache.request({3.1, 0.25, 0.3, 2.0, 1.0, 4.0, 3.6, nan}, 0.01);
    EXPECT_EQ(cache.pending(), (std::set<int>{1, 2, 4, 6, 7, 8}));
    const int running = WorkPools::runningCount();
    cache.request({0.3, 2.0, 4.0}, 0.01);  // all pending: nothing starts
    EXPECT_EQ(WorkPools::runningCount(), running);

    ASSERT_TRUE(waitFor([&] { return cache.pending().empty(); }));
    EXPECT_EQ(arrivals.order, (std::vector<int>{1, 2, 4, 6, 7}));
    EXPECT_FALSE(cache.holds(8));
    EXPECT_EQ(cache.image(0.25), cache.image(0.3));
    EXPECT_FALSE(cache.image(0.24));  // no neighbour stands in
    for (const int k : arrivals.order) {
        SCOPED_TRACE(k);
        const auto picture = cache.image(k * 0.5);
        ASSERT_TRUE(picture);
        // Within the 0.05 s tolerance of the slot's time (frames last 0.04 s).
        const int shown = shownIndex(*picture);
        EXPECT_NEAR(shown, k * 12.5, 2);
        // A boundary time comes from the later chapter, at its local 0.
        if (k == 4) {
            EXPECT_GE(shown, 50);
        }
    }
    EXPECT_EQ(budget.count(), 5u);
}

TEST(FilmstripCache, AFrameThatDoesNotDecodeLeavesItsSlotFreeForALaterRequest) {
    const quarrow::testing::ScratchDirectory folder;
    FilmstripBudget budget;
    FilmstripCache cache(twoChapters(folder.path()), budget);
    // The second chapter's file goes missing after the ride was read, as on a card pulled out.
    const auto second = folder.path() / "chapter-2.mp4";
    std::filesystem::rename(second, folder.path() / "away.mp4");
    cache.request({0.5, 2.5, 3.0}, 0.2);
    ASSERT_TRUE(waitFor([&] { return cache.pending().empty(); }));
    EXPECT_TRUE(cache.holds(1));
    EXPECT_FALSE(cache.holds(5));
    EXPECT_FALSE(cache.holds(6));

    std::filesystem::rename(folder.path() / "away.mp4", second);
    cache.request({0.5, 2.5, 3.0}, 0.2);
    EXPECT_EQ(cache.pending(), (std::set<int>{5, 6}));
    ASSERT_TRUE(waitFor([&] { return cache.pending().empty(); }));
    EXPECT_TRUE(cache.holds(5));
    EXPECT_TRUE(cache.holds(6));
}

TEST(FilmstripCache, TwoBatchesRunAtOnceAndTheWaitingOneGivesWayToANewerRequest) {
    const quarrow::testing::ScratchDirectory folder;
    FilmstripBudget budget;
    FilmstripCache cache(twoChapters(folder.path()), budget);
    // What the tests before left running has ended, so the pools run this cache's batches alone.
    ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 0; }));
    // Batches end on the GUI thread, so none of these can end before the last request is made.
    cache.request({0.0, 0.5}, 0.05);
    cache.request({1.0}, 0.05);
    cache.request({1.5, 2.0}, 0.05);  // waits
    EXPECT_EQ(WorkPools::runningCount(), 2);
    EXPECT_EQ(cache.pending(), (std::set<int>{0, 1, 2, 3, 4}));
    cache.request({2.0, 3.0, 0.5}, 0.05);  // the strip moved on: slot 3 is no longer asked for
    EXPECT_EQ(WorkPools::runningCount(), 2);
    EXPECT_EQ(cache.pending(), (std::set<int>{0, 1, 2, 4, 6}));
    ASSERT_TRUE(waitFor([&] { return cache.pending().empty() && WorkPools::runningCount() == 0; }));
    for (const int k : {0, 1, 2, 4, 6}) EXPECT_TRUE(cache.holds(k)) << k;
    EXPECT_FALSE(cache.holds(3));

    // A view that still draws it makes it after all, with the batch that waits rather than in its place.
    cache.request({5.0}, 0.05);  // past the ride, as are 6 s: these two batches make nothing
    cache.request({6.0}, 0.05);
    cache.request({3.5}, 0.05);
    cache.refill({1.5, 2.0}, 0.05);
    EXPECT_EQ(cache.pending(), (std::set<int>{3, 7, 10, 12}));
    EXPECT_EQ(WorkPools::runningCount(), 2);
    ASSERT_TRUE(waitFor([&] { return cache.pending().empty(); }));
    EXPECT_TRUE(cache.holds(3));
    EXPECT_TRUE(cache.holds(7));

    // A ride taken out of the project forgets the waiting batch with the running ones.
    FilmstripCache other(cache.ride(), budget);
    other.request({0.0}, 0.05);
    other.request({1.0}, 0.05);
    other.request({2.0}, 0.05);
    other.stop();
    EXPECT_EQ(other.pending(), (std::set<int>{0, 2}));
    ASSERT_TRUE(waitFor([&] { return other.pending().empty() && WorkPools::runningCount() == 0; }));
    EXPECT_FALSE(other.holds(4));
}

TEST(FilmstripCache, TheBudgetDropsTheLeastRecentlyDrawnOfAnyCacheAndTheyAreMadeAgainWhenDrawn) {
    const quarrow::testing::ScratchDirectory folder;
    const auto ride = twoChapters(folder.path());
    const std::size_t picture = 128 * 64 * 4;  // each thumbnail: the clip's own size, never enlarged
    FilmstripBudget budget(3 * picture);
    FilmstripCache a(ride, budget);
    a.request({0, 0.5, 1.0}, 0.05);
    ASSERT_TRUE(waitFor([&] { return a.pending().empty(); }));
    ASSERT_EQ(a.count(), 3u);
    ASSERT_EQ(budget.used(), 3 * picture);

    ASSERT_TRUE(a.image(0));  // drawn: slot 1 is now the least recently drawn, then slot 2
    int notices = 0;
    QObject::connect(&a, &FilmstripCache::changed, [&] { ++notices; });
    {
        FilmstripCache b(ride, budget);  // another ride item's cache shares the process's budget
        b.request({3.0}, 0.05);
        ASSERT_TRUE(waitFor([&] { return b.pending().empty(); }));
        EXPECT_TRUE(b.holds(6));
        EXPECT_FALSE(a.holds(1));
        EXPECT_TRUE(a.holds(0));
        EXPECT_TRUE(a.holds(2));
        EXPECT_EQ(notices, 1);  // a view showing slot 1 draws its placeholder
        EXPECT_EQ(budget.used(), 3 * picture);

        // Drawing again asks only for what was dropped; that pushes out slot 2, now the oldest.
        a.refill({0, 0.5, 1.0}, 0.05);
        EXPECT_EQ(a.pending(), (std::set<int>{1}));
        ASSERT_TRUE(waitFor([&] { return a.pending().empty(); }));
        EXPECT_TRUE(a.holds(1));
        EXPECT_FALSE(a.holds(2));
        EXPECT_TRUE(b.holds(6));
        a.refill({0, 0.5}, 0.05);  // nothing of these was dropped
        EXPECT_TRUE(a.pending().empty());
    }
    // A cache that goes leaves the budget.
    EXPECT_EQ(budget.count(), 2u);
    EXPECT_EQ(budget.used(), 2 * picture);
}

TEST(FilmstripCache, ARideTakenOutOfTheProjectStopsMakingThumbnails) {
    const quarrow::testing::ScratchDirectory folder;
    testing::ModelFixture fixture;
    const auto item =
        fixture.addRide(quarrow::testing::countingRide(folder.path(), {{250, 25, false}, {250, 25, false}}));
    auto& cache = item->filmstrip();
    std::vector<double> times;
    for (int k = 0; k < 40; ++k) times.push_back(k * 0.5);
    cache.request(times, 0.05);
    TimelineSet::of(fixture.model).remove(item);  // the undo history may keep the item; its batch stops all the same
    ASSERT_TRUE(waitFor([&] { return cache.pending().empty(); }));
    EXPECT_LT(cache.count(), 40u);

    // Back in the project (an undo), it makes them again.
    fixture.model.setRides({item});
    cache.request(times, 0.05);
    ASSERT_TRUE(waitFor([&] { return cache.pending().empty(); }));
    EXPECT_EQ(cache.count(), 40u);
}

}  // namespace
}  // namespace quarrow::app
