#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/CompareMode.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Render/Insets.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"

#include <optional>
#include <string>
#include <utility>

namespace quarrow::CompositionFactory {

/// Two rides of one route in one picture, ride A in the first lane of `layout` and ride B in the second,
/// a divider between them and the comparison's widgets over both. A race plays both from their aligned
/// starts in real time for as long as both have footage; position-locked plays A in real time and B
/// time-warped to A's place on the route. `maxDuration` cuts the comparison short; rides whose compared
/// sections are empty give a comparison of length 0.
///
/// One camera's sound plays at its natural level: A's or B's in a race as `audio` says, always A's when
/// position-locked (B's warped sound would stutter); none, and no sound track, for `CompareAudio::none` or
/// when the ride heard has no sound. Each lane's framing and picture settings (A, B) sit in live boxes
/// shared by the lanes of the result and its frames. Output frames follow A's frame rate, at most
/// `maxFPS`.
///
/// Throws `QuarrowError::exportFailed` when the video tracks cannot be made and the media layer's error
/// when a picture cannot be inserted; a sound piece that cannot be inserted leaves a silent gap and its
/// chapter in the result's `warnings`. Blocks
/// while the route map is made: call it from a worker.
BuiltComposition compare(const Ride& a, const Ride& b, const RideAlignment& alignment, CompareMode mode,
                         CompareLayout layout, const OverlayConfig& overlay, base::Size renderSize,
                         std::optional<double> maxFPS, const Insets& safeInsets, CompareAudio audio,
                         const std::pair<std::string, std::string>& names, std::optional<double> maxDuration,
                         const std::pair<Framing, Framing>& framings,
                         const std::pair<ImageAdjustments, ImageAdjustments>& adjustments);

}  // namespace quarrow::CompositionFactory
