/*
 * Takes a snapshot of the model values the montage depends on, so that two keys can be compared to
 * tell whether to rebuild. One pass over the timeline gives clips, transitions and adjust one
 * entry per clip, so an index means the same clip in all three.
 */
#include "TimelineWorkspace/TimelineBuildKey.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"

namespace quarrow::app {

TimelineBuildKey timelineBuildKey(const AppModel& model) {
    TimelineBuildKey key;
    const auto& clips = model.timeline();
    key.clips.reserve(clips.size());
    key.transitions.reserve(clips.size());
    key.adjust.reserve(clips.size());
    for (const TimelineClip& clip : clips) {
        const auto ride = model.item(clip.sourceID);
        key.clips.push_back(
            {clip.sourceID, ride ? ride->ride() : nullptr, clip.start, clip.end, clip.slowZoom, clip.effects});
        key.transitions.push_back(clip.transition.value_or(model.defaultTransition()));
        if (const auto picture = model.photo(clip.sourceID)) {
            key.adjust.push_back(model.look().combined(picture->adjust()));
        } else if (ride) {
            key.adjust.push_back(model.look().combined(ride->adjust()));
        } else {
            // A clip with neither photo nor ride still gets an entry, which keeps the three lists
            // aligned.
            key.adjust.push_back(ImageAdjustments::identity());
        }
    }
    key.overlay = model.overlay();
    key.presetID = model.presetID();
    key.startFade = model.startFade();
    key.endFade = model.endFade();
    key.metrics = model.montageMetrics();
    if (model.music()) key.music = model.music()->url;
    key.musicSettings = model.musicSettings();
    return key;
}

}  // namespace quarrow::app
