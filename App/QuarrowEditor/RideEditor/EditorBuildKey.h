#pragma once

#include "Export/PreviewSize.h"
#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Telemetry/DataLaneKind.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

/// Everything the ride editor's preview composition is made of: when it changes the preview is built
/// again, while framing, picture, text and before/after edits go live into the built composition instead.
///
/// The ride is held by its pointer and compared by identity: the item makes a new `Ride` for every change
/// of what the ride is (an activity link, the GPS choice, an engine reading), and holding it keeps its
/// address from being reused by another ride.
struct EditorBuildKey {
    std::shared_ptr<const Ride> ride;
    double clipStart = 0;  // seconds of the ride
    double clipEnd = 0;
    OverlayConfig overlay;
    std::string presetID;

    friend bool operator==(const EditorBuildKey&, const EditorBuildKey&) = default;
};

/// The key of the preview: the clip is `clip` (the item's In–Out with its 0.5 s minimum), except while a
/// trim handle is dragged, when it is the range captured as the drag began, so that the preview is built
/// once, on release.
EditorBuildKey editorBuildKey(std::shared_ptr<const Ride> ride, ClosedRange clip, bool handleDragging,
                              const std::optional<ClosedRange>& stableClip, const OverlayConfig& overlay,
                              const std::string& presetID);

/// The camera's sensor streams are needed: a shown lane comes from the camera (outside the "Activity"
/// group), a widget shows motion, or the horizon lock is on in `combinedAdjust` (the clip's settings
/// combined with the project look).
bool previewNeedsSensors(const std::vector<DataLaneKind>& shownLanes, const OverlayConfig& overlay,
                         const ImageAdjustments& combinedAdjust);

}  // namespace quarrow::app
