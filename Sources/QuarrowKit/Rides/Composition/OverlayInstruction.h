#pragma once

#include "Platform/Media/VideoComposition.h"
#include "QuarrowKit/Rides/Composition/RenderPlan.h"

#include <memory>
#include <optional>
#include <vector>

namespace quarrow {

/// The compositor's instruction for one stretch of a built composition: the plan its frames are drawn
/// from, and the tracks whose pictures the engine must hand over for it. Immutable; shared between
/// threads.
class OverlayInstruction : public media::VideoCompositionInstruction {
public:
    OverlayInstruction(media::TimeRange timeRange, std::shared_ptr<const RenderPlan> plan);

    const RenderPlan& plan() const { return *plan_; }

    /// What the lanes showing the track need of its pictures (`LanePipeline::previewPictureSize`).
    std::optional<media::Size> previewPictureSize(int trackID, media::Size stored,
                                                  media::MediaTime time) const override;

    /// For each lane in order its track, followed by its slow-motion clock's next-frame track when it has
    /// one. Duplicates stay.
    static std::vector<int> requiredTracks(const RenderPlan& plan);

private:
    std::shared_ptr<const RenderPlan> plan_;
};

}  // namespace quarrow
