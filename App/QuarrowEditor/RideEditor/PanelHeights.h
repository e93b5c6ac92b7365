#pragma once

#include "QuarrowKit/Telemetry/DataLaneKind.h"
#include "RideEditor/TrimStripMath.h"

#include <algorithm>
#include <vector>

namespace quarrow::app::panel {

/// The ride editor's bottom panel heights in logical pixels: the header (transport and clip bars), the
/// trim strip with its lanes, and what the preview above must keep. Any thread.

/// The header's height until it is first measured.
inline constexpr double kDefaultHeaderHeight = 90;
/// From the header to the strip's thumbnails: 14, or the strip's own headroom where that is more. The strip
/// keeps its headroom (markers, length label) inside its height, so it stands right under the header.
inline constexpr double kGapAboveStrip = std::max(14.0, strip::kHeadroom);
inline constexpr double kGapBelowStrip = 12;
/// Room around the strip's row, ruler and lanes under the header.
inline constexpr double kStripMargins = kGapAboveStrip + kGapBelowStrip;

/// The strip's room at its natural height: 78 without lanes, else the lanes' natural height + 84.
double laneRoom(const std::vector<DataLaneKind>& kinds);
/// The same with the lanes at their minimum.
double minimumLaneRoom(const std::vector<DataLaneKind>& kinds);

/// What limits a panel height: the editor's whole column, the header as measured, the lanes shown and
/// whether the crop bar sits under the preview.
struct Limits {
    double total = 0;
    double header = kDefaultHeaderHeight;
    std::vector<DataLaneKind> kinds;
    bool cropping = false;

    /// The preview keeps 160 (220 while cropping) unless that is more than 45 % of the total.
    double upper() const;
    /// Header, margins and the lanes' minimum room; never above `upper`.
    double lower() const;
};

/// `wanted` within the limits; when they cross, the upper one wins.
double clampPanel(double wanted, const Limits& limits);
/// The panel's height: the saved one when above 0 (and finite), else what fits the content; clamped.
double panelHeight(double saved, const Limits& limits);
/// The height the trim strip's row, ruler and lanes fill under the header, the strip's headroom aside.
double stripFillHeight(double panelHeight, double header);

}  // namespace quarrow::app::panel
