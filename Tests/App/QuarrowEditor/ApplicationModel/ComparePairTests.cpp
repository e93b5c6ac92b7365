/*
 * Checks where the sync marks and framings of a compared pair are kept and what swapping its rides
 * does. Both live in maps keyed by the two ids in order, so choosing other rides changes what
 * compareMarks and compareFramings read without moving data. A swap exchanges ids and names and
 * writes mirrored marks and reversed framings under the new key. Observers must find the pair
 * complete when it is swapped, and undo and redo must never show them one ride on both sides.
 */
#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/ComparePair.h"
#include "ApplicationModel/UndoTracker.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::IsEmpty;
using testing::ModelFixture;

// Drops the marks' ids, which differ from mark to mark, so that expected values can be written as
// plain numbers.
std::vector<std::pair<double, double>> times(const std::vector<SyncMark>& marks) {
    std::vector<std::pair<double, double>> pairs;
    for (const auto& mark : marks) pairs.emplace_back(mark.a, mark.b);
    return pairs;
}

// Sets made here differ in zoom alone, which is enough to tell the two sides apart after a swap.
FramingSet framed(double zoom) {
    FramingSet set;
    Framing framing = Framing::centered();
    framing.zoom = zoom;
    set.set({1920, 1080}, framing);
    return set;
}

TEST(ComparePair, MarksAreKeptPerOrderedPairAndSortedStablyByTheirTimeInA) {
    ModelFixture fixture;
    auto& model = fixture.model;
    const auto x = base::Uuid::random();
    const auto y = base::Uuid::random();

    // No ride is chosen yet, so these go under "-|-". Two marks share the time 10; the one entered
    // first, (10, 2), must stay ahead of (10, 4).
    model.setCompareMarks({SyncMark(30, 1), SyncMark(10, 2), SyncMark(20, 3), SyncMark(10, 4)});
    EXPECT_EQ(model.syncMarksByPair().begin()->first, "-|-");
    EXPECT_EQ(times(model.compareMarks()),
              (std::vector<std::pair<double, double>>{{10, 2}, {10, 4}, {20, 3}, {30, 1}}));

    // The ids belong to no ride in the project; the key is built from the ids alone.
    model.setCompareAID(x);
    model.setCompareBID(y);
    EXPECT_THAT(model.compareMarks(), IsEmpty());
    // A pair with nothing stored still reads as two empty sets, one for each side.
    EXPECT_EQ(model.compareFramings(), std::vector<FramingSet>(2));
    EXPECT_FALSE(model.framingsByPair().count(x.text() + "|" + y.text()));  // reading creates nothing

    model.setCompareMarks({SyncMark(5, 6)});
    EXPECT_TRUE(model.syncMarksByPair().count(x.text() + "|" + y.text()));

    // The key is the upper-case text of each id, whatever case it was read in; a missing ride is "-".
    ModelFixture typed;
    typed.model.setCompareAID(base::Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    typed.model.setCompareFramings({FramingSet(), FramingSet()});
    EXPECT_EQ(typed.model.framingsByPair().begin()->first, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F|-");
    model.setCompareAID(y);
    model.setCompareBID(x);
    EXPECT_THAT(model.compareMarks(), IsEmpty());  // (y, x) is another pair

    // Clearing both ids leads back to the key "-|-", where the four marks from the start are still
    // stored.
    model.setCompareAID(std::nullopt);
    model.setCompareBID(std::nullopt);
    EXPECT_EQ(model.compareMarks().size(), 4u);

    int told = 0;
    QObject context;
    observe(&model, {AppModel::Field::syncMarksByPair, AppModel::Field::framingsByPair}, &context, [&] { ++told; });
    model.setCompareMarks(model.compareMarks());
    model.setCompareFramings(model.compareFramings());
    EXPECT_EQ(told, 2);  // written always, equal or not
}

TEST(ComparePair, SwappingMirrorsMarksReversesFramingsAndExchangesNames) {
    ModelFixture fixture;
    auto& model = fixture.model;
    const auto x = base::Uuid::random();
    const auto y = base::Uuid::random();
    model.setCompareAID(x);
    model.setCompareBID(y);
    model.setNameA("Max");
    model.setNameB("Ana");
    model.setCompareMarks({SyncMark(10, 12), SyncMark(20, 25)});
    model.setCompareFramings({framed(1.2), framed(1.5)});
    // A copy taken before the swap, used to compare both the ids and the stored marks afterwards.
    const auto before = model.compareMarks();

    swapCompareRides(model);
    EXPECT_EQ(model.compareAID(), y);
    EXPECT_EQ(model.compareBID(), x);
    EXPECT_EQ(model.nameA(), "Ana");
    EXPECT_EQ(model.nameB(), "Max");
    const auto swapped = model.compareMarks();
    EXPECT_EQ(times(swapped), (std::vector<std::pair<double, double>>{{12, 10}, {25, 20}}));
    // The mirrored marks need ids of their own, because the originals stay stored under the first
    // key.
    EXPECT_NE(swapped[0].id, before[0].id);
    EXPECT_EQ(model.compareFramings(), (std::vector{framed(1.5), framed(1.2)}));
    EXPECT_EQ(model.syncMarksByPair().at(x.text() + "|" + y.text()), before);  // the first key keeps its marks

    // With no rides chosen, the names swap and the marks of the empty pair are mirrored in place.
    ModelFixture empty;
    // Swapping an empty pair gives the same key "-|-", so here the mirrored marks replace the old
    // ones: (3, 4) becomes (4, 3).
    empty.model.setCompareMarks({SyncMark(3, 4)});
    swapCompareRides(empty.model);
    EXPECT_EQ(empty.model.nameA(), "B");
    EXPECT_EQ(times(empty.model.compareMarks()), (std::vector<std::pair<double, double>>{{4, 3}}));
}

TEST(ComparePair, ASwapIsOneChangeThatEveryObserverSeesWhole) {
    ModelFixture fixture;
    auto& model = fixture.model;
    const auto x = base::Uuid::random();
    const auto y = base::Uuid::random();
    model.setCompareAID(x);
    model.setCompareBID(y);
    model.setNameA("Max");
    model.setNameB("Ana");
    model.setCompareMarks({SyncMark(10, 12), SyncMark(20, 25)});
    model.setCompareFramings({framed(1.2), framed(1.5)});

    // Whatever field an observer hears of, the pair it reads is the swapped one, with its marks and names.
    using F = AppModel::Field;
    std::vector<F> told;
    QObject context;
    observe(&model, {F::compareAID, F::compareBID, F::nameA, F::nameB, F::syncMarksByPair, F::framingsByPair}, &context,
            [&] {
                EXPECT_EQ(model.compareAID(), y);
                EXPECT_EQ(model.compareBID(), x);
                EXPECT_EQ(model.nameA(), "Ana");
                EXPECT_EQ(times(model.compareMarks()), (std::vector<std::pair<double, double>>{{12, 10}, {25, 20}}));
                EXPECT_EQ(model.compareFramings(), (std::vector{framed(1.5), framed(1.2)}));
            });
    // Connected to the signal itself, this records the field of each notification, while the
    // observer above just checks state.
    QObject::connect(&model, &AppModel::changed, &context, [&](F field) { told.push_back(field); });
    swapCompareRides(model);
    // Comparing whole vectors fixes the order of the notifications as well as their number.
    EXPECT_EQ(told,
              (std::vector<F>{F::compareAID, F::compareBID, F::nameA, F::nameB, F::syncMarksByPair, F::framingsByPair}))
        << "each change told once";
}

// Undone and redone, the swap is put back as one change too.
TEST(ComparePair, AnUndoneSwapNeverShowsBothRidesAsOne) {
    ModelFixture fixture;
    auto& model = fixture.model;
    UndoManager manager;
    // The manager is attached before the pair is chosen, so that the swap is recorded as something
    // to undo.
    UndoTracker::of(model).history().attach(&manager);
    const auto x = fixture.addRide()->id();
    const auto y = fixture.addRide()->id();
    model.setCompareAID(x);
    model.setCompareBID(y);
    model.setCompareMarks({SyncMark(10, 12)});
    // Advancing the scheduler before and after the swap keeps it a separate step from choosing the
    // pair; the undo below must take back the swap alone.
    fixture.scheduler.advance(1);
    swapCompareRides(model);
    fixture.scheduler.advance(1);
    ASSERT_EQ(model.compareAID(), y);

    QObject context;
    int told = 0;
    observe(&model, {AppModel::Field::compareAID, AppModel::Field::compareBID}, &context, [&] {
        ++told;
        // Putting the ids back one after the other would show y on both sides for a moment, and
        // this would catch it.
        EXPECT_NE(model.compareAID(), model.compareBID());
    });
    UndoTracker::of(model).history().undo();
    EXPECT_EQ(model.compareAID(), x);
    EXPECT_EQ(model.compareBID(), y);
    EXPECT_EQ(times(model.compareMarks()), (std::vector<std::pair<double, double>>{{10, 12}}));
    UndoTracker::of(model).history().redo();
    EXPECT_EQ(model.compareAID(), y);
    // Without this, an observer that never ran would let the check inside it pass unnoticed.
    EXPECT_GT(told, 0);
    // `manager` is declared after the fixture and so is destroyed before it; detaching keeps the
    // history from pointing at a manager that is gone.
    UndoTracker::of(model).history().attach(nullptr);
}

}  // namespace
}  // namespace quarrow::app
