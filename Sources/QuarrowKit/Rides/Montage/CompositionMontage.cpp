/*
 * Builds a montage by laying out time first and filling tracks afterwards. MontageLayout decides
 * which clips are kept, when each starts and which lane it plays in; addLanes makes the tracks,
 * and placeRide or placePhoto puts each clip on its lane's track and returns a PlacedClip. The
 * layout's stretches then refer to these by position, and plannedStretch turns each into a render
 * plan with one or two lanes. Sound, titles and widget geometry are added from the same layout
 * before build takes over the composition.
 */
#include "QuarrowKit/Rides/Montage/CompositionMontage.h"

#include "Platform/Foundation/CheckedCast.h"

#include "QuarrowKit/Render/FrameDuration.h"
#include "QuarrowKit/Render/FrameInterpolator.h"
#include "QuarrowKit/Rides/Composition/BlankVideo.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"
#include "QuarrowKit/Rides/Montage/MontageAudio.h"
#include "QuarrowKit/Rides/Montage/MontageLayout.h"
#include "QuarrowKit/Rides/Montage/PhotoPreloader.h"
#include "QuarrowKit/Widgets/WidgetPainter.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace quarrow::CompositionFactory {
namespace {

// Photos decoded ahead of the compositor asking for them.
constexpr std::size_t kPreloadedPhotos = 4;
// Stills are decoded at most this much larger than the frame's longer side.
constexpr double kStillOversize = 1.5;

// Pointers borrowed from the composition. `video` is set for each lane; `audio` and `next` stay
// null when the layout does not ask for them or the composition refuses them, so check them before
// use.
struct LaneTracks {
    media::CompositionTrack* video = nullptr;
    media::CompositionTrack* audio = nullptr;
    media::CompositionTrack* next = nullptr;  // the slow-motion companion
};

// What the instructions and the result need of one kept clip.
struct PlacedClip {
    RenderPlan::Lane lane;
    std::shared_ptr<const OverlayRenderer> overlay;  // none for a photo
    LaneGeometry geometry;
};

std::vector<LaneTracks> addLanes(media::Composition& composition, const MontageLayout& layout) {
    std::vector<LaneTracks> lanes;
    for (std::size_t k = 0; k < layout.laneCount; ++k) {
        LaneTracks lane;
        lane.video = &detail::addVideoTrack(composition);
        // A lane goes without the tracks the composition refuses it.
        if (layout.rideSound) lane.audio = composition.addTrack(media::TrackKind::audio);
        if (layout.slowMotion) lane.next = composition.addTrack(media::TrackKind::video);
        lanes.push_back(lane);
    }
    return lanes;
}

// One speedometer scale for the whole montage, so the dial does not change from clip to clip. A
// maximum set in the overlay wins; otherwise it is the largest that gaugeMax gives for a kept
// ride, so rides at 60 and 90 share 90. Photos do not count, and a montage of photos alone falls
// back to the scale for speed 0.
double montageGaugeMax(const std::vector<MontageSegment>& segments, const MontageLayout& layout,
                       const OverlayConfig& overlay) {
    if (overlay.gaugeMax) return *overlay.gaugeMax;
    std::optional<double> top;
    for (const std::size_t index : layout.kept) {
        const MontageSegment& segment = segments[index];
        const auto ride = segment.ride();
        if (!ride) continue;
        // Pairs the clip's own time with its source range: a clip cut from 12 to 20 s maps 0 to 8
        // s onto them, so speeds outside the cut do not raise the scale.
        const TimeMap clip({0, segment.end() - segment.start()}, {segment.start(), segment.end()});
        const double gauge = gaugeMax(overlay, *ride->series(), clip);
        // The first ride sets the top by itself through value_or; later ones can only raise it.
        top = std::max(top.value_or(gauge), gauge);
    }
    return top.value_or(WidgetPainter::niceGaugeMax(0));
}

// The first photos, decoded ahead of the compositor asking for them.
void preloadPhotos(const std::vector<MontageSegment>& segments, const MontageLayout& layout, int maxPixel) {
    std::vector<std::shared_ptr<const Photo>> photos;
    for (const std::size_t index : layout.kept) {
        if (auto photo = segments[index].photo()) photos.push_back(std::move(photo));
        // Stops at the limit in timeline order, so the photos needed soonest are the ones decoded.
        if (photos.size() == kPreloadedPhotos) break;
    }
    if (!photos.empty()) PhotoPreloader::preload(std::move(photos), maxPixel);
}

// Blank footage fills the lane's track for as long as the photo is shown, and the picture itself
// comes from the plan's still. `start` and `duration` are montage seconds.
PlacedClip placePhoto(const MontageSegment& segment, const LaneTracks& tracks, double start, double duration,
                      int maxPixel, const base::Rect& frame) {
    BlankVideo::shared().insert(duration, *tracks.video, start);
    const ClosedRange shown{start, start + duration};
    PlacedClip clip;
    clip.lane.trackID = tracks.video->trackID();
    clip.lane.rect = frame;
    clip.lane.framing = std::make_shared<FramingRef>(segment.framing());
    clip.lane.adjust = std::make_shared<AdjustRef>(segment.adjust());
    std::optional<PhotoMotion> motion;
    // The zoom runs over the photo's whole time on screen, transitions included; without it the
    // still has no motion.
    if (segment.slowZoom()) motion = PhotoMotion{shown, PhotoMotion::slowZoomEnd};
    clip.lane.still = RenderPlan::Still{segment.photo(), maxPixel, motion};
    // The geometry gets the same framing and adjust references as the lane, not new ones, so both
    // refer to one set of values.
    clip.geometry = {frame, segment.photo()->pixelSize(), clip.lane.framing, clip.lane.adjust, shown};
    return clip;
}

// Holds references to the overlay and the insets, so it must not outlive the arguments of the
// montage call it is made in.
struct OverlaySettings {
    const OverlayConfig& overlay;
    MontageMetrics metrics;
    double gaugeMax;
    base::Size renderSize;
    const Insets& safeInsets;
};

// The segment must have both a ride and a warp, as both are dereferenced unchecked; montage calls
// this only for segments with a ride. `start` is the clip's first second on the montage's time
// line.
PlacedClip placeRide(const MontageSegment& segment, const MontageLayout::ClipMarks& marks, const LaneTracks& tracks,
                     double start, const OverlaySettings& settings, const base::Rect& frame,
                     std::vector<FileWarning>& soundWarnings) {
    const auto ride = segment.ride();
    const ClipWarp& warp = *segment.warp();
    // Either of the audio and companion tracks may be null here. Sound problems are collected in
    // `soundWarnings`, which all rides of the montage share.
    std::optional<SlowMotionFrames> slow =
        insert(*ride, warp, *tracks.video, tracks.audio, tracks.next, start, soundWarnings);
    // Moved from clip time to montage time: for a clip placed at 10 s the map is shifted by 10,
    // and the overlay and the clock below both use the shifted one.
    const TimeMap map = warp.map().shifted(start);

    const bool sinceRideStart = settings.metrics == MontageMetrics::sinceRideStart;
    // For a clip cut from 120 to 150 s, trip values count from 120 and the route covers 120 to 150
    // when metrics restart per clip; since the ride's start, they count from 0 and the route runs
    // to the ride's end.
    const double tripStart = sinceRideStart ? 0 : segment.start();
    const double routeEnd = sinceRideStart ? ride->duration() : segment.end();
    PlacedClip clip;
    clip.overlay = singleOverlay(*ride, map, tripStart, {tripStart, routeEnd}, settings.gaugeMax, settings.overlay,
                                 settings.renderSize, settings.safeInsets);

    // std::max keeps the range's upper bound from falling below its lower one if the segment ends
    // before it starts.
    LaneClock clock(map, ride.get(), ClosedRange{segment.start(), std::max(segment.start(), segment.end())});
    clock.punches = marks.punches;
    clock.rushes = marks.rushes;
    clock.flashes = marks.flashes;
    clock.slowMotion = std::move(slow);

    clip.lane.trackID = tracks.video->trackID();
    clip.lane.rect = frame;
    clip.lane.orientation = ride->orientation();
    clip.lane.framing = std::make_shared<FramingRef>(segment.framing());
    clip.lane.adjust = std::make_shared<AdjustRef>(segment.adjust());
    clip.lane.clock = std::move(clock);
    clip.geometry = {frame, ride->displaySize(), clip.lane.framing, clip.lane.adjust,
                     ClosedRange{start, start + segment.duration()}};
    return clip;
}

// Shown throughout its stretch, fading with its clip through a transition.
RenderPlan::TimedOverlay timedOverlay(std::shared_ptr<const OverlayRenderer> renderer,
                                      std::optional<RenderPlan::TimedOverlay::Fade> fade) {
    RenderPlan::TimedOverlay overlay;
    overlay.renderer = std::move(renderer);
    overlay.transition = fade;
    return overlay;
}

// Outside a transition the stretch has one lane and one overlay. With an incoming clip, the
// outgoing lane comes first and the incoming one second, and each overlay gets a fade over the
// same transition, flagged false for the outgoing clip and true for the incoming. Photos add no
// overlay.
PlannedStretch plannedStretch(const MontageLayout::Stretch& stretch, const std::vector<PlacedClip>& clips,
                              base::Size renderSize) {
    const PlacedClip& shown = clips[stretch.clip];
    std::vector<RenderPlan::Lane> lanes{shown.lane};
    std::vector<RenderPlan::TimedOverlay> overlays;
    if (!stretch.incoming) {
        if (shown.overlay) overlays.push_back(timedOverlay(shown.overlay, std::nullopt));
    } else {
        const PlacedClip& incoming = clips[*stretch.incoming];
        const RenderPlan::LaneTransition transition{stretch.transition, {stretch.start, stretch.end}};
        lanes.push_back(incoming.lane);
        // Set on the copy in `lanes`, not on the placed clip, so the same clip appears without the
        // transition in its later stretches.
        lanes.back().transition = transition;
        if (shown.overlay)
            overlays.push_back(timedOverlay(shown.overlay, RenderPlan::TimedOverlay::Fade{transition, false}));
        if (incoming.overlay)
            overlays.push_back(timedOverlay(incoming.overlay, RenderPlan::TimedOverlay::Fade{transition, true}));
    }
    // Start and end are converted separately, so a stretch that ends where the next one starts
    // gets exactly the same media time and leaves no gap.
    return {media::TimeRange::fromStartEnd(mediaTime(stretch.start), mediaTime(stretch.end)),
            std::make_shared<RenderPlan>(renderSize, std::move(lanes), std::move(overlays), std::vector<base::Rect>{})};
}

}  // namespace

BuiltComposition montage(const std::vector<MontageSegment>& segments, const OverlayConfig& overlay,
                         base::Size renderSize, std::optional<double> maxFPS, const Insets& safeInsets,
                         double startFade, double endFade, MontageMetrics metrics, const std::optional<MusicBed>& music,
                         const MusicSettings& musicSettings) {
    const MontageLayout layout = MontageLayout::make(segments, startFade, endFade);
    auto composition = std::make_shared<media::Composition>();
    const std::vector<LaneTracks> lanes = addLanes(*composition, layout);
    // Loading the interpolator takes a while: it starts before the first frame is asked for.
    if (layout.slowMotion) FrameInterpolator::shared(renderSize)->start();

    const OverlaySettings overlaySettings{overlay, metrics, montageGaugeMax(segments, layout, overlay), renderSize,
                                          safeInsets};
    // Based on the longer side, so it holds for portrait frames too: 1920 × 1080 and 1080 × 1920
    // both give 2880 pixels.
    const int maxPixel =
        base::clampedCast<int>(std::ceil(std::max(renderSize.width, renderSize.height) * kStillOversize));
    const base::Rect frame{0, 0, renderSize.width, renderSize.height};
    std::vector<PlacedClip> clips;
    std::vector<FileWarning> soundWarnings;
    // `i` counts kept clips and indexes the timing, the lanes and `clips`; only layout.kept[i] is
    // a position in `segments`. Mixing the two goes wrong as soon as a short clip is dropped.
    for (std::size_t i = 0; i < layout.kept.size(); ++i) {
        const MontageSegment& segment = segments[layout.kept[i]];
        const LaneTracks& tracks = lanes[layout.lane(i)];
        const double start = layout.timing.starts[i];
        clips.push_back(segment.ride()
                            ? placeRide(segment, layout.clipMarks(segments, i), tracks, start, overlaySettings, frame,
                                        soundWarnings)
                            : placePhoto(segment, tracks, start, layout.timing.durations[i], maxPixel, frame));
    }
    preloadPhotos(segments, layout, maxPixel);

    std::vector<PlannedStretch> stretches;
    // A stretch names its clips by their position in `clips`, so all of them must be placed before
    // this loop.
    for (const MontageLayout::Stretch& stretch : layout.stretches) {
        stretches.push_back(plannedStretch(stretch, clips, renderSize));
    }

    const double total = layout.duration();
    std::vector<int> rideTrackIDs;
    for (const LaneTracks& lane : lanes) {
        if (lane.audio) rideTrackIDs.push_back(lane.audio->trackID());
    }
    // Has to run before build, because it may add the music track to the composition, which is
    // moved away there.
    std::shared_ptr<const media::AudioMix> audioMix =
        montageAudio(*composition, rideTrackIDs, layout.timing, total, layout.fade, music, musicSettings,
                     layout.soundLevels(segments));

    auto texts = std::make_shared<TextLayer>(renderSize, widgetArea(renderSize, safeInsets, 1),
                                             layout.textSpans(segments), overlay.accent.cgColor());
    texts->update(layout.titles(segments));

    std::vector<LaneGeometry> geometries;
    std::vector<PlacedWidgets> widgets;
    for (const PlacedClip& clip : clips) {
        geometries.push_back(clip.geometry);
        // Photos have no overlay, so `widgets` can be shorter than `geometries`; its entries are
        // matched by time range, not by index.
        if (clip.overlay) widgets.push_back(placedWidgets(clip.geometry.timeRange, *clip.overlay));
    }
    // Without a value here, no single track is named to time the frames.
    const std::optional<int> timingTrack =
        layout.timedByLaneZero ? std::optional(lanes.front().video->trackID()) : std::nullopt;
    const std::optional<FrameFade> fade = layout.fade.isNone() ? std::nullopt : std::optional(layout.fade);

    BuiltComposition built = build(std::move(composition), std::move(stretches), renderSize, total, overlay, safeInsets,
                                   frameDuration(layout.sourceRate, maxFPS), timingTrack, std::move(audioMix),
                                   std::move(geometries), fade, std::move(texts));
    built.widgets = std::move(widgets);
    // Measured at the overlay's widget scale, unlike the titles' area above, which is measured at
    // scale 1.
    built.widgetArea = widgetArea(renderSize, safeInsets, overlay.widgetScale());
    built.slowMotion = layout.slowMotion;
    built.warnings = std::move(soundWarnings);
    return built;
}

}  // namespace quarrow::CompositionFactory
