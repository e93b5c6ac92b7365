/*
 * Words the captions for the export format and for the timeline whose settings are being edited.
 * Both the format and the timeline fall back to a default when the given id matches nothing, and
 * no state is kept between calls.
 */
#include "Inspectors/OverlayOutput.h"

#include "Platform/Foundation/CheckedCast.h"

#include <algorithm>

namespace quarrow::app {

std::string formatCaption(const ExportPreset& preset) {
    return std::to_string(preset.width) + "×" + std::to_string(preset.height) + " · up to " +
           std::to_string(base::clampedCast<int>(preset.maxFPS)) + " fps. " + preset.notes;
}

std::string formatCaption(std::string_view presetID) {
    const auto preset = ExportPreset::named(presetID);
    return formatCaption(preset ? *preset : ExportPreset::defaultPreset());
}

std::optional<std::string> timelineCaption(const std::vector<ProjectTimeline>& timelines, const base::Uuid& activeID) {
    // An empty list leaves here as well as a single timeline.
    if (timelines.size() < 2) return std::nullopt;
    const auto active =
        std::find_if(timelines.begin(), timelines.end(), [&](const ProjectTimeline& t) { return t.id == activeID; });
    // The end check comes before the dereference, because `end()` holds no timeline to read a name
    // from.
    const std::string name = active == timelines.end() ? "Timeline" : active->name;
    return "The format, widgets and texts are " + name + "'s. Each timeline has its own.";
}

}  // namespace quarrow::app
