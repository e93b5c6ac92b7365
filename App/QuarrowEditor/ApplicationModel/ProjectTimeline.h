#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Audio/MusicSettings.h"
#include "QuarrowKit/Render/MontageMetrics.h"
#include "QuarrowKit/Render/Transition.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/TextOverlay.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

/// One named timeline in its parked form: everything that the model's working fields hold while it is the
/// active one. The active timeline's own entry in `AppModel::timelines` keeps only a current id and name;
/// `TimelineSet::currentTimeline` packs the rest. A value without equality (its song has none).
struct ProjectTimeline {
    base::Uuid id;
    std::string name;
    std::vector<TimelineClip> clips;  // in play order
    std::string presetID;             // the export preset that sizes it
    OverlayConfig overlay;
    ClipTransition transition;  // into clips that have none of their own
    double startFade = 0;       // seconds from black; 0: none
    double endFade = 0;         // seconds to black; 0: none
    MontageMetrics metrics = MontageMetrics::perClip;
    std::optional<MusicBed> music;
    MusicSettings musicSettings;
    std::map<base::Uuid, std::vector<TextOverlay>> texts;  // titles by ride or photo item
    std::optional<base::Uuid> selectedClipID;

    /// A timeline made afresh: no clips, the default preset and overlay, cuts, no fades, no music, no
    /// titles and no selection.
    static ProjectTimeline fresh(base::Uuid id, std::string name);

    /// The transition into each clip: its own, else the timeline's.
    std::vector<ClipTransition> transitions() const;
};

}  // namespace quarrow::app
