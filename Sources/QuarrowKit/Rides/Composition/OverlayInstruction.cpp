/*
 * Ties a stretch of composition time to its render plan and derives from the plan's lanes the
 * tracks the base class is told to require. Questions about picture sizes go on to `LanePipeline`
 * with the same plan.
 */
#include "QuarrowKit/Rides/Composition/OverlayInstruction.h"

#include "QuarrowKit/Rides/Composition/LanePipeline.h"

#include <stdexcept>

namespace quarrow {

namespace {

// Runs while the base class is initialised, before `plan` is moved into `plan_`, so a null plan
// throws before anything dereferences it.
const RenderPlan& checked(const std::shared_ptr<const RenderPlan>& plan) {
    if (!plan) throw std::invalid_argument("an overlay instruction needs a plan");
    return *plan;
}

}  // namespace

OverlayInstruction::OverlayInstruction(media::TimeRange timeRange, std::shared_ptr<const RenderPlan> plan)
    : media::VideoCompositionInstruction(timeRange, requiredTracks(checked(plan))), plan_(std::move(plan)) {}

std::optional<media::Size> OverlayInstruction::previewPictureSize(int trackID, media::Size stored,
                                                                  media::MediaTime time) const {
    return LanePipeline::previewPictureSize(*plan_, trackID, stored, time.seconds());
}

std::vector<int> OverlayInstruction::requiredTracks(const RenderPlan& plan) {
    std::vector<int> ids;
    for (const RenderPlan::Lane& lane : plan.lanes) {
        // Lanes on tracks 1 and 2, the first with next-frame track 3, give 1, 3, 2.
        ids.push_back(lane.trackID);
        if (lane.clock && lane.clock->slowMotion) ids.push_back(lane.clock->slowMotion->nextTrackID);
    }
    return ids;
}

}  // namespace quarrow
