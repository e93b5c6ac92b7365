// The comparison's marks and framings, kept per pair of rides.

#include "ApplicationModel/ComparePair.h"

#include "ApplicationModel/AppModel.h"

#include <algorithm>

namespace quarrow::app {

std::string AppModel::pairKey() const {
    const auto text = [](const OptionalId& id) { return id ? id->text() : std::string("-"); };
    return text(compareAID_) + "|" + text(compareBID_);
}

std::vector<SyncMark> AppModel::compareMarks() const {
    const auto found = syncMarksByPair_.find(pairKey());
    return found != syncMarksByPair_.end() ? found->second : std::vector<SyncMark>{};
}

void AppModel::setCompareMarks(std::vector<SyncMark> marks) {
    std::stable_sort(marks.begin(), marks.end(), [](const SyncMark& x, const SyncMark& y) { return x.a < y.a; });
    auto byPair = syncMarksByPair_;
    byPair[pairKey()] = std::move(marks);
    setAlways(Field::syncMarksByPair, syncMarksByPair_, std::move(byPair));
}

std::vector<FramingSet> AppModel::compareFramings() const {
    const auto found = framingsByPair_.find(pairKey());
    return found != framingsByPair_.end() ? found->second : std::vector<FramingSet>(2);
}

void AppModel::setCompareFramings(std::vector<FramingSet> framings) {
    auto byPair = framingsByPair_;
    byPair[pairKey()] = std::move(framings);
    setAlways(Field::framingsByPair, framingsByPair_, std::move(byPair));
}

void swapCompareRides(AppModel& model) {
    std::vector<SyncMark> mirrored;
    for (const auto& mark : model.compareMarks()) mirrored.emplace_back(mark.b, mark.a);
    auto framings = model.compareFramings();
    std::reverse(framings.begin(), framings.end());
    const auto a = model.compareAID();
    model.setCompareAID(model.compareBID());
    model.setCompareBID(a);
    const auto nameA = model.nameA();
    model.setNameA(model.nameB());
    model.setNameB(nameA);
    model.setCompareMarks(std::move(mirrored));
    model.setCompareFramings(std::move(framings));
}

}  // namespace quarrow::app
