#pragma once

#include "QuarrowKit/Telemetry/DataLaneKind.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

/// One section of the ride editor's Lanes menu: a group header and its kinds in their declared order.
struct LaneMenuSection {
    std::string title;
    std::vector<DataLaneKind> kinds;

    friend bool operator==(const LaneMenuSection&, const LaneMenuSection&) = default;
};

/// The Lanes menu's sections "Motion", "Audio", "Content", "Activity", "Engine", each holding the kinds
/// whose group it is. A kind in no listed group would show in no section, which the tests rule out.
std::vector<LaneMenuSection> laneMenuSections();

/// The visible lanes with one kind switched on or off.
std::set<DataLaneKind> withLane(std::set<DataLaneKind> lanes, DataLaneKind kind, bool shown);
/// Every kind.
std::set<DataLaneKind> allLanes();

/// The Crop toggle's help: it names the frame of the export preset `presetID` (the default preset when the
/// id names none) and ends in the key.
std::string cropHelp(std::string_view presetID);

/// The Lanes menu's last item: analysing a ride without an engine reading, else tuning the reading.
std::string engineMenuTitle(bool hasEngineReading);

}  // namespace quarrow::app
