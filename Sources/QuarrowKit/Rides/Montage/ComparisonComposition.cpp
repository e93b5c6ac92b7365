/*
 * Builds the composition that shows two rides side by side. Footage is first copied into two video
 * tracks, with at most one ride's sound; the time maps from `compareMaps` then drive the length,
 * the widgets and the lane clocks. Each ride becomes one lane of a single plan that serves the
 * whole duration, and `build` wraps tracks, plan and lane geometry into the result. Index 0 stands
 * for ride A and 1 for ride B throughout.
 */
#include "QuarrowKit/Rides/Montage/ComparisonComposition.h"

#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Render/Comparison.h"
#include "QuarrowKit/Render/FrameDuration.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"
#include "QuarrowKit/Rides/Montage/ComparisonOverlay.h"

#include <algorithm>
#include <array>

namespace quarrow::CompositionFactory {

BuiltComposition compare(const Ride& a, const Ride& b, const RideAlignment& alignment, CompareMode mode,
                         CompareLayout layout, const OverlayConfig& overlay, base::Size renderSize,
                         std::optional<double> maxFPS, const Insets& safeInsets, CompareAudio audio,
                         const std::pair<std::string, std::string>& names, std::optional<double> maxDuration,
                         const std::pair<Framing, Framing>& framings,
                         const std::pair<ImageAdjustments, ImageAdjustments>& adjustments) {
    auto composition = std::make_shared<media::Composition>();
    media::CompositionTrack* videoA = composition->addTrack(media::TrackKind::video);
    media::CompositionTrack* videoB = composition->addTrack(media::TrackKind::video);
    if (!videoA || !videoB) throw QuarrowError::exportFailed("cannot create video tracks");
    const std::array<const Ride*, 2> rides{&a, &b};
    // The index of the ride to be heard, or nothing. The sound track is made only if that ride has
    // audio, so `sound` may be null even when an index is given.
    const std::optional<std::size_t> heard = compareSound(mode, audio);
    media::CompositionTrack* sound =
        heard && rides[*heard]->hasAudio() ? composition->addTrack(media::TrackKind::audio) : nullptr;
    // An empty `heard` equals neither index, so both rides then get null and are copied without
    // sound.
    const auto soundOf = [&](std::size_t ride) { return heard == ride ? sound : nullptr; };

    const RideAlignment::TimeMaps maps = compareMaps(alignment, mode, maxDuration);
    // A's map sets the length for both rides and for the plan's one stretch.
    const double duration = maps.a.duration();
    std::vector<FileWarning> soundWarnings;
    detail::copySourceRange(a, alignment.aStart, duration, videoA, soundOf(0), {}, &soundWarnings);
    if (mode == CompareMode::race) {
        detail::copySourceRange(b, alignment.bStart, duration, videoB, soundOf(1), {}, &soundWarnings);
    } else {
        // The last argument is B's frame duration: 1/30 s at 30 fps. The floor of 1 fps keeps a
        // rate of zero from dividing by zero. No sound track is passed on this path.
        insertWarped(b, maps.b, *videoB, 1 / std::max(b.frameRate(), 1.0));
    }

    const CompareLanes split = compareLanes(renderSize, layout);
    const std::shared_ptr<const OverlayRenderer> widgets =
        compareOverlay(a, b, maps, split.lanes, layout, overlay, renderSize, safeInsets, names, alignment);

    const std::array<const media::CompositionTrack*, 2> tracks{videoA, videoB};
    const std::array<const TimeMap*, 2> timeMaps{&maps.a, &maps.b};
    const std::array<const Framing*, 2> framing{&framings.first, &framings.second};
    const std::array<const ImageAdjustments*, 2> adjust{&adjustments.first, &adjustments.second};
    std::vector<RenderPlan::Lane> lanes;
    std::vector<LaneGeometry> geometry;
    for (std::size_t i = 0; i < 2; ++i) {
        // The same two boxes go into the lane and into its geometry entry, so a change made
        // through one is seen through the other.
        auto framingBox = std::make_shared<FramingRef>(*framing[i]);
        auto adjustBox = std::make_shared<AdjustRef>(*adjust[i]);
        const auto [from, to] = timeMaps[i]->sourceBounds();
        RenderPlan::Lane lane;
        lane.trackID = tracks[i]->trackID();
        lane.rect = split.lanes[i];
        lane.orientation = rides[i]->orientation();
        lane.framing = framingBox;
        lane.adjust = adjustBox;
        // The upper bound is raised to the lower one if need be, so the range is never reversed:
        // bounds of 5 and 4 become 5 to 5.
        lane.clock = LaneClock(*timeMaps[i], rides[i], ClosedRange{from, std::max(to, from)});
        lanes.push_back(std::move(lane));
        geometry.push_back({split.lanes[i], rides[i]->displaySize(), framingBox, adjustBox, std::nullopt});
    }
    // Keeps the default endless window and has no transition, so its opacity is 1 at every time.
    RenderPlan::TimedOverlay shown;
    shown.renderer = widgets;
    auto plan =
        std::make_shared<RenderPlan>(renderSize, std::move(lanes), std::vector{shown}, std::vector{split.divider});

    std::vector<PlannedStretch> stretches{{media::TimeRange::fromStartEnd({}, mediaTime(duration)), plan}};
    BuiltComposition built = build(std::move(composition), std::move(stretches), renderSize, duration, overlay,
                                   safeInsets, frameDuration(a.frameRate(), maxFPS), tracks[0]->trackID(), nullptr,
                                   std::move(geometry), std::nullopt, nullptr);
    // Set after `build`, which is not given the warnings gathered while copying.
    built.warnings = std::move(soundWarnings);
    return built;
}

}  // namespace quarrow::CompositionFactory
