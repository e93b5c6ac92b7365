#include "Export/PreviewSize.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app {

ExportPreset presetOrDefault(const std::string& id) {
    return ExportPreset::named(id).value_or(ExportPreset::defaultPreset());
}

base::Size previewRenderSize(int width, int height) {
    const double w = std::max(width, 2);
    const double h = std::max(height, 2);
    const double scale = std::min(1280 / std::max(w, h), 1.0);
    // A sliver of a shape would round its short side away; the builder needs a frame of some height.
    const auto even = [scale](double side) { return std::max(2.0, 2 * std::round(side * scale / 2)); };
    return {even(w), even(h)};
}

double keptPlayhead(bool wasShowing, double time, double newEnd) {
    if (!wasShowing || !std::isfinite(time)) return 0;
    return std::clamp(time, 0.0, std::max(newEnd, 0.0));
}

}  // namespace quarrow::app
