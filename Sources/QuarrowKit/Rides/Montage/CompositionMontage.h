#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Audio/MusicSettings.h"
#include "QuarrowKit/Render/Insets.h"
#include "QuarrowKit/Render/MontageMetrics.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "QuarrowKit/Rides/Montage/MontageSegment.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"

#include <optional>
#include <vector>

namespace quarrow::CompositionFactory {

/// A montage of `segments` (the clips in timeline order, each with the transition into it) as a
/// composition to play or export. Clips of 0.1 s or less are dropped and every per-clip result (lanes,
/// widgets, titles) counts only the kept ones. The clips alternate between two picture lanes when any
/// transition overlaps them, else share one; each lane has at most one sound track (when a kept ride has
/// sound) and one slow-motion companion track (when a kept clip plays slowed), however many clips there are.
/// Photos play over blank footage and are decoded ahead, the first four of them, on a background thread.
/// `metrics` tells whether trip widgets and the route restart at each clip or count from the ride's start;
/// `startFade` and `endFade` (seconds, each at most half the film) fade from and to black, the camera sound
/// with them; `music` plays under the camera sound as `musicSettings` say.
///
/// Throws `QuarrowError::exportFailed` ("the timeline is empty") when no clip is longer than 0.1 s,
/// ("cannot create video track") when a lane's picture track cannot be made, and what inserting a clip's
/// footage, the blank footage or the song throws, unchanged; a chapter whose sound cannot be inserted plays
/// silent and is named in the result's `warnings`.
BuiltComposition montage(const std::vector<MontageSegment>& segments, const OverlayConfig& overlay,
                         base::Size renderSize, std::optional<double> maxFPS, const Insets& safeInsets,
                         double startFade, double endFade, MontageMetrics metrics, const std::optional<MusicBed>& music,
                         const MusicSettings& musicSettings);

}  // namespace quarrow::CompositionFactory
