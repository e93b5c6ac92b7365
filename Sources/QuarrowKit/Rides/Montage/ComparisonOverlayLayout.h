#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/CompareMode.h"
#include "QuarrowKit/Render/Insets.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/OverlayLayout.h"
#include "QuarrowKit/Widgets/WidgetKind.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quarrow {

/// Where the fixed widget set of a comparison goes: in each lane the rider label, the timer, odometer and
/// average-speed tiles stacked from one corner and the speedometer in another; across the lanes the gap
/// between the riders and the shared route map, straddling the split when stacked and centred when side by
/// side. Sizes are in units of `u` pixels; every rectangle is widened to whole pixels. A value.
struct ComparisonOverlayLayout {
    struct Lane {
        /// The widgets in drawing order, each only when the overlay shows its kind.
        std::vector<PlacedWidget> items;
    };

    /// The rider label's height in units of `u`.
    static constexpr double kLabelHeight = 54;

    /// The size unit: the overlay's scale at lane A's share of a 1920 × 1080 frame.
    double u = 1;
    /// The riders' colours, A then B: the overlay's first two, the first for both when it has one, the
    /// accent when it has none.
    std::array<OverlayColor, 2> colors;
    std::array<Lane, 2> lanes;
    std::optional<base::Rect> gap;
    std::optional<base::Rect> map;

    /// The layout for lanes `lanes` (A, B) split by `layout` in a `renderSize` frame with `safeInsets` kept
    /// free. A lane's label is as wide as its rider's name in `names` and its date line in `subtitles` need.
    static ComparisonOverlayLayout make(const std::array<base::Rect, 2>& lanes, CompareLayout layout,
                                        const OverlayConfig& overlay, base::Size renderSize, const Insets& safeInsets,
                                        const std::array<std::string, 2>& names,
                                        const std::array<std::optional<std::string>, 2>& subtitles);
};

namespace CompositionFactory {

/// The date line under a rider's name: the month, day and twelve-hour time, in the current locale and time
/// zone, at `at` seconds into `ride` by its telemetry's clock or else its creation date; the ride's name
/// when it has neither.
std::string subtitle(const Ride& ride, double at);

}  // namespace CompositionFactory
}  // namespace quarrow
