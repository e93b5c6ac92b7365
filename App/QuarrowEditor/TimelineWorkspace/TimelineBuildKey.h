#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Audio/MusicSettings.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/ClipEffects.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Render/MontageMetrics.h"
#include "QuarrowKit/Render/Transition.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;

/// What of one timeline clip changes the montage's pictures or sound. The ride is held by its pointer and
/// compared by identity: the item makes a new `Ride` whenever what the ride is changes (sensors read, an
/// activity linked), and holding it keeps its address from going to another ride. None for a photo or a
/// source that has left the project.
struct TimelineClipKey {
    base::Uuid source;
    std::shared_ptr<const Ride> ride;
    double start = 0;
    double end = 0;
    bool slowZoom = false;
    ClipEffects effects;

    friend bool operator==(const TimelineClipKey&, const TimelineClipKey&) = default;
};

/// Everything the timeline preview's montage is made of: when it changes, the montage is built again. Crop
/// framings, titles, the selections, the playhead and the clips' own ids are left out on purpose: they go
/// live into the built composition, so a crop drag or a title edit never rebuilds.
struct TimelineBuildKey {
    std::vector<TimelineClipKey> clips;
    OverlayConfig overlay;
    std::string presetID;
    std::vector<ClipTransition> transitions;  // per clip: its own, else the timeline's default
    double startFade = 0;
    double endFade = 0;
    MontageMetrics metrics = MontageMetrics::perClip;
    std::optional<std::filesystem::path> music;
    MusicSettings musicSettings;
    std::vector<ImageAdjustments> adjust;  // per clip: the look over the photo's or ride's own; identity when gone

    friend bool operator==(const TimelineBuildKey&, const TimelineBuildKey&) = default;
};

/// The key of the model's active timeline now. A photo is looked up before a ride, as the montage does.
TimelineBuildKey timelineBuildKey(const AppModel& model);

}  // namespace quarrow::app
