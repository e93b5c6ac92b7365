/*
 * Decides which widget rows a section lists and what its titles, spot symbols and help texts say.
 * The single-ride rows are not written out by hand: a section is turned into a widget group, and
 * the shared list of kinds is filtered by that group. The comparison rows are a fixed list
 * instead.
 */
#include "Inspectors/OverlayWidgetRows.h"

#include "Platform/Foundation/StoredEnum.h"
#include "Platform/Foundation/UnicodeText.h"

namespace quarrow::app {

// The count stands in the type here and in the header, so a new kind needs both raised; one entry
// too many does not compile.
const std::array<WidgetKind, 7> kCompareWidgetKinds = {
    WidgetKind::speedometer, WidgetKind::timer, WidgetKind::odometer, WidgetKind::averageSpeed,
    WidgetKind::map,         WidgetKind::gap,   WidgetKind::label,
};

namespace {

WidgetGroup groupOf(WidgetSection section) {
    switch (section) {
    case WidgetSection::widgets:
        return WidgetGroup::ride;
    case WidgetSection::riderData:
        return WidgetGroup::rider;
    case WidgetSection::motion:
        return WidgetGroup::motion;
    case WidgetSection::engine:
        return WidgetGroup::engine;
    }
    // Reached only by a value outside the enumerators. With no `default` in the switch, compiler
    // warnings can still point at a new section that lacks a case.
    return WidgetGroup::ride;
}

}  // namespace

std::string_view title(WidgetSection section) {
    switch (section) {
    case WidgetSection::widgets:
        return "Widgets";
    case WidgetSection::riderData:
        return "Rider data";
    case WidgetSection::motion:
        return "Motion";
    case WidgetSection::engine:
        return "Engine";
    }
    return {};
}

std::vector<WidgetKind> widgetRows(WidgetSection section) {
    std::vector<WidgetKind> kinds;
    for (const WidgetKind kind : kSingleWidgetKinds) {
        // For `riderData` this keeps the kinds whose group is `rider`; a kind whose group belongs
        // to no section appears in no row.
        if (group(kind) == groupOf(section)) kinds.push_back(kind);
    }
    return kinds;
}

std::string_view spotSymbol(WidgetSlot slot) {
    switch (slot) {
    case WidgetSlot::topLeft:
        return "rectangle.inset.topleft.filled";
    case WidgetSlot::topCenter:
        return "rectangle.topthird.inset.filled";
    case WidgetSlot::topRight:
        return "rectangle.inset.topright.filled";
    case WidgetSlot::middleLeft:
        return "rectangle.leftthird.inset.filled";
    case WidgetSlot::middleRight:
        return "rectangle.rightthird.inset.filled";
    case WidgetSlot::bottomLeft:
        return "rectangle.inset.bottomleft.filled";
    case WidgetSlot::bottomCenter:
        return "rectangle.bottomthird.inset.filled";
    case WidgetSlot::bottomRight:
        return "rectangle.inset.bottomright.filled";
    }
    return {};
}

// The first title is copied into a `std::string` because a `string_view` cannot be joined to a
// literal with `+`.
std::string spotHelp(WidgetKind kind, WidgetSlot slot) {
    // Spot titles are plain ASCII words.
    return std::string(base::title(kind)) + ": " + base::asciiLowercased(base::title(slot)) + ". Click to move it.";
}

}  // namespace quarrow::app
