#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Widgets/WidgetKind.h"

#include <optional>
#include <vector>

namespace quarrow {

/// Where one widget of a composition sits: output pixels, origin at the top left.
struct PlacedWidget {
    WidgetKind kind = WidgetKind::speedometer;
    base::Rect rect;
    friend bool operator==(const PlacedWidget&, const PlacedWidget&) = default;
};

/// The widgets of a composition over a stretch of composition seconds (the whole film when it has no
/// range), for the widget-placement overlay. A plain value.
struct PlacedWidgets {
    std::optional<ClosedRange> timeRange;
    std::vector<PlacedWidget> items;
    friend bool operator==(const PlacedWidgets&, const PlacedWidgets&) = default;
};

}  // namespace quarrow
