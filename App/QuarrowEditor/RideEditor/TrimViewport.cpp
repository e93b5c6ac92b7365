/*
 * Stores a wished span and start, and fits them to the ride only when window() is asked with a
 * duration. The zooming and paging methods read the old window first, then write through the two
 * plain setters.
 */
#include "RideEditor/TrimViewport.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app {

void TrimViewport::setSpan(std::optional<double> span) {
    if (span && !std::isfinite(*span)) return;
    set(Field::span, span_, span);
}

void TrimViewport::setStart(double start) {
    if (!std::isfinite(start)) return;
    set(Field::start, start_, start);
}

ClosedRange TrimViewport::window(double duration) const {
    const double whole = std::isfinite(duration) ? std::max(duration, 0.1) : 0.1;
    if (span_ && *span_ < whole) {
        const double lower = std::min(std::max(start_, 0.0), whole - *span_);
        return {lower, lower + *span_};
    }
    return {0, whole};
}

void TrimViewport::setSpan(std::optional<double> span, double anchor, double duration) {
    if ((span && !std::isfinite(*span)) || !std::isfinite(anchor) || !std::isfinite(duration)) return;
    const auto old = window(duration);
    const double width = std::max(old.upper - old.lower, 0.001);
    // A span this close to the ride's length drops the zoom and resets the start.
    if (!span || *span >= 0.98 * duration) {
        setSpan(std::nullopt);
        setStart(0);
        return;
    }
    const double s = std::max(*span, 3.0);
    const double fraction = (anchor - old.lower) / width;
    setSpan(s);
    // With a window of 20–60 and an anchor of 30 the fraction is 0.25; a new span of 20 starts at
    // 25, which leaves 30 a quarter of the way across.
    setStart(std::min(std::max(duration - s, 0.0), std::max(anchor - s * fraction, 0.0)));
}

void TrimViewport::fit(ClosedRange clip, double duration) {
    if (!std::isfinite(clip.lower) || !std::isfinite(clip.upper) || !std::isfinite(duration)) return;
    // A 20 s clip gets a 30 s window, 5 s free on each side.
    const double s = std::max(1.5 * (clip.upper - clip.lower), 10.0);
    if (s < 0.98 * duration) {
        const double centre = (clip.lower + clip.upper) / 2;
        setSpan(s);
        setStart(std::min(duration - s, std::max(centre - s / 2, 0.0)));
    } else {
        setSpan(std::nullopt);
        setStart(0);
    }
}

void TrimViewport::reveal(double time, double duration) {
    if (!span_ || !std::isfinite(time) || !std::isfinite(duration)) return;
    const auto shown = window(duration);
    const double s = *span_;
    if (time > shown.upper) {
        // Leaves most of the page ahead: with a span of 30, time 61 starts the window at 58.
        // Paging back mirrors this.
        setStart(std::min(duration - s, time - 0.1 * s));
    } else if (time < shown.lower) {
        setStart(std::max(time - 0.9 * s, 0.0));
    }
}

}  // namespace quarrow::app
