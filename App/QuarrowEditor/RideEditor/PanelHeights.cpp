/*
 * Divides the editor's column between preview and bottom panel: the lanes give a natural and a
 * minimum room, Limits turns these into bounds, and panelHeight holds a saved or content-based
 * height between them.
 */
#include "RideEditor/PanelHeights.h"

#include "RideEditor/LaneLayout.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app::panel {

double laneRoom(const std::vector<DataLaneKind>& kinds) {
    return kinds.empty() ? strip::kRowAndRuler : lanes::naturalHeight(kinds) + strip::kAboveLanes;
}

double minimumLaneRoom(const std::vector<DataLaneKind>& kinds) {
    return kinds.empty() ? strip::kRowAndRuler : lanes::minimumHeight(kinds) + strip::kAboveLanes;
}

// Without the crop bar, a total of 300 leaves the preview 135 and the panel at most 165; a total
// of 600 leaves them 160 and 440.
double Limits::upper() const { return total - std::min(0.45 * total, cropping ? 220.0 : 160.0); }

double Limits::lower() const { return std::min(upper(), header + kStripMargins + minimumLaneRoom(kinds)); }

double clampPanel(double wanted, const Limits& limits) {
    const double upper = limits.upper();
    // A height that is no number (a broken drag) asks for the least.
    const double h = std::isnan(wanted) ? limits.lower() : wanted;
    return std::min(upper, std::max(h, limits.lower()));
}

double panelHeight(double saved, const Limits& limits) {
    const bool chosen = std::isfinite(saved) && saved > 0;
    const double wanted = chosen ? saved : limits.header + kStripMargins + laneRoom(limits.kinds);
    return clampPanel(wanted, limits);
}

double stripFillHeight(double panelHeight, double header) {
    return std::max(panelHeight - header - kStripMargins, 0.0);
}

}  // namespace quarrow::app::panel
