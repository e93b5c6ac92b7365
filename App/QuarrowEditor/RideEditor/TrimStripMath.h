#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "RideEditor/TrimClipActions.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// The trim strip's geometry without pixels: time and x over the visible window, the row and its tiles, the
/// drag zones of the In and Out grips, the ruler's ticks and overview bar, the zoom gestures, the timeline-use
/// markers, the add button and the clip menu. Sizes are points (logical pixels), times seconds of the ride;
/// x counts from the thumbnail row's left edge.
namespace quarrow::app::strip {

/// The width of each grip, and of the margins beside the row that the grips hang into.
constexpr double kHandleWidth = 13;
constexpr double kRowHeight = 56;
constexpr double kTallestRow = 180;
constexpr double kRulerHeight = 19;
/// Between the row, the ruler and the lanes.
constexpr double kSpacing = 3;
/// Room the strip keeps above its thumbnails, inside its own height, for the timeline-use markers (15 above the
/// row) and the length label (18 above).
constexpr double kHeadroom = 20;
/// From the ruler to the data lanes: the spacing and 3 of padding.
constexpr double kLanesGap = kSpacing + 3;
/// The row at its natural height and the ruler under it: the strip's height without lanes, headroom aside.
constexpr double kRowAndRuler = kRowHeight + kSpacing + kRulerHeight;
/// From the row's top to the data lanes.
constexpr double kAboveLanes = kRowAndRuler + kLanesGap;
constexpr double kButtonColumnWidth = 96;
constexpr double kColumnSpacing = 10;
/// No drag makes a clip shorter.
constexpr double kShortestClip = 0.5;

/// x of ride time `t` in a row `width` wide showing `window`; not clamped.
double xOf(double t, ClosedRange window, double width);
/// The ride time under `x`, x first held within the row.
double timeAt(double x, ClosedRange window, double width);

/// The row's height: 56, or, filling a height with no data lanes under it, that height less the ruler's
/// room (22) when that is at least 56, up to 180.
double rowHeight(std::optional<double> fillHeight, bool lanes);
/// The height the data lanes are asked for when the strip fills `fillHeight` (row, ruler and lanes, headroom
/// aside): what the row and ruler leave; the lanes never take less than their minimum. None: natural.
std::optional<double> lanesHeight(std::optional<double> fillHeight);

/// The strip's main column from its top, headroom first. The lanes show in a viewport under the ruler as tall
/// as the strip has room for; when they are taller, they scroll there, so that the row and the ruler stay.
struct Column {
    double rowTop = 0;
    double rowHeight = 0;
    double rulerTop = 0;
    double lanesTop = 0;
    /// How much of the lanes shows; 0 without lanes.
    double lanesViewport = 0;
    bool lanesScroll = false;
    bool operator==(const Column&) const = default;
};
/// `lanes`: the lane stack's height, none when no lanes show; `height`: the strip's own.
Column column(double rowTop, std::optional<double> fillHeight, std::optional<double> lanes, double height);
/// Tiles of about 16:9 across the row, at least one.
int tileCount(double width, double rowHeight);
/// The centre time of each tile.
std::vector<double> tileCentres(ClosedRange window, int count);
/// Half a tile's time span: how far a thumbnail may lie from its tile's centre.
double tileTolerance(ClosedRange window, int count);

/// What the row's thumbnail request depends on: the window's ends in whole half seconds and the tile
/// count; a new request goes out when it changes.
struct RequestKey {
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    int tiles = 0;
    bool operator==(const RequestKey&) const = default;
};
RequestKey requestKey(ClosedRange window, int tiles);

/// What a drag on the row moves, chosen where it starts.
enum class DragMode { start, end, scrub };
/// The In zone is 19 points left of the In point to 5 right of it, the Out zone mirrors it; where both
/// hold (a short clip) the nearer end wins, a tie the Out point.
DragMode dragMode(double startX, double xIn, double xOut);

struct DragStep {
    ClosedRange range;  // the clip after the step
    double time = 0;    // what the preview shows: the end moved, or the time under the pointer
};
/// One step of a drag to ride time `t`: the In point stays 0.5 s before the Out point and at or after 0; the
/// Out point stays within the ride, then 0.5 s after the In point; a scrub leaves the clip alone.
DragStep dragTo(DragMode mode, double t, ClosedRange clip, double duration);

/// Entering trim mode zooms around the clip when the whole ride shows and the clip is under 15 % of it.
bool trimZooms(ClosedRange clip, double duration, bool wholeRide);
/// Left edge of the length label above the clip (56 points wide), kept inside the row.
double lengthLabelX(double xIn, double xOut, double width);

/// The ruler's step: the first of 0.5 s … 1 h that gives at most 8 intervals; 1 h beyond 8 hours.
double tickStep(double span);
/// Whole multiples of the step from the window's start to its end, both included.
std::vector<double> ticks(ClosedRange window);

struct Bar {
    double x = 0;
    double width = 0;
    bool operator==(const Bar&) const = default;
};
/// The overview bar's thumb: where the window lies in the whole ride, at least 4 points wide; none while
/// the whole ride shows or the ride has no length.
std::optional<Bar> overviewThumb(ClosedRange window, double duration, double width, bool zoomed);
/// The window's start after a ruler drag of `dx` points: the content follows the pointer, one ruler width
/// moving one span, held within the ride.
double pannedStart(double startAtBegin, double dx, double span, double duration, double width);

/// A zoom gesture's start: the span in effect (the ride's length when whole) and the ride time under the
/// point where it began, `fraction` of the way across the column.
struct PinchStart {
    double span = 0;
    double anchor = 0;
};
PinchStart pinchStart(ClosedRange window, std::optional<double> span, double duration, double fraction);
/// The span a magnification asks for; none when the magnification is not above 0.
std::optional<double> pinchSpan(const PinchStart& start, double magnification);
/// The magnification of one turn of a mouse wheel with Ctrl (120 per notch; up zooms in).
double wheelMagnification(int angleDelta);

/// The marker of a timeline use: at least 14 wide, kept inside the row; none when the use lies outside the
/// window.
std::optional<Bar> usedMarker(ClosedRange use, ClosedRange window, double width);
std::string usedHelp(const TimelineUse& use);

/// The add button's left edge and its 22-point disc.
constexpr double kAddButtonSide = 22;
constexpr double kAddButtonTop = 5;
/// The add button shows while the pointer is over a clip of at least 34 points, away from the row's ends,
/// with no drag and not in trim mode.
bool addButtonShown(double xIn, double xOut, double width, std::optional<double> hoverX, bool dragging, bool trimming);
double addButtonX(double xOut, double width);
std::string addHelp(std::optional<int> onTimeline);

/// One entry of the clip menu; an entry without a title is a divider, one with `entries` a submenu.
struct MenuEntry {
    MenuEntry() = default;
    MenuEntry(std::string title, std::function<void()> action, bool enabled = true)
        : title(std::move(title)), action(std::move(action)), enabled(enabled) {}

    std::string title;
    std::function<void()> action;
    bool enabled = true;
    std::vector<MenuEntry> entries;
};
/// The clip menu for the In–Out `clip`: the host's actions, then Play Clip, Zoom to Clip and Clear In and
/// Out (disabled when the clip already covers the ride within 0.01 s), which call `zoom` and `clear`. Adding
/// to the active timeline is left out while that timeline already has this clip (its "Show Clip" is there);
/// the other timelines go in one "Add Clip to" submenu, so that a project of many stays a short menu.
std::vector<MenuEntry> clipMenu(const TrimClipActions& actions, ClosedRange clip, double duration,
                                std::function<void()> zoom, std::function<void()> clear);

}  // namespace quarrow::app::strip
