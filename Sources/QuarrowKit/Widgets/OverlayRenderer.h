#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Graphics/Color.h"
#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Align/TimeMap.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"
#include "QuarrowKit/Widgets/ElevationProfile.h"
#include "QuarrowKit/Widgets/MapWidget.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/OverlayLayout.h"
#include "QuarrowKit/Widgets/RideExtras.h"
#include "QuarrowKit/Widgets/TraceData.h"
#include "QuarrowKit/Widgets/WidgetFace.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarrow {

/// One ride shown by an overlay, with everything its widgets read and where they go.
struct LaneOverlay {
    std::shared_ptr<const TelemetrySeries> series{};  // null counts as a series without GPS
    TimeMap timeMap;                                  // composition seconds to the ride's source seconds
    double clipStart = 0;               // source seconds from which trip distance, moving and elapsed time count
    gfx::Color color{};                 // the lane's accent
    double gaugeMax = 0;                // the speedometer's full scale, display speed units
    std::vector<PlacedWidget> items{};  // drawn in this order
    std::shared_ptr<const base::Bitmap> label{};  // the rider label a `label` item draws
    std::shared_ptr<const MapWidget> map{};       // the lane's own route map
    RideExtras extras{};
    std::optional<ElevationProfile> profile{};
    std::optional<TraceData> trace{};
};

/// A widget picture and where the compositor lays it: pixels of the render size, origin at the top left.
struct OverlayImage {
    std::shared_ptr<const base::Bitmap> image{};
    base::Rect rect{};
};

/// Turns one instant of a composition into the widget pictures laid over its frame: lane by lane, each
/// lane's items in order, then the global items (the shared route map and the time gap of a comparison).
///
/// Built once per composition and never changed: shared as `std::shared_ptr<const OverlayRenderer>`, it is
/// read from the compositor's threads without locks, and `render` may run for several frames at once.
struct OverlayRenderer {
    OverlayConfig config{};
    std::vector<LaneOverlay> lanes{};
    std::vector<PlacedWidget> globalItems{};  // only `map` and `gap` draw anything here
    std::shared_ptr<const MapWidget> sharedMap{};
    std::optional<RideAlignment> alignment{};  // needed by the `gap` item
    std::pair<std::string, std::string> names{"A", "B"};

    /// What every widget shows at composition time `at`, in drawing order. Widgets without data to show
    /// (no lane map, no engine reading for a dial, no GPS for the speed widgets) are left out.
    std::vector<WidgetFace> faces(double at) const;
    /// The widget pictures at composition time `at`, in drawing order, each of its rectangle's size. Never
    /// fails: a widget that cannot be drawn is missing.
    std::vector<OverlayImage> render(double at) const;

    /// The road gradient in percent over ±5 s around source time `at` from the series' heights, within
    /// ±40 %: nothing without a valid series, without a fix at either end, or over 15 m or less.
    static std::optional<double> grade(const TelemetrySeries& series, double at);

private:
    /// The time gap at composition time `at`: rider A's lead over rider B.
    WidgetFace::Gap gapFace(double at) const;
};

}  // namespace quarrow
