#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Widgets/OverlayLayout.h"

#include <optional>
#include <vector>

namespace quarrow {

/// The widgets of a composition over a stretch of composition seconds (the whole film when it has no
/// range), for the widget-placement overlay. A plain value.
struct PlacedWidgets {
    std::optional<ClosedRange> timeRange;
    std::vector<PlacedWidget> items;
    friend bool operator==(const PlacedWidgets&, const PlacedWidgets&) = default;
};

}  // namespace quarrow
