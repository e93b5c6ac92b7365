/*
 * Turns two aligned rides into the renderer that draws their comparison widgets. The per-ride
 * arrays are filled first, then ComparisonOverlayLayout::make gives the colours, the size unit and
 * the rectangles, and the loop joins both into one LaneOverlay and one map rider per ride. Index 0
 * stands for ride `a` and index 1 for ride `b` in every array, so names, lanes, colours and time
 * maps must keep that order.
 */
#include "QuarrowKit/Rides/Montage/ComparisonOverlay.h"

#include "QuarrowKit/Rides/Composition/CompositionFactory.h"
#include "QuarrowKit/Rides/Montage/ComparisonOverlayLayout.h"
#include "QuarrowKit/Widgets/MapWidget.h"
#include "QuarrowKit/Widgets/WidgetPainter.h"

#include <algorithm>

namespace quarrow::CompositionFactory {

std::shared_ptr<const OverlayRenderer> compareOverlay(const Ride& a, const Ride& b, const RideAlignment::TimeMaps& maps,
                                                      const std::array<base::Rect, 2>& lanes, CompareLayout layout,
                                                      const OverlayConfig& overlay, base::Size renderSize,
                                                      const Insets& safeInsets,
                                                      const std::pair<std::string, std::string>& names,
                                                      const RideAlignment& alignment) {
    const std::array<const Ride*, 2> rides{&a, &b};
    const std::array<const TimeMap*, 2> timeMaps{&maps.a, &maps.b};
    const std::array<std::string, 2> riderNames{names.first, names.second};
    std::array<std::optional<std::string>, 2> dateLines;
    // Taken at the map's first source time, not at the ride's start, so the label dates the moment
    // the comparison begins.
    for (std::size_t i = 0; i < 2; ++i) dateLines[i] = subtitle(*rides[i], timeMaps[i]->sourceBounds().first);
    const ComparisonOverlayLayout placed =
        ComparisonOverlayLayout::make(lanes, layout, overlay, renderSize, safeInsets, riderNames, dateLines);
    // One scale for both speedometers, so that the faster rider's needle reads higher.
    const double gauge = std::max(gaugeMax(overlay, *a.series(), maps.a), gaugeMax(overlay, *b.series(), maps.b));

    auto renderer = std::make_shared<OverlayRenderer>();
    renderer->config = overlay;
    std::vector<MapWidget::Rider> riders;
    for (std::size_t i = 0; i < 2; ++i) {
        const gfx::Color color = placed.colors[i].cgColor();
        LaneOverlay lane{rides[i]->series(), *timeMaps[i], timeMaps[i]->sourceBounds().first, color, gauge};
        lane.items = placed.lanes[i].items;
        // The layout measured this label from the same name, date line and height; a change to one
        // of them here has to be made in laneLayout too, or the label no longer fits its
        // rectangle.
        if (overlay.contains(WidgetKind::label)) {
            lane.label = WidgetPainter::label(ComparisonOverlayLayout::kLabelHeight * placed.u, riderNames[i],
                                              dateLines[i], color);
        }
        renderer->lanes.push_back(std::move(lane));
        riders.push_back({rides[i]->series(), *timeMaps[i], color, timeMaps[i]->sourceBounds()});
    }
    if (placed.gap) renderer->globalItems.emplace_back(WidgetKind::gap, *placed.gap);
    if (placed.map) {
        renderer->sharedMap = MapWidget::make(placed.map->size(), placed.u, std::move(riders), overlay.mapStyle,
                                              placed.colors[0].cgColor());
        // Listed only when a map was made: a null result leaves its place empty and the other
        // widgets where they are.
        if (renderer->sharedMap) renderer->globalItems.emplace_back(WidgetKind::map, *placed.map);
    }
    renderer->alignment = alignment;
    renderer->names = names;
    return renderer;
}

}  // namespace quarrow::CompositionFactory
