/*
 * Makes a blank timeline on the default export preset, and works out which transition leads into
 * each clip, falling back on the timeline's own where a clip sets none.
 */
#include "ApplicationModel/ProjectTimeline.h"

#include "QuarrowKit/Render/ExportPreset.h"

namespace quarrow::app {

ProjectTimeline ProjectTimeline::fresh(base::Uuid id, std::string name) {
    ProjectTimeline timeline;
    timeline.id = id;
    timeline.name = std::move(name);
    timeline.presetID = ExportPreset::defaultPreset().id;
    return timeline;
}

std::vector<ClipTransition> ProjectTimeline::transitions() const {
    std::vector<ClipTransition> list;
    list.reserve(clips.size());
    // The list matches `clips` index for index.
    for (const auto& clip : clips) list.push_back(clip.transition.value_or(transition));
    return list;
}

}  // namespace quarrow::app
