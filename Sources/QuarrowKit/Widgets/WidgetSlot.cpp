/*
 * Maps the eight widget slots to a 3 by 3 grid without a middle cell, and to their command-line
 * names. One table, indexed by the slot's enum value, supplies column, row and main name. Rows
 * count from the top, so y grows downwards in the areas used here.
 */
#include "QuarrowKit/Widgets/WidgetSlot.h"

#include "QuarrowKit/Core/CliName.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quarrow {
namespace {

struct Cell {
    int column;
    int row;
    std::string_view cliName;
};

// In the order of the cases.
constexpr std::array<Cell, 8> kCells = {{
    {0, 0, "top-left"},
    {1, 0, "top"},
    {2, 0, "top-right"},
    {0, 1, "left"},
    {2, 1, "right"},
    {0, 2, "bottom-left"},
    {1, 2, "bottom"},
    {2, 2, "bottom-right"},
}};

// The table must keep the enum's order, since the value is used as an index without a check.
const Cell& cell(WidgetSlot slot) { return kCells[static_cast<std::size_t>(slot)]; }

}  // namespace

int column(WidgetSlot slot) { return cell(slot).column; }
int row(WidgetSlot slot) { return cell(slot).row; }

// Gives nothing for the middle cell (1, 1) or for a position outside the grid.
std::optional<WidgetSlot> slotAt(int column, int row) {
    for (const auto slot : base::allCases<WidgetSlot>()) {
        if (cell(slot).column == column && cell(slot).row == row) return slot;
    }
    return std::nullopt;
}

std::string_view cliName(WidgetSlot slot) { return cell(slot).cliName; }

std::optional<WidgetSlot> widgetSlotFromCliName(std::string_view text) {
    static constexpr std::array<CliNames<WidgetSlot>, 8> kNames = {{
        {WidgetSlot::topLeft, {"top-left", "tl"}},
        {WidgetSlot::topCenter, {"top", "top-center", "top-centre"}},
        {WidgetSlot::topRight, {"top-right", "tr"}},
        {WidgetSlot::middleLeft, {"left", "middle-left"}},
        {WidgetSlot::middleRight, {"right", "middle-right"}},
        {WidgetSlot::bottomLeft, {"bottom-left", "bl"}},
        {WidgetSlot::bottomCenter, {"bottom", "bottom-center", "bottom-centre"}},
        {WidgetSlot::bottomRight, {"bottom-right", "br"}},
    }};
    return fromCliName(text, kNames, Underscores::asDashes);
}

base::Rect zone(WidgetSlot slot, const base::Rect& area) {
    const double width = area.width / 3;
    const double height = area.height / 3;
    return {area.x + width * column(slot), area.y + height * row(slot), width, height};
}

std::optional<WidgetSlot> slotAt(base::Point point, const base::Rect& area) {
    // Written as negated comparisons so that a NaN size is rejected too.
    if (!(area.width > 0) || !(area.height > 0)) return std::nullopt;
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
    const double u = (point.x - area.x) / area.width;
    const double v = (point.y - area.y) / area.height;
    // Clamping before the cast sends points outside the area to the nearest edge cell and keeps
    // the conversion within int's range.
    const auto third = [](double fraction) { return static_cast<int>(std::clamp(std::floor(3 * fraction), 0.0, 2.0)); };
    if (const auto slot = slotAt(third(u), third(v))) return slot;
    const double dx = u - 0.5;
    const double dy = v - 0.5;
    // Only the middle cell gets here, and the larger offset picks the side: u = 0.4, v = 0.45
    // gives middleLeft. Ties go to top or bottom, with the exact centre going to bottomCenter.
    if (std::abs(dy) < std::abs(dx)) return dx < 0 ? WidgetSlot::middleLeft : WidgetSlot::middleRight;
    return dy < 0 ? WidgetSlot::topCenter : WidgetSlot::bottomCenter;
}

}  // namespace quarrow
