#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Render/ExportPreset.h"

#include <string>

namespace quarrow::app {

/// The preset of `id`, or the default one when no preset has that id.
ExportPreset presetOrDefault(const std::string& id);

/// The preview's render size for a preset of `width` × `height`: at most 1280 pixels on the long side,
/// never enlarged, both sides even (halves rounded away from zero) and at least 2 pixels, so that the
/// builder always gets a frame, also for a side that is not positive.
base::Size previewRenderSize(int width, int height);

/// Where the playhead goes when a new composition replaces one: the time it was at, held to the new end,
/// when one was showing and the time is a number; otherwise the start.
double keptPlayhead(bool wasShowing, double time, double newEnd);

}  // namespace quarrow::app
