/*
 * Turns a title's times into a bar on the thumbnail row, and a drag on that bar back into times.
 * Each function depends on its arguments alone. A drag needs its part from textDragPart and its
 * starting times from textDragOriginal, and textDragTo then works out every step from those
 * starting times, not from the step before.
 */
#include "RideEditor/TrimStripTextBars.h"

#include "Inspectors/TextTitleRules.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <algorithm>

namespace quarrow::app::strip {

double textBarTop(double rowHeight) { return rowHeight - 17; }

std::optional<Bar> textBar(const TextOverlay& text, ClosedRange window, double width) {
    const double xs = xOf(text.start, window, width);
    const double xe = xOf(std::max(text.start, text.end), window, width);
    // Written as a negated test so that a NaN edge also yields no bar. A bar that merely touches a
    // row edge counts as outside.
    if (!(xe > 0 && xs < width)) return std::nullopt;
    const double left = std::max(xs, 0.0);
    // A title from x = -30 to 6 gets left 0 and width 6, raised to 10.
    return Bar{left, std::max(std::min(xe, width) - left, kTextBarMinWidth)};
}

std::string textBarLabel(const TextOverlay& text) { return text.isEmpty() ? "Text" : textName(text); }

std::string textBarHelp(const TextOverlay& text) {
    const ClosedRange times = text.range();
    return (text.text.empty() ? std::string("Text") : text.text) + " · " + TimeFormat::clock(times.lower, true) + "–" +
           TimeFormat::clock(times.upper, true) + ". Click to edit; drag to move, or drag an end.";
}

TextDragPart textDragPart(double local, double barWidth) {
    // A 12-point bar has ends of 4 points and a body of 4; from 18 points up the ends stay at 6.
    const double zone = std::min(barWidth / 3, 6.0);
    if (local <= zone) return TextDragPart::start;
    if (local >= barWidth - zone) return TextDragPart::end;
    return TextDragPart::body;
}

double secondsPerPoint(ClosedRange window, double width) {
    // The floor of 1 avoids dividing by zero for a row without width.
    return (window.upper - window.lower) / std::max(width, 1.0);
}

ClosedRange textDragOriginal(const TextOverlay& text) { return {text.start, std::max(text.start, text.end)}; }

TextDragStep textDragTo(TextDragPart part, ClosedRange original, double seconds, double duration) {
    const auto [lower, upper] = original;
    const double ride = std::max(duration, 0.0);
    switch (part) {
    case TextDragPart::start: {
        // The outer limit wins: a title shorter than 0.5 s that starts at 0 stays there.
        const double start = std::max(std::min(upper - kShortestText, std::max(lower + seconds, 0.0)), 0.0);
        return {{std::min(start, upper), upper}, std::min(start, upper)};
    }
    case TextDragPart::end: {
        // The ride's end wins over the shortest length: a title at 9.8–10 in a 10 s ride stays at
        // 10, not 10.3.
        const double end = std::min(std::max(lower + kShortestText, std::min(upper + seconds, ride)), ride);
        return {{lower, std::max(end, lower)}, std::max(end, lower)};
    }
    case TextDragPart::body: {
        const double length = upper - lower;
        // A title longer than the ride makes ride - length negative; the floor of 0 then starts it
        // at 0.
        const double start = std::min(std::max(ride - length, 0.0), std::max(lower + seconds, 0.0));
        return {{start, start + length}, start};
    }
    }
    return {original, lower};
}

}  // namespace quarrow::app::strip
