#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Media/AudioMix.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/VideoComposition.h"
#include "QuarrowKit/Core/FileWarning.h"
#include "QuarrowKit/Rides/Composition/LaneGeometry.h"
#include "QuarrowKit/Rides/Composition/PlacedWidgets.h"
#include "QuarrowKit/Widgets/TextLayer.h"

#include <memory>
#include <optional>
#include <vector>

namespace quarrow {

/// A composition ready to play and export: its tracks, the video composition whose compositor draws every
/// frame, the sound's volume automation, and the live boxes and placements the editors work on.
///
/// Built once by a composition builder and replaced whole when anything structural changes. The
/// composition, video composition and mix are immutable and shared; the lanes' framing and adjustment
/// boxes and the text layer are the very objects the compositor reads, so edits through them show on
/// the next frame without a rebuild.
struct BuiltComposition {
    std::shared_ptr<const media::Composition> composition;
    std::shared_ptr<const media::VideoComposition> videoComposition;
    std::shared_ptr<const media::AudioMix> audioMix;  // none for a single ride
    double duration = 0;                              // seconds
    base::Size renderSize;
    double frameRate = 0;  // 1 / the frame duration in seconds
    std::vector<LaneGeometry> lanes;
    std::vector<PlacedWidgets> widgets;
    std::optional<base::Rect> widgetArea;
    std::shared_ptr<TextLayer> texts;
    bool slowMotion = false;  // slowed ride material whose in-between frames are interpolated
    /// The chapters playing silent because their sound could not be placed, each with the reason, once.
    std::vector<FileWarning> warnings;

    /// Zero to `duration`, in ticks of 1/90000 s.
    media::TimeRange timeRange() const;
    /// The item the player plays: this composition, stopping at the end of `timeRange`.
    media::PlayerItem makePlayerItem() const;
    /// The widgets of the first group whose range holds `at` (bounds included) or that has no range.
    std::vector<PlacedWidget> widgetsAt(double at) const;
};

}  // namespace quarrow
