/*
 * Works out where the overlay's parts lie, edits copies of its settings and carries a drag through
 * to its drop. Frames go from render pixels to overlay points by multiplying by k and a drop goes
 * back by dividing, so both directions need the same k. In DropState, change must accept a step
 * before end can drop that widget; after a drop that alters the arrangement, both refuse until
 * clear or a matching expire.
 */
#include "Inspectors/WidgetLayout.h"

#include <cmath>

namespace quarrow::app::widgetlayout {

LabelAlignment labelAlignment(WidgetSlot slot) {
    const auto edge = [](int cell) { return cell == 0 ? Edge::start : cell == 2 ? Edge::end : Edge::centre; };
    return {edge(row(slot)), edge(column(slot))};
}

base::Rect targetFrame(WidgetSlot slot, const base::Rect& area, double k) {
    const base::Rect z = zone(slot, area);
    // With k 0.5, a zone 640 wide gives 320 - 6 = 314 points; one 10 wide would give -1, so it
    // becomes 0 and the frame shrinks onto the centre.
    const double w = std::max(k * z.width - 6, 0.0);
    const double h = std::max(k * z.height - 6, 0.0);
    return {k * z.midX() - w / 2, k * z.midY() - h / 2, w, h};
}

base::Rect boxFrame(const base::Rect& widget, double k, base::Size offset) {
    const double w = k * widget.width;
    const double h = k * widget.height;
    return {k * widget.midX() - w / 2 + offset.width, k * widget.midY() - h / 2 + offset.height, w, h};
}

base::Point dropPoint(const base::Rect& widget, base::Size translation, double k) {
    // A scale of nothing (an overlay not laid out yet) cannot tell how far the pointer went in pixels.
    if (!(k > 0) || !std::isfinite(k)) return widget.center();
    // At k 0.5, a drag of 40 points to the right aims 80 render pixels right of the widget's
    // centre.
    return {widget.midX() + translation.width / k, widget.midY() + translation.height / k};
}

bool startsDrag(base::Size translation) { return std::hypot(translation.width, translation.height) >= kDragDistance; }

std::string boxHelp(WidgetKind kind) {
    return std::string(base::title(kind)) + " \u00b7 drag to another spot, or right-click to move or hide it";
}

BoxMenu boxMenu(const OverlayConfig& config, WidgetKind kind) {
    BoxMenu menu;
    const WidgetSlot current = config.slot(kind);
    for (const auto& entry : enumCases(WidgetSlot{}))
        menu.moveTo.push_back({entry.value, std::string(entry.title), entry.value == current});
    menu.hideTitle = "Hide " + std::string(base::title(kind));
    menu.offersReset = config.hasCustomLayout();
    return menu;
}

OverlayConfig movedTo(OverlayConfig config, WidgetKind kind, WidgetSlot slot) {
    config.move(kind, slot, std::nullopt);
    return config;
}

OverlayConfig hidden(OverlayConfig config, WidgetKind kind) {
    config.widgets.erase(kind);
    return config;
}

OverlayConfig resetPositions(OverlayConfig config) {
    config.layout.clear();
    return config;
}

bool DropState::change(WidgetKind kind, base::Size translation, const base::Rect& widget, const base::Rect& area,
                       double k) {
    if (waiting_) return false;
    dragging_ = kind;
    offset_ = translation;
    target_ = slotAt(dropPoint(widget, translation, k), area);
    return true;
}

std::optional<DropState::Dropped> DropState::end(WidgetKind kind, base::Size translation, const base::Rect& widget,
                                                 const base::Rect& area, double k, const OverlayConfig& config,
                                                 const std::vector<PlacedWidget>& shown) {
    // An empty dragging_ differs from every kind, so an end with no accepted change before it also
    // stops here.
    if (waiting_ || dragging_ != kind) return std::nullopt;
    OverlayConfig copy = config;
    if (!copy.drop(kind, dropPoint(widget, translation, k), area, shown)) {
        clear();
        return std::nullopt;
    }
    // The box stays where it was let go, its target lit, until the new places come.
    offset_ = translation;
    waiting_ = true;
    return Dropped{std::move(copy), ++drops_};
}

bool DropState::expire(std::uint64_t wait) {
    // drops_ holds the latest wait's number: once wait 1 was cleared and a second drop began wait
    // 2, a late expire(1) changes nothing.
    if (!waiting_ || wait != drops_) return false;
    clear();
    return true;
}

// drops_ is deliberately left alone: counting afresh would give a new wait the number of an older
// one whose expire may still come.
void DropState::clear() {
    dragging_.reset();
    offset_ = {};
    target_.reset();
    waiting_ = false;
}

}  // namespace quarrow::app::widgetlayout
