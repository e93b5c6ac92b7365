#pragma once

#include "Inspectors/ClipEffect.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "RideEditor/TrimStripTextBars.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

/// The trim strip's effect lanes without pixels: one bar per effect mark above the thumbnail row, stacked
/// into as few rows as keep them apart, their texts, which part of a bar a pointer takes, the readout shown
/// while one is dragged and the new times of a drag with its snapping. Sizes are points, times seconds of the
/// ride; x counts from the lanes' left edge, which lines up with the row's, and y from the lanes' top.
namespace quarrow::app::strip {

constexpr double kEffectRowHeight = 20;
constexpr double kEffectRowGap = 3;
/// An instant is a badge this wide, centred on it.
constexpr double kEffectBadgeWidth = 22;
/// A stretch is never drawn narrower, however short.
constexpr double kEffectMinWidth = 20;
/// The label shows only on wider bars.
constexpr double kEffectLabelWidth = 64;
/// A dragged edge snaps to a time this close on screen.
constexpr double kEffectSnapDistance = 8;
/// No drag of an end makes an effect shorter.
constexpr double kShortestEffect = 0.3;
constexpr double kEffectReadoutWidth = 150;
/// Space between the lanes and the thumbnail row: 2 of padding and the column's spacing of 3.
constexpr double kEffectLanesGap = 5;

/// The horizontal extent of a mark's bar in lanes `width` wide showing `window`.
struct EffectSpan {
    double minX = 0;
    double maxX = 0;
    bool operator==(const EffectSpan&) const = default;
};
EffectSpan effectSpan(const EffectMark& mark, ClosedRange window, double width);

/// The row of every mark, and how many rows there are (at least 1).
struct EffectRows {
    std::map<base::Uuid, int> rows;
    int count = 1;
    /// Row 0 for a mark the table does not know.
    int rowOf(const base::Uuid& id) const;
    bool operator==(const EffectRows&) const = default;
};
/// Marks by start (equal starts in the given order), each in the lowest row whose last bar ends no more than
/// a point past its start. Marks outside the window are stacked too, so they hold rows open.
EffectRows effectRows(const std::vector<EffectMark>& marks, ClosedRange window, double width);

/// rows × 20 + (rows − 1) × 3.
double effectLanesHeight(int rows);
/// The top of row `row` below the lanes' top.
double effectRowTop(int row);

/// Whether a bar that spans `span` shows at all in lanes `width` wide: up to 10 points may lie outside.
bool effectBarShown(EffectSpan span, double width);
/// Whether a bar `barWidth` wide carries its label.
bool effectLabelShown(const EffectMark& mark, double barWidth);
/// The width of each invisible end handle of a bar `barWidth` wide; it reaches 10 points outside the bar.
double effectHandleWidth(double barWidth);

/// "0:10.0–0:14.5" for a stretch, "at 0:12.3" for an instant.
std::string effectTimes(const EffectMark& mark);
/// The bar's help text: title, times and what a click and a drag do.
std::string effectHelp(const EffectMark& mark);

/// What the pointer is over: an effect and the part of it a drag would take.
struct EffectHit {
    base::Uuid id;
    TextDragPart part = TextDragPart::body;
    bool operator==(const EffectHit&) const = default;
};
/// The mark under point (x, y) of the lanes, the bar being dragged (`dragged`) first as it is drawn on top,
/// then the later marks before the earlier; a stretch's end handles before its body.
std::optional<EffectHit> effectHit(const std::vector<EffectMark>& marks, const EffectRows& rows, ClosedRange window,
                                   double width, double x, double y, const std::optional<base::Uuid>& dragged = {});

/// The readout over a dragged bar: "Starts 0:10.4 · 4.1 s", "Ends 0:14.5 · 4.1 s", or the times.
std::string effectReadout(const EffectMark& mark, TextDragPart part);
/// The readout's 150-point frame: its left edge (kept from running more than 10 points past either side of
/// the lanes) and its top (22 above the bar's row).
struct ReadoutFrame {
    double x = 0;
    double y = 0;
    bool operator==(const ReadoutFrame&) const = default;
};
ReadoutFrame effectReadoutFrame(const EffectMark& mark, TextDragPart part, int row, ClosedRange window, double width);

/// The times a drag of `id` snaps to, collected when it begins: the clip's In and Out, the playhead, then
/// both ends of every other mark in the given order.
std::vector<double> effectSnaps(const std::vector<EffectMark>& marks, const base::Uuid& id, ClosedRange clip,
                                std::optional<double> playhead);
/// The snap time within 8 points (`secondsPerPoint` × 8) of `t` nearest to it, the earliest listed of
/// equals; none when none is that close.
std::optional<double> effectSnapped(double t, const std::vector<double>& snaps, double secondsPerPoint);

struct EffectDragStep {
    ClosedRange range;  // the effect's new times
    double time = 0;    // what the preview shows: the end for an end drag, else the start
    bool operator==(const EffectDragStep&) const = default;
};
/// One step of a drag of `part` `seconds` from where it began, on an effect at `original` when it began: an
/// end keeps the effect at least 0.3 s long and within the clip; a moved effect keeps its length and stays
/// within the clip when it fits, snapping its start, else its end.
EffectDragStep effectDragTo(TextDragPart part, ClosedRange original, bool resizable, double seconds,
                            const std::vector<double>& snaps, ClosedRange clip, double secondsPerPoint);

}  // namespace quarrow::app::strip
