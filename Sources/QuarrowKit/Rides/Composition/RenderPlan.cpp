/*
 * Works out how far a transition has come and how strongly an overlay shows at a given time.
 */
#include "QuarrowKit/Rides/Composition/RenderPlan.h"

#include "QuarrowKit/Render/Easing.h"

namespace quarrow {

double RenderPlan::LaneTransition::progress(double at) const {
    const double length = range.upper - range.lower;
    // For a range of 2 to 4, time 2.5 gives 0.25 and time 5 gives 1.
    return length > 0 ? Easing::clamp01((at - range.lower) / length) : 1;
}

double RenderPlan::TimedOverlay::opacity(double at) const {
    if (!(from <= at && at < until)) return 0;
    if (!transition) return 1;
    const OverlayOpacity shares = overlayOpacity(transition->transition.kind, transition->transition.progress(at));
    return transition->incoming ? shares.in : shares.out;
}

}  // namespace quarrow
