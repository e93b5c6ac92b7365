/*
 * Converts between ride time and what the transport bar shows: frame numbers, a clock text and a
 * zoom slider position. The slider functions are a pair, spanAt turning a position into a span and
 * sliderPosition turning it back, and slide applies a position to the viewport. All state lives in
 * the caller's TrimViewport, which only slide and applyZoom change.
 */
#include "RideEditor/TransportMath.h"

#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "RideEditor/PlaybackMath.h"
#include "Support/LaunchArguments.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarrow::app::transport {

namespace {

// Rounded half away from zero (std::llround), held within 64 bits so a wild playhead cannot overflow.
std::int64_t nearestWhole(double value) {
    // Just below the largest 64-bit integer, about 9.22e18, so llround stays within its range.
    constexpr double kLimit = 9.2e18;
    if (!std::isfinite(value)) return 0;
    return std::llround(std::clamp(value, -kLimit, kLimit));
}

}  // namespace

Readout readout(double time, double frameRate) {
    Readout r;
    r.fps = playback::stepRate(frameRate);
    r.frame = nearestWhole(time * r.fps);
    const double whole = std::isfinite(time) ? std::trunc(time) : 0.0;
    // At 30 fps, 2.5 s is frame 75 and its second begins at frame 60, giving 15. Before the ride's
    // start the difference can be negative, hence the floor of 0.
    r.frameInSecond = std::max<std::int64_t>(r.frame - nearestWhole(r.fps * whole), 0);
    r.clock = TimeFormat::clock(time, true);
    r.help = base::formatted("Frame %lld of the ride at %.2f fps", static_cast<long long>(r.frame), r.fps);
    return r;
}

double zoomAnchor(ClosedRange window, double time) {
    return window.contains(time) ? time : (window.lower + window.upper) / 2;
}

// Equal slider steps scale the span by equal factors: for a 300 s ride, p = 0.5 gives 300 ×
// 0.01^0.5 = 30 s.
double spanAt(double p, double duration) { return duration * std::pow(3 / duration, p); }

double sliderPosition(const std::optional<double>& span, double duration) {
    if (!span || !(duration > 3)) return 0;
    // Solves spanAt for p. At 3 s the divisor would be log(1) = 0, which the guard above excludes.
    const double p = std::log(*span / duration) / std::log(3 / duration);
    return std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0;
}

void slide(TrimViewport& viewport, double p, double anchor, double duration) {
    if (!(duration > 3) || !std::isfinite(p)) return;
    // The slider's far end clears the span instead of storing one almost as long as the ride, so
    // the viewport counts as unzoomed.
    if (p <= 0.001) {
        viewport.setSpan(std::nullopt, anchor, duration);
    } else {
        viewport.setSpan(spanAt(p, duration), anchor, duration);
    }
}

double currentSpan(const std::optional<double>& span, double duration) { return span.value_or(duration); }

bool canZoomIn(const std::optional<double>& span, double duration) { return currentSpan(span, duration) > 3.01; }

std::optional<double> zoomOption(const LaunchArguments& arguments) {
    const auto text = arguments.joinedValue("--zoom");
    if (!text) return std::nullopt;
    // The C reader takes "nan" and "inf"; neither is a span.
    const auto seconds = LaunchArguments::readDecimal(*text);
    if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
    return seconds;
}

void applyZoom(TrimViewport& viewport, double span, double clipStart, double duration) {
    viewport.setSpan(span, clipStart, duration);
    // The start is set after the span. A 20 s span for a clip at 60 s asks for a start of 55 s;
    // for a clip at 2 s it asks for 0.
    viewport.setStart(std::max(0.0, clipStart - 0.25 * span));
}

}  // namespace quarrow::app::transport
