// The comparison's marks and framings, kept per pair of rides.

#include "ApplicationModel/ComparePair.h"

#include "ApplicationModel/AppModel.h"

#include <algorithm>

namespace quarrow::app {

namespace {

// The key depends on order: rides x and y give "x|y", the swapped pair "y|x", so each direction
// keeps its own marks and framings. An unchosen ride counts as "-".
std::string keyOf(const AppModel::OptionalId& a, const AppModel::OptionalId& b) {
    const auto text = [](const AppModel::OptionalId& id) { return id ? id->text() : std::string("-"); };
    return text(a) + "|" + text(b);
}

// Marks with the same time in A keep the order they came in.
void sortByA(std::vector<SyncMark>& marks) {
    std::stable_sort(marks.begin(), marks.end(), [](const SyncMark& x, const SyncMark& y) { return x.a < y.a; });
}

}  // namespace

std::string AppModel::pairKey() const { return keyOf(compareAID_, compareBID_); }

std::vector<SyncMark> AppModel::compareMarks() const {
    const auto found = syncMarksByPair_.find(pairKey());
    return found != syncMarksByPair_.end() ? found->second : std::vector<SyncMark>{};
}

// Works on a copy of the whole map, so the other pairs' marks are carried over and the field
// changes in one assignment.
void AppModel::setCompareMarks(std::vector<SyncMark> marks) {
    sortByA(marks);
    auto byPair = syncMarksByPair_;
    byPair[pairKey()] = std::move(marks);
    setAlways(Field::syncMarksByPair, syncMarksByPair_, std::move(byPair));
}

// A pair with nothing stored gets two default sets, one for each ride, so callers can index both
// sides.
std::vector<FramingSet> AppModel::compareFramings() const {
    const auto found = framingsByPair_.find(pairKey());
    return found != framingsByPair_.end() ? found->second : std::vector<FramingSet>(2);
}

void AppModel::setCompareFramings(std::vector<FramingSet> framings) {
    auto byPair = framingsByPair_;
    byPair[pairKey()] = std::move(framings);
    setAlways(Field::framingsByPair, framingsByPair_, std::move(byPair));
}

void AppModel::setComparePair(OptionalId a, OptionalId b, std::string nameA, std::string nameB,
                              std::map<std::string, std::vector<SyncMark>> marksByPair,
                              std::map<std::string, std::vector<FramingSet>> framingsByPair) {
    // All six members are stored before the first signal goes out, so an observer of any one field
    // already reads the new values of the others. Fields whose value is equal are neither stored
    // nor signalled. The maps replace the model's maps whole: a caller must pass the entries of
    // the other pairs too.
    assertOwnThread(*this);
    std::vector<Field> changes;
    const auto store = [&changes](Field field, auto& member, auto&& value) {
        if (member == value) return;
        member = std::move(value);
        changes.push_back(field);
    };
    store(Field::compareAID, compareAID_, std::move(a));
    store(Field::compareBID, compareBID_, std::move(b));
    store(Field::nameA, nameA_, std::move(nameA));
    store(Field::nameB, nameB_, std::move(nameB));
    store(Field::syncMarksByPair, syncMarksByPair_, std::move(marksByPair));
    store(Field::framingsByPair, framingsByPair_, std::move(framingsByPair));
    for (const Field field : changes) Q_EMIT changed(field);
}

void swapCompareRides(AppModel& model) {
    const AppModel::OptionalId a = model.compareAID();
    const AppModel::OptionalId b = model.compareBID();
    std::vector<SyncMark> mirrored;
    // Mirroring can break the order by A: marks (10, 4) and (20, 2) become (4, 10) and (2, 20),
    // and sorting puts (2, 20) first.
    for (const auto& mark : model.compareMarks()) mirrored.emplace_back(mark.b, mark.a);
    sortByA(mirrored);
    auto framings = model.compareFramings();
    // Framings go by position, A's first, so reversing them keeps each set with its ride.
    std::reverse(framings.begin(), framings.end());
    auto marksByPair = model.syncMarksByPair();
    // Overwrites whatever the swapped pair had stored, even with an empty list. The entry under
    // the old order stays as it was unless both keys are equal, as when neither ride is chosen.
    marksByPair[keyOf(b, a)] = std::move(mirrored);
    auto framingsByPair = model.framingsByPair();
    framingsByPair[keyOf(b, a)] = std::move(framings);
    // One change: the view never sees A and B as one ride, nor the swapped pair without its marks.
    model.setComparePair(b, a, model.nameB(), model.nameA(), std::move(marksByPair), std::move(framingsByPair));
}

}  // namespace quarrow::app
