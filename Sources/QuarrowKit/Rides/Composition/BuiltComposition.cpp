/*
 * Derives the playable range, the player item and the widgets at a given second from a finished
 * composition's fields.
 */
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"

#include "QuarrowKit/Rides/Composition/CompositionFactory.h"

namespace quarrow {

media::TimeRange BuiltComposition::timeRange() const {
    return {media::MediaTime(), CompositionFactory::mediaTime(duration)};
}

media::PlayerItem BuiltComposition::makePlayerItem() const {
    return {composition, videoComposition, audioMix, timeRange().end()};
}

std::vector<PlacedWidget> BuiltComposition::widgetsAt(double at) const {
    // Both bounds of a range count, so at a second shared by two groups the earlier in the list
    // wins.
    for (const PlacedWidgets& group : widgets) {
        if (!group.timeRange || group.timeRange->contains(at)) return group.items;
    }
    return {};
}

}  // namespace quarrow
