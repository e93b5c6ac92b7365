/*
 * Holds the arithmetic of the trim strip: mapping between time and points, heights, thumbnail
 * tiles, ruler ticks, drags, panning and zooming, and the clip's texts and menu. Most of it rests
 * on xOf, which places times on the strip, and timeAt, which reads a pointer position back. Drag
 * functions take the values from when the gesture began plus its present position, so callers keep
 * the starting values. Every function returns a new value and changes nothing of the caller's.
 */
#include "RideEditor/TrimStripMath.h"

#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quarrow::app::strip {

// Does not limit its result: with a 10–20 s window 500 points wide, 12 s is at 100 and 8 s at
// -100. Callers use that to tell what lies outside. The floor of 0.001 s avoids dividing by zero
// for an empty window.
double xOf(double t, ClosedRange window, double width) {
    return width * (t - window.lower) / std::max(window.upper - window.lower, 0.001);
}

// Unlike xOf, holds the position within the strip, so a pointer dragged past an edge gives the
// window's own end. A width of 0 gives the window's start.
double timeAt(double x, ClosedRange window, double width) {
    return window.lower +
           (window.upper - window.lower) * std::clamp(x, 0.0, std::max(width, 0.0)) / std::max(width, 1.0);
}

// The row grows into spare height only when no lanes share the column, and never beyond
// kTallestRow; too little room leaves the standard height.
double rowHeight(std::optional<double> fillHeight, bool lanes) {
    if (!fillHeight || lanes) return kRowHeight;
    const double room = *fillHeight - kRulerHeight - kSpacing;
    return room >= kRowHeight ? std::min(room, kTallestRow) : kRowHeight;
}

std::optional<double> lanesHeight(std::optional<double> fillHeight) {
    if (!fillHeight || !std::isfinite(*fillHeight)) return std::nullopt;
    return *fillHeight - kAboveLanes;
}

Column column(double rowTop, std::optional<double> fillHeight, std::optional<double> lanes, double height) {
    Column result;
    result.rowTop = rowTop;
    result.rowHeight = rowHeight(fillHeight, lanes.has_value());
    // Positions build downward, row, ruler, then lanes, so each needs the one before it.
    result.rulerTop = rowTop + result.rowHeight + kSpacing;
    if (lanes) {
        result.lanesTop = result.rulerTop + kRulerHeight + kLanesGap;
        const double room = std::max(height - result.lanesTop, 0.0);
        result.lanesScroll = *lanes > room;
        // Shows the lanes at their own height when they fit, else at the room left. Negative
        // heights count as 0.
        result.lanesViewport = std::min(std::max(*lanes, 0.0), room);
    }
    return result;
}

int tileCount(double width, double rowHeight) {
    const double tile = rowHeight * 16 / 9;
    // Written as negated comparisons so that NaN also ends here with one tile.
    if (!(tile > 0) || !(width > 0)) return 1;
    return std::max(1, base::clampedCast<int>(std::ceil(width / tile)));
}

// Five tiles over 0–10 s are centred at 1, 3, 5, 7 and 9 s. tileTolerance gives half a tile for
// the same input, here 1 s, which reaches exactly to the neighbouring tile's edge.
std::vector<double> tileCentres(ClosedRange window, int count) {
    std::vector<double> centres;
    centres.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int j = 0; j < count; ++j) {
        centres.push_back(window.lower + (window.upper - window.lower) * (j + 0.5) / count);
    }
    return centres;
}

double tileTolerance(ClosedRange window, int count) { return (window.upper - window.lower) / std::max(count, 1) * 0.5; }

// Doubling the times first makes the key change in half-second steps, so small window movements
// can keep the same key.
RequestKey requestKey(ClosedRange window, int tiles) {
    return {base::clampedCast<std::int64_t>(window.lower * 2), base::clampedCast<std::int64_t>(window.upper * 2),
            tiles};
}

// Each handle's zone reaches farther outside the clip than inside, where it takes 5 points. On a
// clip up to 10 points wide the zones overlap and the nearer edge wins, the end on a tie: between
// 100 and 106, a press at 102 takes the start and one at 103 the end.
DragMode dragMode(double startX, double xIn, double xOut) {
    const bool inZone = xIn - kHandleWidth - 6 <= startX && startX <= xIn + 5;
    const bool outZone = xOut - 5 <= startX && startX <= xOut + kHandleWidth + 6;
    if (inZone && outZone) return std::abs(startX - xIn) < std::abs(startX - xOut) ? DragMode::start : DragMode::end;
    if (inZone) return DragMode::start;
    if (outZone) return DragMode::end;
    return DragMode::scrub;
}

DragStep dragTo(DragMode mode, double t, ClosedRange clip, double duration) {
    switch (mode) {
    case DragMode::start: {
        // The shortest length is applied last, so the In point cannot cross the Out point however
        // far it is dragged.
        const double in = std::min(std::max(t, 0.0), clip.upper - kShortestClip);
        return {{in, clip.upper}, in};
    }
    case DragMode::end: {
        const double out = std::max(std::min(t, duration), clip.lower + kShortestClip);
        return {{clip.lower, out}, out};
    }
    case DragMode::scrub:
        break;
    }
    // Scrubbing leaves the clip as it is and passes the time on without limiting it.
    return {clip, t};
}

bool trimZooms(ClosedRange clip, double duration, bool wholeRide) {
    return wholeRide && clip.upper - clip.lower < 0.15 * duration;
}

double lengthLabelX(double xIn, double xOut, double width) {
    // Centres a 56-point label between the edges, then keeps it on the strip: edges at 100 and 200
    // put it at 122.
    return std::min(width - 56, std::max((xIn + xOut) / 2 - 28, 0.0));
}

double tickStep(double span) {
    static constexpr std::array kSteps{0.5,  1.0,   2.0,   5.0,   10.0,  15.0,   30.0,
                                       60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0};
    for (const double step : kSteps) {
        // Takes the smallest step that divides the span into at most 8 parts: 60 s gives 12 parts
        // at 5 s but 6 at 10 s, so 10. Spans over 8 hours exceed 8 parts even at an hour.
        if (span / step <= 8) return step;
    }
    return 3600;
}

std::vector<double> ticks(ClosedRange window) {
    std::vector<double> times;
    // The loop below ends only when a tick passes the upper bound, which would never happen for
    // NaN or an infinite end.
    if (!std::isfinite(window.lower) || !std::isfinite(window.upper)) return times;
    const double step = tickStep(window.upper - window.lower);
    const double first = step * std::ceil(window.lower / step);
    for (int i = 0;; ++i) {
        // Multiplying from the first tick avoids the rounding error that repeated adding would
        // gather.
        const double t = first + i * step;
        if (t > window.upper) break;
        times.push_back(t);
    }
    return times;
}

std::optional<Bar> overviewThumb(ClosedRange window, double duration, double width, bool zoomed) {
    if (!zoomed || !(duration > 0)) return std::nullopt;
    return Bar{width * window.lower / duration, std::max(width * (window.upper - window.lower) / duration, 4.0)};
}

// Dragging right shows earlier times: with a 60 s span on 300 points, 50 points move the start
// back 10 s.
double pannedStart(double startAtBegin, double dx, double span, double duration, double width) {
    return std::min(duration - span, std::max(startAtBegin - span * dx / std::max(width, 1.0), 0.0));
}

// Records the time under the fingers along with the span, so the zoom can be anchored there.
PinchStart pinchStart(ClosedRange window, std::optional<double> span, double duration, double fraction) {
    return {span.value_or(duration), window.lower + fraction * (window.upper - window.lower)};
}

std::optional<double> pinchSpan(const PinchStart& start, double magnification) {
    if (!(magnification > 0)) return std::nullopt;
    return start.span / magnification;
}

// Steps multiply, so two half notches zoom as far as one whole: 120 gives 1.25 and -120 gives 0.8,
// its exact inverse.
double wheelMagnification(int angleDelta) { return std::pow(1.25, angleDelta / 120.0); }

std::optional<Bar> usedMarker(ClosedRange use, ClosedRange window, double width) {
    const double xs = std::max(xOf(use.lower, window, width), 0.0);
    const double xe = std::min(xOf(use.upper, window, width), width);
    if (!(xe > 0 && xs < width)) return std::nullopt;
    // Widens a sliver to 14 points and shifts it left if needed to stay on the strip: in 500
    // points, a use from 495 to 520 becomes a bar at 486.
    return Bar{std::min(width - 14, xs), std::max(xe - xs, 14.0)};
}

std::string usedHelp(const TimelineUse& use) {
    return "Clip " + std::to_string(use.number) + " on the timeline (" + TimeFormat::clock(use.range.lower, true) +
           "–" + TimeFormat::clock(use.range.upper, true) + "). Click to go there.";
}

bool addButtonShown(double xIn, double xOut, double width, std::optional<double> hoverX, bool dragging, bool trimming) {
    if (dragging || trimming || !hoverX) return false;
    // The clip must be at least 34 points wide and reach more than 30 points into the strip from
    // either side, which leaves room for the button that addButtonX places 28 points before the
    // visible end.
    return xOut > 30 && xOut - xIn >= 34 && xIn < width - 30 && xIn <= *hoverX && *hoverX <= xOut;
}

double addButtonX(double xOut, double width) { return std::min(width, xOut) - 28; }

std::string addHelp(std::optional<int> onTimeline) {
    if (!onTimeline) return "Add this clip to the timeline (A). Right-click for more.";
    return "Already on the timeline as clip " + std::to_string(*onTimeline) + ". Adds it again (A).";
}

std::vector<MenuEntry> clipMenu(const TrimClipActions& actions, ClosedRange clip, double duration,
                                std::function<void()> zoom, std::function<void()> clear) {
    std::vector<MenuEntry> entries;
    // A clip already on the timeline loses this entry and can get the one that shows it there
    // instead.
    if (!actions.onTimeline) entries.push_back({actions.addTitle, actions.add});
    if (actions.addAfterSelected && actions.selectedNumber) {
        entries.push_back(
            {"Add After Timeline Clip " + std::to_string(*actions.selectedNumber), actions.addAfterSelected});
    }
    if (!actions.others.empty()) {
        MenuEntry others{"Add Clip to", {}};
        for (const auto& [title, action] : actions.others) others.entries.push_back({title, action});
        entries.push_back(std::move(others));
    }
    if (actions.onTimeline && actions.showOnTimeline) {
        entries.push_back(
            {"Show Clip " + std::to_string(*actions.onTimeline) + " in Timeline", actions.showOnTimeline});
    }
    entries.push_back({});
    entries.push_back({"Play Clip", actions.play});
    entries.push_back({"Zoom to Clip", std::move(zoom)});
    // A clip within 0.01 s of both ends of the ride counts as whole, so there is nothing to clear.
    const bool whole = clip.lower <= 0.01 && clip.upper >= duration - 0.01;
    entries.push_back({"Clear In and Out", std::move(clear), !whole});
    return entries;
}

}  // namespace quarrow::app::strip
