#pragma once

#include "Inspectors/ClipEffect.h"
#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Core/ClosedRange.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

/// The effects list's and its editors' rules and texts, free of widgets: the refusals of the add tiles, how
/// a row reads and fades, the editors' labels, presets and roundings, and the spot pads' frame.
namespace quarrow::app::effectRules {

// What an add tile says when it adds nothing.
constexpr std::string_view kNoRoomNote =
    "No room here: the clip's end or another speed change is right next to the playhead.";
constexpr std::string_view kFreezeAtEndNote =
    "Move the playhead into the clip (a freeze at its very end wouldn't show).";
constexpr std::string_view kShortClipNote = "This clip is too short for a speed rush.";

constexpr std::string_view kEmptyHint =
    "Slow down a jump, speed through a fire road, freeze the top of a climb, punch in on a pass or rush the edges "
    "past on a fast straight. Each starts at the playhead.";
constexpr std::string_view kDragHint =
    "Drag an effect in the row above the clip's filmstrip to move it, or drag a bar's ends to change when it "
    "starts and ends.";

/// Seconds a new speed change or rush asks for.
constexpr double kNewLength = 2;
/// No range effect is made shorter by Start Here or End Here.
constexpr double kShortestRange = 0.3;
/// A freeze this close to the clip's end, or to another freeze, is not added.
constexpr double kFreezeMargin = 0.05;

/// A row is drawn whole when its effect starts in the clip or reaches into it, at half strength when it lies
/// wholly before or after the clip.
double rowOpacity(const ClipEffect& effect, ClosedRange clip);
/// "Click to edit it", or why an effect outside the clip does nothing.
std::string rowHelp(const ClipEffect& effect, ClosedRange clip);

/// The text under the editor of an effect of that kind.
std::string_view explanation(EffectKind kind);
/// "Delete " and the kind's name.
std::string deleteTitle(EffectKind kind);

/// The factors a speed change's picker offers: the slow ones below speed 1, else the fast ones.
std::span<const double> speedOptions(double speed);
/// The option nearest to `speed` (the first of equals).
std::size_t nearestSpeedOption(double speed);

/// `value` to the nearest 1/`steps`, halves away from zero: what every slider of the editors stores.
double rounded(double value, double steps);

std::string easeLabel(double ease);      // "Ease in and out 0.4 s"
std::string holdLabel(double hold);      // "Hold 1.5 s"
std::string zoomLabel(double zoom);      // "Zoom 1.6×"
std::string lengthLabel(double length);  // "Length 1.5 s"
std::string rushBlurLabel(double strength);
std::string rushZoomLabel(double zoom);  // "Zoom in 8%", "Zoom in: off"
std::string rushDarkenLabel(double darken);
std::string rushBottomLabel(double bottom);
/// "0:12.3 – 0:15.0 · 2.7 s".
std::string rangeText(double start, double end);

/// The shape the spot pads take: the export format named `presetID`, else the default format.
base::Size spotPadFrame(std::string_view presetID);

}  // namespace quarrow::app::effectRules
