#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Graphics/Color.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Rides/Composition/LaneGeometry.h"
#include "Support/OverlayScale.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

/// One picture area of a built composition as the crop overlay and the crop bar show it: one in the ride
/// editor, the timeline and the photo editor, two side by side or stacked when comparing. The views report
/// every change as (`id`, a complete new framing) and keep no framings of their own: the caller stores the
/// framing and hands a new list of lanes.
struct CropLane {
    int id = 0;
    std::string title;  // shown in the bar only with two lanes or more
    gfx::Color color;   // the lane's frame and its dot in the bar
    LaneGeometry geometry;
    Framing framing;  // as stored when the list was made
};

/// The pure rules of the crop tools, apart from the widgets that draw and drive them.
namespace crop {

using overlay::scale;

/// The id of the first lane whose rectangle holds `point` (overlay points) divided by `k`; with no such
/// lane, the only lane when there is one, else none. A gesture is tied to the lane under its start.
std::optional<int> laneAt(const std::vector<CropLane>& lanes, base::Point point, double k);

/// The lane with `id`, or none when the list no longer has it.
const CropLane* find(const std::vector<CropLane>& lanes, int id);

/// The framing at the start of a drag moved by its whole translation so far (overlay points): the picture
/// follows the pointer, the zoom stays, the pans stay within −1 … 1.
Framing dragged(const Framing& start, base::Size translation, double k, const CropLane& lane);

/// The framing at the start of a pinch with its zoom times `magnification`, limited to 1 … 4.
Framing pinched(const Framing& start, double magnification);

/// `framing` with the zoom set to `zoom`, limited to 1 … 4 (the bar's slider).
Framing zoomed(const Framing& framing, double zoom);

/// Reset does something: the framing is not already centred (within 1e-6 on each value).
bool canReset(const Framing& framing);

/// A straight line from `from` to `to`.
struct Line {
    base::Point from;
    base::Point to;
    bool operator==(const Line&) const = default;
};

/// The rule-of-thirds grid of `rect`: the first vertical, the first horizontal, the second vertical, the
/// second horizontal.
std::array<Line, 4> thirds(const base::Rect& rect);

}  // namespace crop
}  // namespace quarrow::app
