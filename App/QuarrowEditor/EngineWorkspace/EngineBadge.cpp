/*
 * Words the badge of a ride whose engine sound was read, and takes the rider to that reading on a
 * click. The text depends on whether gears were found, whether they carry numbers and whether the
 * ride had speed; opening works only through the model's selection, mode and inspector tab.
 */
#include "EngineWorkspace/EngineBadge.h"

#include "ApplicationModel/AppModel.h"
#include "QuarrowKit/Core/CountText.h"

#include <algorithm>

namespace quarrow::app::EngineBadge {

std::string text(const EngineAnalysis& reading) {
    const auto gears = reading.summary().gearSeconds;
    if (gears.empty()) return reading.hadSpeed() ? "RPM" : "RPM \u00b7 no GPS";
    if (reading.gearsNamed()) {
        // Compares by gear number, so the list's order does not matter; the early return above
        // guarantees there is an element to point to.
        const auto [low, high] = std::minmax_element(gears.begin(), gears.end(),
                                                     [](const auto& a, const auto& b) { return a.gear < b.gear; });
        return "RPM \u00b7 gears " + std::to_string(low->gear) + "\u2013" + std::to_string(high->gear);
    }
    return "RPM \u00b7 " + countText(gears.size(), "gear");
}

std::string help(const EngineAnalysis& reading) {
    return "Engine sound read for " + reading.profile.name + ". Click to tune it.";
}

void open(AppModel& model, const base::Uuid& ride) {
    model.setListSelection(ride);
    if (model.mode() != WorkspaceMode::edit) model.setMode(WorkspaceMode::edit);
    if (model.editorInspectorTab() != EditorInspectorTab::engine)
        model.setEditorInspectorTab(EditorInspectorTab::engine);
}

}  // namespace quarrow::app::EngineBadge
