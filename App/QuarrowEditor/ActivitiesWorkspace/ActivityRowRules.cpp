/*
 * Works out what an activity's row shows of its clips. coverageClips gathers the linked clips from
 * the model, coverageBlocks scales them to the bar, and activityStatus words the line for a list
 * of placements. The last two work on plain values without the model.
 */
#include "ActivitiesWorkspace/ActivityRowRules.h"

#include "ApplicationModel/ActivityLinks.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Project/Ride.h"

#include <algorithm>

namespace quarrow::app {

std::vector<CoverageBlock> coverageBlocks(double activityDuration, const std::vector<CoverageClip>& clips,
                                          double width) {
    const double axis = std::max(activityDuration, 1.0);
    std::vector<CoverageBlock> blocks;
    blocks.reserve(clips.size());
    for (const auto& clip : clips) {
        const double start = clip.alignment.offset;
        const double end = start + clip.duration;
        const double x = width * std::max(start, 0.0) / axis;
        // With a width of 100 and an axis of 1000 s, a clip at offset -50 lasting 150 s ends at
        // 100, so x is 0 and w is 10. A negative difference, from a clip wholly outside, becomes
        // 3.
        const double w = std::max(width * std::min(end, axis) / axis - x, 3.0);
        blocks.push_back({x, w, clip.alignment.needsCheck()});
    }
    return blocks;
}

ActivityStatus activityStatus(const std::vector<ActivityAlignment>& placements) {
    if (placements.empty()) return {"No clips in its time range", SidebarTone::tertiary};
    const bool check =
        std::any_of(placements.begin(), placements.end(), [](const auto& placement) { return placement.needsCheck(); });
    std::string text = "Lined up with " + countText(placements.size(), "clip");
    if (check) text += " \u00b7 check sync";
    return {std::move(text), check ? SidebarTone::orange : SidebarTone::tertiary};
}

std::vector<CoverageClip> coverageClips(const AppModel& model, const ActivityItem& activity) {
    std::vector<CoverageClip> clips;
    for (const auto& ride : ActivityLinks::of(model).clips(activity)) {
        // Clips without a link have no alignment to draw.
        if (ride->link()) clips.push_back({ride->cameraRide()->duration(), ride->link()->alignment});
    }
    return clips;
}

}  // namespace quarrow::app
