// The placement members of OverlayConfig: the default placement merged with the user's layout list, and
// the moves and drops that rewrite it.

#include "QuarrowKit/Widgets/OverlayConfig.h"

#include <algorithm>

namespace quarrow {

// Starts from the stored list, so its order and slots win, then appends the kinds it lacks at
// their default slots: first in kWidgetDefaultOrder, then whatever that order leaves out.
std::vector<WidgetPlace> OverlayConfig::places() const {
    std::vector<WidgetPlace> list = layout;
    std::set<WidgetKind> present;
    for (const auto& place : list) present.insert(place.kind);
    const auto appendDefault = [&](WidgetKind kind) {
        // insert() reports false for a kind already present, so the two passes below cannot append
        // a kind twice.
        if (present.insert(kind).second) list.push_back({kind, defaultSlot(kind)});
    };
    for (const auto kind : kWidgetDefaultOrder) appendDefault(kind);
    for (const auto kind : base::allCases<WidgetKind>()) appendDefault(kind);
    return list;
}

WidgetSlot OverlayConfig::slot(WidgetKind kind) const {
    const auto found = std::find_if(layout.begin(), layout.end(), [&](const WidgetPlace& p) { return p.kind == kind; });
    return found != layout.end() ? found->slot : defaultSlot(kind);
}

std::map<WidgetSlot, std::vector<WidgetKind>> OverlayConfig::arrangement(const std::vector<WidgetKind>& kinds) const {
    const std::set<WidgetKind> given(kinds.begin(), kinds.end());
    std::map<WidgetSlot, std::vector<WidgetKind>> bySlot;
    for (const auto& place : places()) {
        if (given.contains(place.kind)) bySlot[place.slot].push_back(place.kind);
    }
    return bySlot;
}

// Rewrites the layout with `kind` directly in front of `before`, or last in the target slot when
// `before` is empty or not in that slot.
void OverlayConfig::move(WidgetKind kind, WidgetSlot target, std::optional<WidgetKind> before) {
    std::vector<WidgetPlace> list = places();
    // Removed before the search, so passing `kind` itself as `before` finds nothing and falls
    // through to the end of the slot.
    std::erase_if(list, [&](const WidgetPlace& place) { return place.kind == kind; });
    auto at = list.end();
    if (before) {
        at = std::find(list.begin(), list.end(), WidgetPlace{*before, target});
    }
    if (at == list.end()) {
        const auto last =
            std::find_if(list.rbegin(), list.rend(), [&](const WidgetPlace& p) { return p.slot == target; });
        // base() of the reverse iterator points one past the slot's last entry, so the insert
        // lands right behind it; an unused slot appends to the whole list.
        at = last == list.rend() ? list.end() : last.base();
    }
    list.insert(at, {kind, target});
    layout = std::move(list);
}

bool OverlayConfig::drop(WidgetKind kind, base::Point point, const base::Rect& area,
                         const std::vector<std::pair<WidgetKind, base::Rect>>& shown) {
    const auto target = slotAt(point, area);
    if (!target) return false;
    std::vector<WidgetKind> kinds;
    std::map<WidgetKind, base::Rect> rects;
    for (const auto& [shownKind, rect] : shown) {
        kinds.push_back(shownKind);
        rects.emplace(shownKind, rect);  // the first rectangle of a kind counts
    }
    // Taken before move() rewrites the layout, for the comparison in the return value.
    const auto before = arrangement(kinds);
    std::optional<WidgetKind> inFrontOf;
    if (const auto inSlot = before.find(*target); inSlot != before.end()) {
        for (const auto other : inSlot->second) {
            // move() takes the dragged widget out first, so it cannot serve as its own neighbour.
            if (other == kind) continue;
            const auto rect = rects.find(other);
            if (rect == rects.end()) continue;
            // Bottom slots stack upward, so a point below a widget's middle goes in front of it there.
            const bool nearSide = isBottom(*target) ? point.y > rect->second.midY() : point.y < rect->second.midY();
            if (nearSide) {
                inFrontOf = other;
                break;
            }
        }
    }
    move(kind, *target, inFrontOf);
    // False means that the shown widgets kept their arrangement; the stored layout has been
    // rewritten all the same.
    return arrangement(kinds) != before;
}

// A changed slot counts even for a kind that is not contained, while a changed order counts only
// among the contained ones.
bool OverlayConfig::hasCustomLayout() const {
    std::vector<WidgetKind> shown;
    for (const auto kind : base::allCases<WidgetKind>()) {
        if (slot(kind) != defaultSlot(kind)) return true;
        if (contains(kind)) shown.push_back(kind);
    }
    return arrangement(shown) != OverlayConfig().arrangement(shown);
}

}  // namespace quarrow
