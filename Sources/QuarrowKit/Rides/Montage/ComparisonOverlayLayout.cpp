/*
 * Computes the pixel rectangles of the comparison widgets and the text of the date line. make
 * derives the unit `u` from lane A, cuts each lane down to its safe area, lets laneLayout fill the
 * two lanes separately, and then places the gap and the map across them. The widget sizes and
 * margins below are in units and become pixels only once multiplied by `u`.
 */
#include "QuarrowKit/Rides/Montage/ComparisonOverlayLayout.h"

#include "Platform/Foundation/Date.h"
#include "QuarrowKit/Widgets/WidgetPainter.h"

#include <cmath>

namespace quarrow {
namespace {

constexpr double kFullHDArea = 1920.0 * 1080.0;
constexpr double kMargin = 36;  // units from the safe lane's edges
constexpr double kSpacing = 12;
constexpr base::Size kTile{290, 88};
constexpr double kSpeedometer = 290;
constexpr base::Size kGap{300, 96};
constexpr double kMap = 320;

ComparisonOverlayLayout::Lane laneLayout(const base::Rect& area, CompareLayout layout, bool laneB,
                                         const OverlayConfig& overlay, double u, const std::string& name,
                                         const std::optional<std::string>& subtitle) {
    // Sizes are gathered before anything is placed, so one loop can run either way; the order is
    // label, timer, odometer, average speed, counted from the lane's corner.
    std::vector<std::pair<WidgetKind, base::Size>> stack;
    if (overlay.contains(WidgetKind::label)) {
        stack.emplace_back(WidgetKind::label,
                           WidgetPainter::labelSize(ComparisonOverlayLayout::kLabelHeight * u, name, subtitle));
    }
    for (const WidgetKind tile : {WidgetKind::timer, WidgetKind::odometer, WidgetKind::averageSpeed}) {
        if (overlay.contains(tile)) stack.emplace_back(tile, base::Size{kTile.width * u, kTile.height * u});
    }

    // A stacked lane B grows upwards from its bottom-left corner; the others downwards from the top, lane B
    // side by side from its right edge.
    const bool upwards = laneB && layout == CompareLayout::stacked;
    const bool fromRight = laneB && layout == CompareLayout::sideBySide;
    ComparisonOverlayLayout::Lane lane;
    double edge = upwards ? area.maxY() : area.minY();
    for (const auto& [kind, size] : stack) {
        const double x = fromRight ? area.maxX() - size.width : area.minX();
        const double y = upwards ? edge - size.height : edge;
        lane.items.emplace_back(kind, base::Rect{x, y, size.width, size.height}.integral());
        // The next edge comes from the unrounded `y`, so rounding does not add up along the stack.
        // With `u` 1 and a bottom edge at 1000, an upward tile 88 high sits at 912 and the next
        // one ends at 900.
        edge = upwards ? y - kSpacing * u : y + size.height + kSpacing * u;
    }

    if (overlay.contains(WidgetKind::speedometer)) {
        const double side = kSpeedometer * u;
        // Stacked, A has the speedometer top right and B bottom right; side by side, A has it
        // bottom left and B bottom right. None of these is the corner that lane's stack starts
        // from.
        const bool topRight = !laneB && layout == CompareLayout::stacked;
        const bool bottomLeft = !laneB && layout == CompareLayout::sideBySide;
        const double x = bottomLeft ? area.minX() : area.maxX() - side;
        const double y = topRight ? area.minY() : area.maxY() - side;
        lane.items.emplace_back(WidgetKind::speedometer, base::Rect{x, y, side, side}.integral());
    }
    return lane;
}

}  // namespace

ComparisonOverlayLayout ComparisonOverlayLayout::make(const std::array<base::Rect, 2>& lanes, CompareLayout layout,
                                                      const OverlayConfig& overlay, base::Size renderSize,
                                                      const Insets& safeInsets, const std::array<std::string, 2>& names,
                                                      const std::array<std::optional<std::string>, 2>& subtitles) {
    const double w = renderSize.width, h = renderSize.height;
    ComparisonOverlayLayout result;
    // The square root turns a ratio of areas into one of lengths. Stacked lanes of 1920 × 540 each
    // cover half the reference area, so at widget scale 1 `u` is about 0.71 and the margin of 36
    // units about 25 pixels.
    result.u = overlay.widgetScale() * std::sqrt(lanes[0].width * lanes[0].height / kFullHDArea);
    const double u = result.u;
    const auto& riders = overlay.riderColors;
    const OverlayColor first = riders.empty() ? overlay.accent : riders.front();
    result.colors = {first, riders.size() > 1 ? riders[1] : first};
    const base::Rect safe{safeInsets.left * w, safeInsets.top * h, (1 - safeInsets.left - safeInsets.right) * w,
                          (1 - safeInsets.top - safeInsets.bottom) * h};
    for (std::size_t i = 0; i < 2; ++i) {
        // Cut to the safe area first and inset afterwards, so the margin counts from whichever
        // edge lies further in.
        const base::Rect area = lanes[i].intersection(safe).insetBy(kMargin * u, kMargin * u);
        result.lanes[i] = laneLayout(area, layout, i == 1, overlay, u, names[i], subtitles[i]);
    }

    const bool stacked = layout == CompareLayout::stacked;
    const double split = lanes[1].minY();
    if (overlay.contains(WidgetKind::gap)) {
        const base::Size size{kGap.width * u, kGap.height * u};
        // Side by side, a safe area that reaches above the frame counts as starting at 0, which
        // keeps the gap below the top edge.
        const base::Point origin = stacked
                                       ? base::Point{safe.minX() + kMargin * u, split - size.height / 2}
                                       : base::Point{w / 2 - size.width / 2, kMargin * u + std::max(safe.minY(), 0.0)};
        result.gap = base::Rect{origin.x, origin.y, size.width, size.height}.integral();
    }
    if (overlay.contains(WidgetKind::map)) {
        const double side = kMap * u;
        const base::Point origin = stacked
                                       ? base::Point{safe.maxX() - kMargin * u - side, split - side / 2}
                                       : base::Point{w / 2 - side / 2, std::min(h, safe.maxY()) - kMargin * u - side};
        result.map = base::Rect{origin.x, origin.y, side, side}.integral();
    }
    return result;
}

namespace CompositionFactory {

std::string subtitle(const Ride& ride, double at) {
    // The telemetry's clock wins over the creation date when both are known.
    const std::optional<base::Date> zero =
        ride.telemetry().utcAtZero ? ride.telemetry().utcAtZero : ride.creationDate();
    if (!zero) return ride.name();
    return base::formatDate(*zero + at, "MMM d \u00B7 h:mm a", {});
}

}  // namespace CompositionFactory
}  // namespace quarrow
