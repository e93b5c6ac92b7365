/*
 * Two decisions for the preview, made from the arguments alone: the value whose change asks for a
 * new build, and whether the camera's streams are wanted. `EditorPreview` compares each answer
 * with the last one and acts only on a difference.
 */
#include "RideEditor/EditorBuildKey.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app {

EditorBuildKey editorBuildKey(std::shared_ptr<const Ride> ride, ClosedRange clip, bool handleDragging,
                              const std::optional<ClosedRange>& stableClip, const OverlayConfig& overlay,
                              const std::string& presetID) {
    // A drag without a captured range falls back to the live clip, so the empty optional is not
    // read.
    const ClosedRange range = handleDragging && stableClip ? *stableClip : clip;
    return {std::move(ride), range.lower, range.upper, overlay, presetID};
}

bool previewNeedsSensors(const std::vector<DataLaneKind>& shownLanes, const OverlayConfig& overlay,
                         const ImageAdjustments& combinedAdjust) {
    const bool cameraLane =
        std::any_of(shownLanes.begin(), shownLanes.end(), [](DataLaneKind kind) { return group(kind) != "Activity"; });
    return cameraLane || overlay.needsMotion() || combinedAdjust.horizon > 0;
}

}  // namespace quarrow::app
