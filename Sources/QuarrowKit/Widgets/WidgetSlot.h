#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/StoredEnum.h"

#include <array>
#include <optional>
#include <string_view>

namespace quarrow {

/// The eight screen slots widgets sit in: the cells of a 3 × 3 grid over the widget area without its centre
/// cell. Columns count from the left and rows from the top, 0 to 2.
enum class WidgetSlot { topLeft, topCenter, topRight, middleLeft, middleRight, bottomLeft, bottomCenter, bottomRight };

constexpr std::array<base::EnumCase<WidgetSlot>, 8> enumCases(WidgetSlot) {
    return {{{WidgetSlot::topLeft, "topLeft", "Top left"},
             {WidgetSlot::topCenter, "topCenter", "Top center"},
             {WidgetSlot::topRight, "topRight", "Top right"},
             {WidgetSlot::middleLeft, "middleLeft", "Middle left"},
             {WidgetSlot::middleRight, "middleRight", "Middle right"},
             {WidgetSlot::bottomLeft, "bottomLeft", "Bottom left"},
             {WidgetSlot::bottomCenter, "bottomCenter", "Bottom center"},
             {WidgetSlot::bottomRight, "bottomRight", "Bottom right"}}};
}

int column(WidgetSlot slot);
int row(WidgetSlot slot);
/// The three slots of the bottom row, whose widgets stack upward.
constexpr bool isBottom(WidgetSlot slot) {
    return slot == WidgetSlot::bottomLeft || slot == WidgetSlot::bottomCenter || slot == WidgetSlot::bottomRight;
}

/// The slot of a grid cell; nothing for the centre cell or a cell outside the grid.
std::optional<WidgetSlot> slotAt(int column, int row);

/// The slot's name on the command line ("top-left", "top", "bottom-right").
std::string_view cliName(WidgetSlot slot);
/// The slot a command-line text names, in any letter case, with "_" read as "-" ("Bottom_Centre", "TL").
std::optional<WidgetSlot> widgetSlotFromCliName(std::string_view text);

/// The slot's cell of `area`.
base::Rect zone(WidgetSlot slot, const base::Rect& area);
/// The slot a point of `area` belongs to; a point outside counts as the nearest border cell and the centre
/// cell goes to the nearest middle of an edge. Nothing for an area without width or height, or a point
/// that is not finite.
std::optional<WidgetSlot> slotAt(base::Point point, const base::Rect& area);

}  // namespace quarrow
