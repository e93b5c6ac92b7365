#include "RideEditor/EditorBuildKey.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app {

EditorBuildKey editorBuildKey(std::shared_ptr<const Ride> ride, ClosedRange clip, bool handleDragging,
                              const std::optional<ClosedRange>& stableClip, const OverlayConfig& overlay,
                              const std::string& presetID) {
    const ClosedRange range = handleDragging && stableClip ? *stableClip : clip;
    return {std::move(ride), range.lower, range.upper, overlay, presetID};
}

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

bool previewNeedsSensors(const std::vector<DataLaneKind>& shownLanes, const OverlayConfig& overlay,
                         const ImageAdjustments& combinedAdjust) {
    const bool cameraLane =
        std::any_of(shownLanes.begin(), shownLanes.end(), [](DataLaneKind kind) { return group(kind) != "Activity"; });
    return cameraLane || overlay.needsMotion() || combinedAdjust.horizon > 0;
}

}  // namespace quarrow::app
