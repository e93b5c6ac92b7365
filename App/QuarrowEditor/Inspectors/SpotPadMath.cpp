/*
 * Maps pointer places on the pad to snapped −1 … 1 coordinates, and maps such coordinates back to
 * pad points for the dot, the blur rings and the zoom box. pointAt and dotCenter are inverses but
 * for clamping and snapping.
 */
#include "Inspectors/SpotPadMath.h"

#include "QuarrowKit/Render/PunchIn.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app::SpotPadMath {

base::Size padSize(base::Size aspect) {
    double ratio = aspect.width / (aspect.height > 1 ? aspect.height : 1);
    if (!(ratio > 0) || !std::isfinite(ratio)) ratio = 1;  // a frame without a shape draws a square pad
    // A 16:9 frame asks for 195.6 and is cut to 150 by 84.4; a 9:16 frame gets 61.9 by 110.
    const double width = std::min(ratio * 110, 150.0);
    return {width, width / ratio};
}

double snap(double n) {
    constexpr double kReach = 0.08;
    // The targets go before the grid: 0.07 becomes 0, where rounding alone would give 0.05.
    for (const double target : {-1.0, 0.0, 1.0}) {
        if (std::abs(n - target) < kReach) return target;
    }
    return std::round(n * 20) / 20;
}

namespace {

double along(double location, double length) {
    const double n = location / (length > 1 ? length : 1) * 2 - 1;
    // std::clamp does not filter out NaN, so it is replaced first.
    return snap(std::isnan(n) ? 0.0 : std::clamp(n, -1.0, 1.0));
}

}  // namespace

base::Point pointAt(base::Point location, base::Size size) {
    return {along(location.x, size.width), along(location.y, size.height)};
}

base::Point dotCenter(double x, double y, base::Size size) {
    return {size.width * (x + 1) / 2, size.height * (y + 1) / 2};
}

BlurRings blurRings(const EdgeBlur& blur, base::Size size) {
    const double diagonal = std::hypot(size.width, size.height);
    const EdgeBlur::Radii radii = blur.radii();
    BlurRings rings;
    rings.center = dotCenter(blur.x(), blur.y(), size);
    rings.inner = diagonal * radii.sharp;
    rings.outer = diagonal * radii.full;
    if (blur.bottom() > 0.001) {
        // A bottom of 0.25 on an 80 high pad starts the band at 60.
        const double top = size.height * (1 - blur.bottom());
        rings.band = base::Rect{0, top, size.width, size.height - top};
    }
    return rings;
}

base::Rect zoomBox(double x, double y, double zoom, base::Size size) {
    return PunchIn::visibleRect(base::Rect{0, 0, size.width, size.height}, zoom, x, y);
}

}  // namespace quarrow::app::SpotPadMath
