/*
 * Turns pointer positions and gestures on the crop overlay into lanes and framings, without
 * keeping state. Positions and translations are divided by the overlay scale `k` first, so that
 * they are in the units of the lane rectangles; the framing's own methods then do the panning and
 * zooming.
 */
#include "Support/CropLane.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app::crop {

std::optional<int> laneAt(const std::vector<CropLane>& lanes, base::Point point, double k) {
    if (k > 0 && std::isfinite(k)) {
        const base::Point p{point.x / k, point.y / k};
        for (const CropLane& lane : lanes) {
            const base::Rect& r = lane.geometry.rect;
            // The right and bottom edges are excluded, so lanes that touch never both match: with
            // x ranges 0 to 100 and 100 to 200, x = 100 belongs to the second.
            if (p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY()) return lane.id;
        }
    }
    if (lanes.size() == 1) return lanes.front().id;
    return std::nullopt;
}

// The pointer is into `lanes` and is valid only while that list lives unchanged.
const CropLane* find(const std::vector<CropLane>& lanes, int id) {
    const auto it = std::find_if(lanes.begin(), lanes.end(), [id](const CropLane& lane) { return lane.id == id; });
    return it == lanes.end() ? nullptr : &*it;
}

Framing dragged(const Framing& start, base::Size translation, double k, const CropLane& lane) {
    // Written as a negation so that a `k` that is not a number is caught too.
    if (!(k > 0) || !std::isfinite(k)) return start;
    // At `k` = 0.5, a drag of 30 overlay points moves the picture by 60 lane units.
    return start.dragged({translation.width / k, translation.height / k}, lane.geometry.sourceSize,
                         lane.geometry.rect.size());
}

Framing pinched(const Framing& start, double magnification) { return zoomed(start, start.zoom * magnification); }

Framing zoomed(const Framing& framing, double zoom) {
    // A zoom that is not a number keeps the framing rather than jumping to the whole picture.
    return std::isnan(zoom) ? framing : framing.zoomed(zoom);
}

bool canReset(const Framing& framing) { return !framing.isCentered(); }

std::array<Line, 4> thirds(const base::Rect& r) {
    // For a left edge of 30 and a width of 300 the verticals are at 130 and 230.
    const double x1 = r.minX() + r.width / 3;
    const double x2 = r.minX() + 2 * r.width / 3;
    const double y1 = r.minY() + r.height / 3;
    const double y2 = r.minY() + 2 * r.height / 3;
    return {{{{x1, r.minY()}, {x1, r.maxY()}},
             {{r.minX(), y1}, {r.maxX(), y1}},
             {{x2, r.minY()}, {x2, r.maxY()}},
             {{r.minX(), y2}, {r.maxX(), y2}}}};
}

}  // namespace quarrow::app::crop
