/*
 * Decides which widgets a ride can feed and builds the overlay renderer for a single ride from
 * them. singleOverlay filters the configured kinds through hasDataFor, prepares the map, elevation
 * profile and trace, and drops a kind whose preparation yields nothing. Only then does it lay out
 * what is left, so a dropped widget takes no place. placedWidgets afterwards reads the laid-out
 * items back from the renderer's lanes.
 */
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"

#include "QuarrowKit/Widgets/LogoPainter.h"
#include "QuarrowKit/Widgets/OverlayLayout.h"
#include "QuarrowKit/Widgets/TraceData.h"

#include <cmath>

namespace quarrow::CompositionFactory {
bool hasDataFor(WidgetKind kind, const TelemetrySeries& series, const RideExtras& extras,
                const OverlayConfig& overlay) {
    // There is no default case, so a compiler that checks switches over enumerations can point out
    // a kind that was not considered here.
    switch (kind) {
    case WidgetKind::speedometer:
    case WidgetKind::odometer:
    case WidgetKind::averageSpeed:
    case WidgetKind::map:
        return series.isValid();
    case WidgetKind::timer:
        return true;
    case WidgetKind::power:
        return extras.has(ActivityMetric::power);
    case WidgetKind::heartRate:
        return extras.has(ActivityMetric::heartRate);
    case WidgetKind::cadence:
        return extras.has(ActivityMetric::cadence);
    case WidgetKind::temperature:
        return extras.has(ActivityMetric::temperature);
    case WidgetKind::elevation:
    case WidgetKind::gradient:
        // Any one source is enough: recorded altitude, recorded grade or a valid series.
        return extras.has(ActivityMetric::altitude) || extras.has(ActivityMetric::grade) || series.isValid();
    case WidgetKind::lean:
        return extras.motion.contains(DataLaneKind::lean);
    case WidgetKind::gForce:
        return extras.motion.contains(DataLaneKind::gForce);
    case WidgetKind::trace:
        return TraceData::available(overlay.traceChannel, series, extras);
    case WidgetKind::gear:
        return extras.hasGear();
    case WidgetKind::tachometer:
    case WidgetKind::rpm:
    case WidgetKind::revDial:
    case WidgetKind::barDash:
        return extras.hasRPM();
    case WidgetKind::gap:
    case WidgetKind::label:
        // Neither has data to ask for, so both end at false and singleOverlay leaves them out.
        break;
    }
    return false;
}

std::shared_ptr<const OverlayRenderer> singleOverlay(const Ride& ride, const TimeMap& timeMap, double clipStart,
                                                     std::pair<double, double> routeRange, double gaugeMax,
                                                     const OverlayConfig& overlay, base::Size renderSize,
                                                     const Insets& safeInsets) {
    // One scale for all sizes below: it grows with the output size and with the user's widget
    // scale.
    const double s = unit(renderSize) * overlay.widgetScale();
    const base::Rect area = widgetArea(renderSize, safeInsets, overlay.widgetScale());
    std::vector<WidgetKind> kinds;
    for (const WidgetKind kind : kSingleWidgetKinds) {
        // The series is dereferenced here, so the ride must have one as soon as the overlay
        // contains a kind from the list.
        if (overlay.contains(kind) && hasDataFor(kind, *ride.series(), ride.extras(), overlay)) kinds.push_back(kind);
    }
    const auto drop = [&kinds](WidgetKind kind) { std::erase(kinds, kind); };
    const auto wanted = [&kinds](WidgetKind kind) {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    };
    const gfx::Color accent = overlay.accent.cgColor();

    LaneOverlay lane{ride.series(), timeMap, clipStart, accent, gaugeMax};
    lane.extras = ride.extras();
    if (wanted(WidgetKind::map)) {
        // Rounded up to whole pixels: a scale of 0.51 gives 163.2 and so a side of 164.
        const double side = std::ceil(320 * s);
        lane.map =
            MapWidget::make({side, side}, s, {{ride.series(), timeMap, accent, routeRange}}, overlay.mapStyle, accent);
        if (!lane.map) drop(WidgetKind::map);
    }
    if (wanted(WidgetKind::elevation)) {
        lane.profile = ElevationProfile::make(*ride.series(), ride.extras(), routeRange, 160);
        if (!lane.profile) drop(WidgetKind::elevation);
    }
    if (wanted(WidgetKind::trace)) {
        lane.trace = TraceData::make(overlay.traceChannel, *ride.series(), ride.extras(), routeRange, 480);
        if (!lane.trace) drop(WidgetKind::trace);
    }
    std::optional<base::Rect> logo;
    if (overlay.logo) {
        if (const auto placed = LogoPainter::place(*overlay.logo, renderSize, safeInsets)) logo = placed->rect;
    }
    // Must follow the drops above, since the arrangement is made from the kinds that remain. The
    // logo's rectangle is empty when there is no logo or it could not be placed.
    lane.items = OverlayLayout::place(overlay.arrangement(kinds), s, area, 12 * s, logo);

    auto renderer = std::make_shared<OverlayRenderer>();
    renderer->config = overlay;
    renderer->lanes = {std::move(lane)};
    return renderer;
}

PlacedWidgets placedWidgets(std::optional<ClosedRange> timeRange, const OverlayRenderer& renderer) {
    PlacedWidgets placed{timeRange, {}};
    // Lanes are joined in their order; a renderer without lanes gives an empty list.
    for (const LaneOverlay& lane : renderer.lanes)
        placed.items.insert(placed.items.end(), lane.items.begin(), lane.items.end());
    return placed;
}

}  // namespace quarrow::CompositionFactory
