/*
 * Turns one ride into a player item for the mark editor. The ride's plain composition gets a
 * render plan with a single lane filling the frame, and one stretch applies that plan from start
 * to end. The render size is worked out first, since the lane, the plan and the build all use it.
 */
#include "CompareWorkspace/MarkPlayback.h"

#include "QuarrowKit/Render/FrameDuration.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app {

base::Size markPlayerRenderSize(base::Size displaySize) {
    const double w = std::max(displaySize.width, 2.0);
    const double h = std::max(displaySize.height, 2.0);
    // Capping the scale at 1 keeps small pictures at their size: 3840 × 2160 gives 1/3 and so 1280
    // × 720, while 640 × 480 stays.
    const double scale = std::min(1280 / std::max(w, h), 1.0);
    // Rounding half the side and doubling it makes the result even: 719.5 / 2 rounds to 360 and
    // gives 720.
    const auto even = [scale](double side) { return std::max(2.0, 2 * std::round(side * scale / 2)); };
    return {even(w), even(h)};
}

media::PlayerItem markPlayerItem(const std::shared_ptr<const Ride>& ride) {
    std::vector<FileWarning> soundWarnings;
    std::shared_ptr<media::Composition> composition = CompositionFactory::plain(*ride, soundWarnings);
    const base::Size renderSize = markPlayerRenderSize(ride->displaySize());
    const base::Rect frame{0, 0, renderSize.width, renderSize.height};
    const int videoTrack = composition->tracks(media::TrackKind::video).front()->trackID();

    RenderPlan::Lane lane;
    lane.trackID = videoTrack;
    lane.rect = frame;
    lane.orientation = ride->orientation();
    lane.framing = std::make_shared<FramingRef>(Framing::centered());
    lane.adjust = std::make_shared<AdjustRef>(ImageAdjustments::identity());
    auto plan = std::make_shared<RenderPlan>(renderSize, std::vector{lane}, std::vector<RenderPlan::TimedOverlay>{},
                                             std::vector<base::Rect>{});
    // Read before the composition is moved into `build`, which needs the length as well.
    const double duration = composition->duration().seconds();
    std::vector<CompositionFactory::PlannedStretch> stretches{
        {media::TimeRange::fromStartEnd({}, CompositionFactory::mediaTime(duration)), plan}};
    LaneGeometry geometry{frame, ride->displaySize(), lane.framing, lane.adjust, std::nullopt};
    const BuiltComposition built = CompositionFactory::build(
        std::move(composition), std::move(stretches), renderSize, duration, OverlayConfig(), Insets(),
        frameDuration(ride->frameRate(), std::nullopt), videoTrack, nullptr, {geometry}, std::nullopt, nullptr);
    return built.makePlayerItem();
}

}  // namespace quarrow::app
