#pragma once

#include "QuarrowKit/Core/ClosedRange.h"
#include "RideEditor/TrimViewport.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quarrow::app {

class LaunchArguments;

/// The transport bar's numbers without pixels: the playhead readout, the zoom anchor and the log zoom
/// slider over the editor's `TrimViewport`. Any thread, except the functions that change a viewport.
namespace transport {

/// Where the playhead stands, in frames of the ride (frame rates of 1 or less count as 30).
struct Readout {
    double fps = 30;
    std::int64_t frame = 0;
    /// The frame within the current second, never below 0.
    std::int64_t frameInSecond = 0;
    /// The clock with tenths: "1:05.3".
    std::string clock;
    /// "Frame 75 of the ride at 30.00 fps".
    std::string help;
};
/// Never fails; a playhead that is not finite or beyond 64-bit frame counts reads as the nearest it can.
Readout readout(double time, double frameRate);

/// Zooming keeps the playhead in place while it is in view, else the middle of the window.
double zoomAnchor(ClosedRange window, double time);

/// The span shown at slider position p (0: the whole ride, 1: 3 s), logarithmic in between.
double spanAt(double p, double duration);
/// The slider position of a viewport: 0 for the whole ride or a ride of 3 s or less.
double sliderPosition(const std::optional<double>& span, double duration);
/// Moves the viewport as the slider at `p` asks; nothing for a ride of 3 s or less.
void slide(TrimViewport& viewport, double p, double anchor, double duration);

/// The span the zoom buttons start from: the viewport's, else the whole ride.
double currentSpan(const std::optional<double>& span, double duration);
/// Zoom in is offered while the span is above 3.01 s.
bool canZoomIn(const std::optional<double>& span, double duration);

/// The launch option "--zoom=S": only the first argument that begins with "--zoom=" is read, and S must
/// be a finite number of seconds.
std::optional<double> zoomOption(const LaunchArguments& arguments);
/// Zooms to `span` anchored at the clip's In, then starts the window a quarter span before In.
void applyZoom(TrimViewport& viewport, double span, double clipStart, double duration);

}  // namespace transport
}  // namespace quarrow::app
