/*
 * Supplies the editor toolbar's lane menu, lane selections and texts as plain values, holding no
 * state: the set functions return a new selection, which takes effect only once the caller stores
 * it.
 */
#include "RideEditor/EditorToolbarRules.h"

#include "QuarrowKit/Render/ExportPreset.h"

#include <array>

namespace quarrow::app {

std::vector<LaneMenuSection> laneMenuSections() {
    static constexpr std::array<std::string_view, 5> kTitles{"Motion", "Audio", "Content", "Activity", "Engine"};
    std::vector<LaneMenuSection> sections;
    for (const std::string_view title : kTitles) {
        LaneMenuSection section{std::string(title), {}};
        // Goes through the kinds once per title, so a section keeps their declared order, and a
        // title that matches no kind still yields a section with an empty list.
        for (const DataLaneKind kind : base::allCases<DataLaneKind>())
            if (group(kind) == title) section.kinds.push_back(kind);
        sections.push_back(std::move(section));
    }
    return sections;
}

std::set<DataLaneKind> withLane(std::set<DataLaneKind> lanes, DataLaneKind kind, bool shown) {
    if (shown)
        lanes.insert(kind);
    else
        lanes.erase(kind);
    return lanes;
}

std::set<DataLaneKind> allLanes() {
    const auto kinds = base::allCases<DataLaneKind>();
    return {kinds.begin(), kinds.end()};
}

std::string cropHelp(std::string_view presetID) {
    const auto preset = ExportPreset::named(presetID);
    const std::string& name = preset ? preset->name : ExportPreset::defaultPreset().name;
    return "Choose which part of the picture fills the " + name + " frame (C)";
}

std::string engineMenuTitle(bool hasEngineReading) {
    return hasEngineReading ? "Tune Engine Reading…" : "Analyze Engine Sound…";
}

}  // namespace quarrow::app
