/*
 * Lays out the effect bars above the trim strip, finds the one under the pointer and works out the
 * times a drag gives. Marks go through effectSpan for their horizontal extent and effectRows for
 * their row, and effectHit uses both to answer what the pointer is over. A drag collects its times
 * once with effectSnaps, then passes them to effectDragTo at each step. Nothing is stored here, so
 * callers must pass the same marks, window and width to layout and hit testing for the two to
 * agree.
 */
#include "RideEditor/TrimStripEffects.h"

#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "RideEditor/TrimStripMath.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quarrow::app::strip {

namespace {

// Bars in one row may touch or overlap by this much.
constexpr double kRowSlack = 1;
// How far outside the lanes a bar, a handle or a readout may still reach.
constexpr double kOverhang = 10;
// The most a handle reaches into its bar, in points.
constexpr double kGripInset = 6;

std::string lengthText(const EffectMark& mark) {
    return base::formatted("%.1f s", mark.range.upper - mark.range.lower);
}

}  // namespace

// In a 0–10 s window 500 points wide, an instant at 2 s spans 89 to 111. A stretch from 2 to 2.1 s
// would end at 105 but is widened to 120. Stacking and hit testing use this widened extent, so
// they match what is drawn.
EffectSpan effectSpan(const EffectMark& mark, ClosedRange window, double width) {
    const double xs = xOf(mark.range.lower, window, width);
    if (!mark.resizable) return {xs - kEffectBadgeWidth / 2, xs + kEffectBadgeWidth / 2};
    return {xs, std::max(xOf(mark.range.upper, window, width), xs + kEffectMinWidth)};
}

int EffectRows::rowOf(const base::Uuid& id) const {
    const auto found = rows.find(id);
    return found == rows.end() ? 0 : found->second;
}

EffectRows effectRows(const std::vector<EffectMark>& marks, ClosedRange window, double width) {
    std::vector<std::size_t> order(marks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts indices rather than marks, leaving the caller's order alone, which effectHit relies on
    // for its front-to-back order.
    std::ranges::stable_sort(order, {}, [&](std::size_t i) { return marks[i].range.lower; });
    EffectRows result;
    // Holds the right edge of the last bar in each row; its size is the number of rows so far.
    std::vector<double> ends;
    for (const std::size_t i : order) {
        const EffectSpan span = effectSpan(marks[i], window, width);
        // With bars at 100–200, 150–250 and 199–260, the second opens row 1, and the third returns
        // to row 0 because 200 is no more than 199 + 1.
        const auto free = std::ranges::find_if(ends, [&](double end) { return end <= span.minX + kRowSlack; });
        if (free == ends.end()) {
            result.rows[marks[i].id] = static_cast<int>(ends.size());
            ends.push_back(span.maxX);
        } else {
            result.rows[marks[i].id] = static_cast<int>(free - ends.begin());
            *free = span.maxX;
        }
    }
    // Without marks one row still remains, so effectLanesHeight never gets 0 from here, which
    // would make it negative.
    result.count = std::max(static_cast<int>(ends.size()), 1);
    return result;
}

double effectLanesHeight(int rows) { return rows * kEffectRowHeight + (rows - 1) * kEffectRowGap; }

double effectRowTop(int row) { return row * (kEffectRowHeight + kEffectRowGap); }

bool effectBarShown(EffectSpan span, double width) { return span.maxX > -kOverhang && span.minX < width + kOverhang; }

bool effectLabelShown(const EffectMark& mark, double barWidth) {
    return mark.resizable && !mark.label.empty() && barWidth > kEffectLabelWidth;
}

// The quarter limit leaves at least half of a narrow bar for moving it: a 20-point bar gives 5
// points to each handle inside and keeps 10 in the middle. From 24 points on, the inside part
// stays at 6.
double effectHandleWidth(double barWidth) { return std::min(0.25 * barWidth, kGripInset) + kOverhang; }

std::string effectTimes(const EffectMark& mark) {
    if (mark.resizable)
        return TimeFormat::clock(mark.range.lower, true) + "\u2013" + TimeFormat::clock(mark.range.upper, true);
    return "at " + TimeFormat::clock(mark.range.lower, true);
}

std::string effectHelp(const EffectMark& mark) {
    return mark.title + " \u00b7 " + effectTimes(mark) + ". Click to edit; drag to move" +
           (mark.resizable ? ", or drag an end" : "") + ".";
}

std::optional<EffectHit> effectHit(const std::vector<EffectMark>& marks, const EffectRows& rows, ClosedRange window,
                                   double width, double x, double y, const std::optional<base::Uuid>& dragged) {
    // Tests one mark, row first. The 3-point gap between rows belongs to no mark, and bars too far
    // outside the lanes cannot be taken.
    const auto hitOne = [&](const EffectMark& mark) -> std::optional<EffectHit> {
        const double top = effectRowTop(rows.rowOf(mark.id));
        if (y < top || y > top + kEffectRowHeight) return std::nullopt;
        const EffectSpan span = effectSpan(mark, window, width);
        if (!effectBarShown(span, width)) return std::nullopt;
        // Instants have no ends to drag, so they skip the handles and answer only as a body.
        if (mark.resizable) {
            const double handle = effectHandleWidth(span.maxX - span.minX);
            if (x >= span.minX - kOverhang && x <= span.minX - kOverhang + handle)
                return EffectHit{mark.id, TextDragPart::start};
            if (x >= span.maxX + kOverhang - handle && x <= span.maxX + kOverhang)
                return EffectHit{mark.id, TextDragPart::end};
        }
        if (x >= span.minX && x <= span.maxX) return EffectHit{mark.id, TextDragPart::body};
        return std::nullopt;
    };
    // A dragged mark missing from the list, or not under the point, does not end the search; the
    // other marks are tried next.
    if (dragged) {
        const auto mark = std::ranges::find(marks, *dragged, &EffectMark::id);
        if (mark != marks.end())
            if (auto hit = hitOne(*mark)) return hit;
    }
    for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark)
        if (auto hit = hitOne(*mark)) return hit;
    return std::nullopt;
}

std::string effectReadout(const EffectMark& mark, TextDragPart part) {
    switch (part) {
    case TextDragPart::start:
        return "Starts " + TimeFormat::clock(mark.range.lower, true) + " \u00b7 " + lengthText(mark);
    case TextDragPart::end:
        return "Ends " + TimeFormat::clock(mark.range.upper, true) + " \u00b7 " + lengthText(mark);
    case TextDragPart::body:
        break;
    }
    return effectTimes(mark);
}

// Lines the frame up with the edge being dragged: its right side with the end, otherwise its left
// side with the start. In lanes 600 wide, a start at 550 is held to 460, so the frame ends at 610.
ReadoutFrame effectReadoutFrame(const EffectMark& mark, TextDragPart part, int row, ClosedRange window, double width) {
    const double anchor = part == TextDragPart::end ? xOf(mark.range.upper, window, width) - kEffectReadoutWidth
                                                    : xOf(mark.range.lower, window, width);
    return {std::min(width - (kEffectReadoutWidth - kOverhang), std::max(anchor, -kOverhang)), effectRowTop(row) - 22};
}

std::vector<double> effectSnaps(const std::vector<EffectMark>& marks, const base::Uuid& id, ClosedRange clip,
                                std::optional<double> playhead) {
    std::vector<double> snaps = {clip.lower, clip.upper};
    if (playhead) snaps.push_back(*playhead);
    for (const auto& mark : marks) {
        // The mark's own ends are left out, or it would keep snapping back to where the drag
        // began.
        if (mark.id == id) continue;
        snaps.push_back(mark.range.lower);
        snaps.push_back(mark.range.upper);
    }
    return snaps;
}

std::optional<double> effectSnapped(double t, const std::vector<double>& snaps, double secondsPerPoint) {
    std::optional<double> best;
    // The distance is fixed on screen, so its length in time follows the zoom: at 0.02 s per point
    // it is 0.16 s.
    const double reach = kEffectSnapDistance * secondsPerPoint;
    for (const double snap : snaps) {
        const double distance = std::abs(snap - t);
        if (distance > reach) continue;
        if (!best || distance < std::abs(*best - t)) best = snap;
    }
    return best;
}

// seconds is the whole movement since the drag began and original stays fixed, so neither snapping
// nor limits build up from step to step.
EffectDragStep effectDragTo(TextDragPart part, ClosedRange original, bool resizable, double seconds,
                            const std::vector<double>& snaps, ClosedRange clip, double secondsPerPoint) {
    const auto snapped = [&](double t) { return effectSnapped(t, snaps, secondsPerPoint); };
    const double lower = original.lower;
    const double upper = original.upper;
    switch (part) {
    case TextDragPart::start: {
        const double c = snapped(lower + seconds).value_or(lower + seconds);
        // Limits come after snapping, so a snap cannot break them, and the shortest length comes
        // last. For an effect from 10 to 14.5 s, a start dragged to 14.4 stops at 14.2.
        const double start = std::min(upper - kShortestEffect, std::max(clip.lower, c));
        return {{start, upper}, start};
    }
    case TextDragPart::end: {
        const double c = snapped(upper + seconds).value_or(upper + seconds);
        const double end = std::max(lower + kShortestEffect, std::min(c, clip.upper));
        return {{lower, end}, end};
    }
    case TextDragPart::body:
        break;
    }
    const double length = upper - lower;
    double a = lower + seconds;
    if (const auto start = snapped(a)) {
        // The end is tried only when the start finds no snap, even if the end would be nearer to
        // one.
        a = *start;
    } else if (const auto end = snapped(a + length)) {
        a = *end - length;
    }
    // An effect longer than the clip has no place where it fits; the inner maximum then pins its
    // start to the clip's In and its end runs past Out.
    const double start = std::min(std::max(clip.lower, a), std::max(clip.lower, clip.upper - length));
    // A mark that cannot be resized comes back with both ends at its start.
    return {{start, resizable ? start + length : start}, start};
}

}  // namespace quarrow::app::strip
