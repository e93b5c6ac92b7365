#pragma once

#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Widgets/TextOverlay.h"
#include "RideEditor/TrimStripMath.h"

#include <optional>
#include <string>

/// The trim strip's text bars without pixels: one bar per title along the bottom of the thumbnail row from
/// its start to its end, its label and help text, which part of it a drag takes, and the title's new times
/// as it is dragged. Sizes are points, times seconds of the ride; x counts from the row's left edge.
namespace quarrow::app::strip {

/// Which part of a bar a drag moves, chosen where the drag begins.
enum class TextDragPart { start, end, body };

constexpr double kTextBarHeight = 15;
/// A bar is never narrower, however short its title or however little of it shows.
constexpr double kTextBarMinWidth = 10;
/// No drag of an end makes a title shorter.
constexpr double kShortestText = 0.5;

/// The bar's top: its bottom lies 2 points above the row's bottom.
double textBarTop(double rowHeight);
/// The bar of a title in a row `width` wide showing `window`: from its start (or the row's left edge) to its
/// end (or the row's right edge), at least 10 points wide; none when it lies wholly outside the window. A
/// title ending before it starts counts as ending at its start.
std::optional<Bar> textBar(const TextOverlay& text, ClosedRange window, double width);
/// "Text" for a title with nothing in it, else its main line, else its second line.
std::string textBarLabel(const TextOverlay& text);
/// The title's main line (or "Text"), its times, and what a click and a drag do.
std::string textBarHelp(const TextOverlay& text);

/// The part a drag takes that begins `local` points from the bar's left edge: each end holds a third of
/// the bar, at most 6 points.
TextDragPart textDragPart(double local, double barWidth);
/// Ride seconds per point of a row `width` wide showing `window`.
double secondsPerPoint(ClosedRange window, double width);

/// The title's times when a drag begins: its start to the later of its start and end.
ClosedRange textDragOriginal(const TextOverlay& text);

struct TextDragStep {
    ClosedRange range;  // the title's new start and end
    double time = 0;    // what the preview shows: the edge that moves, the start for the whole title
};
/// One step of a drag `seconds` from where it began, for a title at `original` when it began, in a ride
/// `duration` long. An end keeps the title at least 0.5 s long; everything stays within 0 … duration, a
/// moved title keeping its length.
TextDragStep textDragTo(TextDragPart part, ClosedRange original, double seconds, double duration);

}  // namespace quarrow::app::strip
