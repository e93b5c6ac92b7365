/*
 * Fits the riders' recorded positions into a map rectangle, draws the unchanging part of the
 * widget once and adds the moving part for each frame. `make` runs in order: `frame` picks the
 * region, `route` projects each rider into it, `snapshot` fetches a background, and panel,
 * background and lines become the static picture. `render` copies that picture and lays the output
 * of `travelled` and `dot` over it, both finding a rider's place by sending composition time
 * through its `timeMap`. Riders and routes share one index, and lines and dots use the same
 * region.
 */
#include "QuarrowKit/Widgets/MapWidget.h"

#include "QuarrowKit/Widgets/Paint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarrow {
namespace {

/// Bounds look at fewer than 4000 samples per rider, routes keep fewer than 3000 points.
constexpr std::size_t kBoundsSamples = 2000;
constexpr std::size_t kRouteSamples = 1500;
/// The least extent of a map on the ground, so that a short or standing ride is not a blur of pixels.
constexpr double kLeastMeters = 150;
/// The room left around the routes.
constexpr double kMargin = 1.28;

// Guards the series pointer; `indexRange` and the sample arrays are read only after this has
// passed.
bool usable(const MapWidget::Rider& rider) { return rider.series && rider.series->isValid(); }

/// The samples of a rider's route range taken at most about `limit` times: every `stride`-th from `lower`
/// up to `upper`.
struct Sampling {
    std::size_t lower = 0;
    std::size_t upper = 0;
    std::size_t stride = 1;
};

Sampling sampling(const MapWidget::Rider& rider, std::size_t limit) {
    const IndexRange range = rider.series->indexRange(rider.routeRange.first, rider.routeRange.second);
    const std::size_t count = range.upper - range.lower + 1;
    // Whole-number division: 3999 samples against a limit of 2000 give stride 1 and all 3999,
    // while 4000 give stride 2 and 2000. So up to nearly twice the limit is taken.
    return {range.lower, range.upper, count >= limit ? count / limit : 1};
}

gfx::Path roundedPanel(base::Rect rect, double radius) {
    return gfx::Path().roundedRect(rect, std::clamp(radius, 0.0, std::min(rect.width, rect.height) / 2));
}

gfx::StrokeStyle roundLine(double width) {
    return {.width = width, .cap = gfx::LineCap::round, .join = gfx::LineJoin::round};
}

}  // namespace

std::optional<maps::MapRect> MapWidget::frame(base::Size size, const std::vector<Rider>& riders) {
    // The first rider must be usable because its latitude sets the metre scale below; others that
    // are not are passed over.
    if (riders.empty() || !usable(riders.front())) return std::nullopt;
    constexpr double kFar = std::numeric_limits<double>::infinity();
    double minX = kFar, minY = kFar, maxX = -kFar, maxY = -kFar;
    for (const Rider& rider : riders) {
        if (!usable(rider)) continue;
        const TelemetrySeries& series = *rider.series;
        const Sampling samples = sampling(rider, kBoundsSamples);
        for (std::size_t i = samples.lower; i <= samples.upper; i += samples.stride) {
            if (!series.hasFix()[i]) continue;
            const maps::MapPoint point = maps::mapPoint(series.lat()[i], series.lon()[i]);
            minX = std::min(minX, point.x);
            maxX = std::max(maxX, point.x);
            minY = std::min(minY, point.y);
            maxY = std::max(maxY, point.y);
        }
    }
    // The bounds are still at their crossed infinities only when no sample looked at had a fix.
    if (minX > maxX) return std::nullopt;

    const Rider& first = riders.front();
    const std::size_t firstSample = first.series->indexRange(first.routeRange.first, first.routeRange.second).lower;
    const double least = maps::mapPointsPerMeter(first.series->lat()[firstSample]) * kLeastMeters;
    double width = std::max({maxX - minX, 1.0, least});
    double height = std::max({maxY - minY, 1.0, least});
    const double aspect = size.width / size.height;
    // Only the side that falls short grows, so the box is not cropped: for a 400 × 200 widget a
    // box of 300 × 300 becomes 600 × 300, and one of 300 × 100 becomes 300 × 150.
    if (aspect < width / height) {
        height = width / aspect;
    } else {
        width = aspect * height;
    }
    width *= kMargin;
    height *= kMargin;
    return maps::MapRect{(minX + maxX) / 2 - width / 2, (minY + maxY) / 2 - height / 2, width, height};
}

MapWidget::Route MapWidget::route(const Rider& rider, const maps::MapRect& region, base::Size size) {
    Route route;
    if (!usable(rider)) return route;
    const TelemetrySeries& series = *rider.series;
    const Sampling samples = sampling(rider, kRouteSamples);
    // Kept so that `travelled` can turn a sample number back into a place among the points.
    route.start = samples.lower;
    route.step = samples.stride;
    for (std::size_t i = samples.lower; i <= samples.upper; i += samples.stride) {
        const maps::MapPoint point = maps::mapPoint(series.lat()[i], series.lon()[i]);
        // The y axis is flipped: a point on the region's `minY` lands at the widget's full height,
        // the top with y up.
        route.points.push_back({(point.x - region.minX()) / region.width * size.width,
                                size.height - (point.y - region.minY()) / region.height * size.height});
    }
    return route;
}

std::shared_ptr<const base::Bitmap> MapWidget::snapshot(const maps::MapRect& region, base::Size size, MapStyle style,
                                                        maps::SnapshotQueue* maps, std::stop_token stop,
                                                        std::chrono::milliseconds timeout) {
    if (style == MapStyle::route || !maps) return nullptr;
    maps::SnapshotOptions options{.region = region, .size = {size.width / 2, size.height / 2}, .dark = true};
    switch (style) {
    case MapStyle::standard:
        options.look = maps::MapLook::standard;
        options.mutedEmphasis = true;
        break;
    case MapStyle::satellite:
        options.look = maps::MapLook::imagery;
        break;
    case MapStyle::hybrid:
        options.look = maps::MapLook::hybrid;
        break;
    // Turned away by the return above; listed so that the switch names each style.
    case MapStyle::route:
        break;
    }
    return maps->snapshot(options, timeout, std::move(stop));
}

std::shared_ptr<const MapWidget> MapWidget::make(base::Size size, double u, std::vector<Rider> riders, MapStyle style,
                                                 gfx::Color accent, maps::SnapshotQueue* maps, std::stop_token stop) {
    const auto region = frame(size, riders);
    if (!region || !(size.width > 0 && size.height > 0)) return nullptr;
    std::shared_ptr<MapWidget> widget(new MapWidget);
    widget->size_ = size;
    widget->u_ = u;
    widget->accent_ = accent;
    widget->mapRect_ = *region;
    widget->corner_ = 22 * u;
    // Runs before `riders` is moved away. A rider without a usable series still gets an empty
    // route, which keeps `routes_` and `riders_` in step.
    for (const Rider& rider : riders) widget->routes_.push_back(route(rider, *region, size));
    widget->riders_ = std::move(riders);

    const auto picture = snapshot(*region, size, style, maps, std::move(stop));
    auto canvas = Paint::context(size.width, size.height);
    if (!canvas) return nullptr;
    const gfx::Path panel = roundedPanel({0, 0, size.width, size.height}, widget->corner_);
    canvas->fill(panel, Paint::panel);
    canvas->save();
    canvas->clip(panel);
    if (picture) {
        canvas->drawImage(picture->view(), {0, 0, size.width, size.height});
        canvas->fill(gfx::Path().rect({0, 0, size.width, size.height}), gfx::Color::black(0.18));
    }
    // All casings first, so that a crossing route never cuts through another's line.
    for (const auto& [colour, width] :
         {std::pair{gfx::Color::black(0.55), 7 * u}, {gfx::Color::white(0.85), 3.2 * u}}) {
        for (const Route& route : widget->routes_) {
            if (route.points.size() > 1) canvas->stroke(gfx::Path().lines(route.points), colour, roundLine(width));
        }
    }
    canvas->restore();
    canvas->stroke(roundedPanel({0.5, 0.5, size.width - 1, size.height - 1}, widget->corner_), Paint::hairline,
                   {.width = 1});
    widget->staticImage_ = std::move(*canvas).image();
    if (!widget->staticImage_) return nullptr;
    return widget;
}

// Turns time into a sample number `m`, then into a fractional place `f` among the route's points.
// With start 100, step 4 and `m` 110, `f` is 2.5: points 0 to 2 are copied and one halfway to
// point 3 is added. Before the route's start only point 0 is left, past its end the whole route.
std::vector<base::Point> MapWidget::travelled(std::size_t index, double at) const {
    const Rider& rider = riders_.at(index);
    const Route& route = routes_.at(index);
    if (route.points.empty()) return {};
    const double last = static_cast<double>(rider.series->count() - 1);
    const double m = std::clamp(rider.timeMap.source(at) * TelemetrySeries::kRate, 0.0, last);
    const double f = (m - static_cast<double>(route.start)) / static_cast<double>(route.step);
    const auto i =
        static_cast<std::size_t>(std::clamp(std::floor(f), 0.0, static_cast<double>(route.points.size() - 1)));
    std::vector<base::Point> line(route.points.begin(), route.points.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    // Without the test on `f` a time before the start would extend the line backwards: `f` = -1
    // gives `t` = -1.
    if (i + 1 < route.points.size() && f > 0) {
        const double t = f - static_cast<double>(i);
        const base::Point a = route.points[i], b = route.points[i + 1];
        line.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
    return line;
}

// The same projection as in `route`, so that dots and lines match; change both together.
base::Point MapWidget::pixel(double latitude, double longitude) const {
    const maps::MapPoint point = maps::mapPoint(latitude, longitude);
    return {size_.width * (point.x - mapRect_.minX()) / mapRect_.width,
            size_.height - size_.height * (point.y - mapRect_.minY()) / mapRect_.height};
}

// Unlike the line, the position is not held to the route range, so the dot can leave the drawn
// route or even the widget's area, where the clip in `render` cuts it.
std::optional<base::Point> MapWidget::dot(std::size_t index, double at) const {
    const Rider& rider = riders_.at(index);
    if (!usable(rider)) return std::nullopt;
    const TelemetryState state = rider.series->state(rider.timeMap.source(at));
    return pixel(state.lat, state.lon);
}

std::shared_ptr<const base::Bitmap> MapWidget::render(double at) const {
    auto canvas = Paint::context(size_.width, size_.height);
    if (!canvas) return nullptr;
    canvas->drawImage(staticImage_->view(), {0, 0, size_.width, size_.height});
    canvas->clip(roundedPanel({0, 0, size_.width, size_.height}, corner_));
    // From the last rider to the first, so that the first ends on top.
    for (std::size_t k = riders_.size(); k-- > 0;) {
        if (routes_[k].points.size() < 2) continue;
        const std::vector<base::Point> line = travelled(k, at);
        if (line.size() > 1) canvas->stroke(gfx::Path().lines(line), riders_[k].color, roundLine(4 * u_));
    }
    // A loop of its own puts the dots over all travelled lines, not just their own.
    for (std::size_t k = riders_.size(); k-- > 0;) {
        const auto centre = dot(k, at);
        if (!centre) continue;
        const auto disc = [&](double radius) {
            return gfx::Path().ellipse({centre->x - radius, centre->y - radius, 2 * radius, 2 * radius});
        };
        // Confines the shadow to the white disc; the coloured one on top, 3 × `u` smaller in
        // radius, leaves a white ring.
        canvas->save();
        canvas->setShadow({.offset = {0, 0}, .blur = 6 * u_, .color = gfx::Color::black(0.7)});
        canvas->fill(disc(9 * u_), gfx::Color::white());
        canvas->restore();
        canvas->fill(disc(6 * u_), riders_[k].color);
    }
    return std::move(*canvas).image();
}

}  // namespace quarrow
