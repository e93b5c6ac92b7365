#pragma once

#include "Platform/Media/VideoComposition.h"
#include "QuarrowKit/Rides/Composition/RenderPlan.h"

#include <memory>
#include <vector>

namespace quarrow {

/// The compositor's instruction for one stretch of a built composition: the plan its frames are drawn
/// from, and the tracks whose pictures the engine must hand over for it. Immutable; shared between
/// threads.
class OverlayInstruction : public media::VideoCompositionInstruction {
public:
    OverlayInstruction(media::TimeRange timeRange, std::shared_ptr<const RenderPlan> plan);

    const RenderPlan& plan() const { return *plan_; }

    /// For each lane in order its track, followed by its slow-motion clock's next-frame track when it has
    /// one. Duplicates stay.
    static std::vector<int> requiredTracks(const RenderPlan& plan);

private:
    std::shared_ptr<const RenderPlan> plan_;
};

}  // namespace quarrow
