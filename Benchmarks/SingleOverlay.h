#pragma once

// The overlay of one ride clip as the composition builder makes it, for `render-overlay` and
// `bench-overlay`: the widget area inside the frame's margin, the kinds the configuration shows and the
// ride has data for, the route map, elevation profile and data trace made once, the layout, and one lane.

#include "QuarrowKit/Rides/Composition/CompositionFactory.h"
#include "QuarrowKit/Widgets/OverlayLayout.h"
#include "QuarrowKit/Widgets/OverlayRenderer.h"
#include "QuarrowKit/Widgets/WidgetPainter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace quarrow::samples {

/// The single-ride overlay of a clip of `series` shown by `timeMap` in a frame of `renderSize`, trip values
/// counting from `clipStart`, the map, profile and trace covering `routeRange`; no safe margins, no logo.
inline std::shared_ptr<const OverlayRenderer> singleOverlay(const std::shared_ptr<const TelemetrySeries>& series,
                                                            const RideExtras& extras, const TimeMap& timeMap,
                                                            double clipStart, std::pair<double, double> routeRange,
                                                            const OverlayConfig& config, base::Size renderSize) {
    const double u = config.widgetScale() * std::sqrt(renderSize.width * renderSize.height / 2073600);
    const base::Rect area = base::Rect{0, 0, renderSize.width, renderSize.height}.insetBy(40 * u, 40 * u);
    const gfx::Color accent = config.accent.cgColor();

    const double speedFactor = config.units == UnitSystem::imperial ? 2.236936 : 3.6;
    double topSpeed = 0;
    if (series->isValid()) {
        const auto [from, to] = timeMap.sourceBounds();
        const IndexRange range = series->indexRange(from, to);
        topSpeed = *std::max_element(series->speed().begin() + static_cast<std::ptrdiff_t>(range.lower),
                                     series->speed().begin() + static_cast<std::ptrdiff_t>(range.upper) + 1);
    }
    const double gaugeMax = config.fixedGaugeMax().value_or(WidgetPainter::niceGaugeMax(topSpeed * speedFactor));

    LaneOverlay lane{.series = series,
                     .timeMap = timeMap,
                     .clipStart = clipStart,
                     .color = accent,
                     .gaugeMax = gaugeMax,
                     .extras = extras};
    std::vector<WidgetKind> kinds;
    for (const WidgetKind kind : kSingleWidgetKinds) {
        if (!config.contains(kind) || !CompositionFactory::hasDataFor(kind, *series, extras, config)) continue;
        if (kind == WidgetKind::map) {
            const double side = std::ceil(320 * u);
            lane.map =
                MapWidget::make({side, side}, u, {{series, timeMap, accent, routeRange}}, config.mapStyle, accent);
            if (!lane.map) continue;
        } else if (kind == WidgetKind::elevation) {
            lane.profile = ElevationProfile::make(*series, extras, routeRange, 160);
            if (!lane.profile) continue;
        } else if (kind == WidgetKind::trace) {
            lane.trace = TraceData::make(config.traceChannel, *series, extras, routeRange, 480);
            if (!lane.trace) continue;
        }
        kinds.push_back(kind);
    }
    lane.items = OverlayLayout::place(config.arrangement(kinds), u, area, 12 * u, std::nullopt);
    return std::make_shared<const OverlayRenderer>(OverlayRenderer{.config = config, .lanes = {std::move(lane)}});
}

}  // namespace quarrow::samples
