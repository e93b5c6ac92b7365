#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Widgets/WidgetKind.h"
#include "QuarrowKit/Widgets/WidgetSlot.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quarrow {

/// A widget and where it is drawn: pixels of the render size, origin at the top-left corner.
using PlacedWidget = std::pair<WidgetKind, base::Rect>;

/// Where the widgets of a single-ride overlay go. Corner stacks grow from their corner inwards, the middle
/// slots are centred between the corner stacks above and below them, and the top and bottom centre slots
/// sit between the corner stacks beside them, or past them when there is no room; the top and bottom rows
/// keep clear of the logo. Pure functions, safe from any thread.
namespace OverlayLayout {

/// The size of a widget of `kind` in `slot`, in units: the elevation profile and data trace are wider in
/// the centre slots.
base::Size size(WidgetKind kind, WidgetSlot slot);

/// One rectangle per widget of `arrangement` (each slot's widgets in stacking order: from the area's edge
/// in corner and centre slots, from the top in middle slots), in the widget area `area`, with sizes in units
/// of `u` pixels, `spacing` pixels between widgets and between stacks, and the logo's rectangle `logo`.
/// Corners come first (top left, top right, bottom left, bottom right), then the middle slots, then the
/// centre slots; every rectangle is widened to whole pixels. Slots that are empty produce nothing.
std::vector<PlacedWidget> place(const std::map<WidgetSlot, std::vector<WidgetKind>>& arrangement, double u,
                                const base::Rect& area, double spacing, const std::optional<base::Rect>& logo);

}  // namespace OverlayLayout
}  // namespace quarrow
