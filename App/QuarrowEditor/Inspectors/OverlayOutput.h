#pragma once

#include "ApplicationModel/ProjectTimeline.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Render/ExportPreset.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

/// The caption under the format picker: "1920×1080 · up to 60 fps. " and the preset's advice. The frame rate
/// drops its fraction (29.97 reads "up to 29 fps"), as the exporter never exceeds it.
std::string formatCaption(const ExportPreset& preset);
/// The caption of the preset with that id, or of the default preset when no built-in one has it, so a
/// project from a newer version still shows a format.
std::string formatCaption(std::string_view presetID);

/// "The format, widgets and texts are Alps's. Each timeline has its own." while the project holds two or
/// more timelines; nothing with one, where there is nothing to tell apart. An active id that names no
/// timeline reads "Timeline".
std::optional<std::string> timelineCaption(const std::vector<ProjectTimeline>& timelines, const base::Uuid& activeID);

}  // namespace quarrow::app
