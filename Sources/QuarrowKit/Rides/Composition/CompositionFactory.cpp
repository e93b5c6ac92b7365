/*
 * Turns ride material and overlay settings into a composition that can be played and exported. The
 * single-clip path clamps its ranges, copies the source into new tracks, and builds one render
 * plan holding the lane, widgets, titles and logo. The general path takes tracks and plans made by
 * its caller and adds the common parts. Both trim the tracks to the final length and wrap each
 * planned stretch in an instruction for the overlay compositor. Instructions share their plans by
 * pointer, and the framing and adjustment boxes are shared between plan and lane geometry.
 */
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"

#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Render/FrameDuration.h"
#include "QuarrowKit/Rides/Composition/OverlayCompositor.h"
#include "QuarrowKit/Rides/Composition/OverlayInstruction.h"
#include "QuarrowKit/Widgets/LogoPainter.h"
#include "QuarrowKit/Widgets/WidgetPainter.h"

#include <algorithm>
#include <cmath>

namespace quarrow::CompositionFactory {
namespace {

media::Size pixelSize(base::Size size) {
    return {base::clampedRound<int>(size.width), base::clampedRound<int>(size.height)};
}

std::shared_ptr<const media::VideoComposition> videoComposition(media::MediaTime frameDuration, base::Size renderSize,
                                                                const std::vector<PlannedStretch>& stretches,
                                                                int timingTrack) {
    auto video = std::make_shared<media::VideoComposition>();
    video->frameDuration = frameDuration;
    video->renderSize = pixelSize(renderSize);
    for (const PlannedStretch& stretch : stretches) {
        video->instructions.push_back(std::make_shared<OverlayInstruction>(stretch.timeRange, stretch.plan));
    }
    video->sourceTrackIDForFrameTiming = timingTrack;
    // The compositor is made on demand by this factory, once per call, and is told what it will be
    // used for.
    video->customCompositor = [](media::CompositorUse use) { return std::make_shared<OverlayCompositor>(0, use); };
    return video;
}

// Gives nothing both when no logo is configured and when the painter finds no place for it, so
// callers need to test just one result.
std::optional<RenderPlan::Logo> placedLogo(const OverlayConfig& overlay, base::Size renderSize,
                                           const Insets& safeInsets) {
    if (!overlay.logo) return std::nullopt;
    std::optional<LogoPainter::Placed> placed = LogoPainter::place(*overlay.logo, renderSize, safeInsets);
    if (!placed) return std::nullopt;
    return RenderPlan::Logo{placed->image, placed->rect};
}

double frameRate(media::MediaTime frameDuration) { return 1 / frameDuration.seconds(); }

}  // namespace

media::CompositionTrack& detail::addVideoTrack(media::Composition& composition) {
    media::CompositionTrack* track = composition.addTrack(media::TrackKind::video);
    if (!track) throw QuarrowError::exportFailed("cannot create video track");
    return *track;
}

media::MediaTime mediaTime(double seconds) { return media::MediaTime::fromSeconds(seconds, kTimescale); }

BuiltComposition single(const std::shared_ptr<const Ride>& ride, double start, double duration,
                        const OverlayConfig& overlay, base::Size renderSize, std::optional<double> maxFPS,
                        const Insets& safeInsets, const Framing& framing, const ImageAdjustments& adjust,
                        std::optional<ClosedRange> playback, const std::vector<TextOverlay>& texts,
                        std::optional<base::Uuid> textKey) {
    const double rideLength = ride->duration();
    const double clipStart = std::max(0.0, std::min(start, rideLength));
    // In a ride of 100 s, start 95 and duration 10 give a clip of 5 s. A start of 120 is pulled
    // back to 100, and the 0.1 s minimum then puts the clip's end at 100.1.
    const double clipLength = std::max(std::min(duration, rideLength - clipStart), 0.1);
    const double clipEnd = clipStart + clipLength;

    auto composition = std::make_shared<media::Composition>();
    media::CompositionTrack& video = detail::addVideoTrack(*composition);
    // The playback range is limited in the same way as the clip: 90 to 110 in a ride of 100 s
    // plays 10 s from second 90. Without one, the clip itself is played.
    const double playStart = std::max(0.0, std::min(playback ? playback->lower : clipStart, rideLength));
    const double playLength =
        std::max(std::min(rideLength - playStart, playback ? playback->upper - playback->lower : clipLength), 0.1);
    // Stays null for a ride without sound, and the copy below then moves pictures only.
    media::CompositionTrack* audio = ride->hasAudio() ? composition->addTrack(media::TrackKind::audio) : nullptr;
    std::vector<FileWarning> soundWarnings;
    detail::copySourceRange(*ride, playStart, playLength, &video, audio, media::MediaTime(), &soundWarnings);

    // Maps composition seconds to ride seconds at normal speed: with playStart 30, composition
    // second 2 is ride second 32.
    const TimeMap playMap({0, playLength}, {playStart, playStart + playLength});
    // The gauge is scaled by the clip and not by the playback range, so its top is the same
    // whichever part of the ride is played.
    const double gauge = gaugeMax(overlay, *ride->series(), TimeMap({0, clipLength}, {clipStart, clipEnd}));
    const std::shared_ptr<const OverlayRenderer> renderer =
        singleOverlay(*ride, playMap, clipStart, {clipStart, clipEnd}, gauge, overlay, renderSize, safeInsets);
    // One box each for framing and adjustments goes into both the render lane and the lane
    // geometry below. Copying the values instead would cut the editors' changes off from the drawn
    // frames.
    auto framingBox = std::make_shared<FramingRef>(framing);
    auto adjustBox = std::make_shared<AdjustRef>(adjust);
    const base::Rect frame{0, 0, renderSize.width, renderSize.height};

    RenderPlan::Lane lane;
    lane.trackID = video.trackID();
    lane.rect = frame;
    lane.orientation = ride->orientation();
    lane.framing = framingBox;
    lane.adjust = adjustBox;
    lane.clock = LaneClock(playMap, ride.get(), ClosedRange{clipStart, clipEnd});
    RenderPlan::TimedOverlay widgets;
    widgets.renderer = renderer;
    auto plan = std::make_shared<RenderPlan>(renderSize, std::vector{std::move(lane)}, std::vector{widgets},
                                             std::vector<base::Rect>{});

    TextLayer::Span span{textKey, {0, playLength}, playStart, std::nullopt};
    auto textLayer = std::make_shared<TextLayer>(renderSize, widgetArea(renderSize, safeInsets, 1), std::vector{span},
                                                 overlay.accent.cgColor());
    // The same titles are handed over whatever key is asked for, since there is just one clip.
    textLayer->update([&texts](const std::optional<base::Uuid>&) { return texts; });

    const media::MediaTime frameDuration = quarrow::frameDuration(ride->frameRate(), maxFPS);
    LaneGeometry geometry{frame, ride->displaySize(), framingBox, adjustBox, std::nullopt};
    // Source ranges are cut in the tracks' own ticks, so the copied material can end slightly past
    // playLength.
    trimTracks(*composition, playLength);
    // The plan is already shared by pointer, so titles and logo set here reach the instruction
    // made from it below.
    plan->texts = textLayer;
    plan->logo = placedLogo(overlay, renderSize, safeInsets);

    const std::vector<PlannedStretch> stretches{{media::TimeRange::fromStartEnd({}, mediaTime(playLength)), plan}};
    BuiltComposition built;
    built.videoComposition = videoComposition(frameDuration, renderSize, stretches, video.trackID());
    built.composition = std::move(composition);
    built.duration = playLength;
    built.renderSize = renderSize;
    built.frameRate = frameRate(frameDuration);
    built.lanes = {geometry};
    // A group without a time range matches every second, so these widgets are found throughout the
    // composition.
    built.widgets = {placedWidgets(std::nullopt, *renderer)};
    built.widgetArea = widgetArea(renderSize, safeInsets, overlay.widgetScale());
    built.texts = textLayer;
    built.warnings = std::move(soundWarnings);
    return built;
}

// Takes over the tracks, stretches and lanes, and changes the plans in place, so whoever else
// holds a plan sees the additions. The result's widgets, widget area, slow motion flag and
// warnings keep their defaults here.
BuiltComposition build(std::shared_ptr<media::Composition> composition, std::vector<PlannedStretch> stretches,
                       base::Size renderSize, double duration, const OverlayConfig& overlay, const Insets& safeInsets,
                       media::MediaTime frameDuration, std::optional<int> timingTrack,
                       std::shared_ptr<const media::AudioMix> audioMix, std::vector<LaneGeometry> lanes,
                       std::optional<FrameFade> fade, std::shared_ptr<TextLayer> texts) {
    // Has to come before the composition is moved into the result, which leaves this pointer
    // empty.
    trimTracks(*composition, duration);
    const std::optional<RenderPlan::Logo> logo = placedLogo(overlay, renderSize, safeInsets);
    for (PlannedStretch& stretch : stretches) {
        // An absent title layer, logo or fade leaves whatever the plan already carries, rather
        // than clearing it.
        if (texts) stretch.plan->texts = texts;
        if (logo) stretch.plan->logo = logo;
        if (fade) stretch.plan->fade = fade;
    }
    BuiltComposition built;
    built.videoComposition = videoComposition(frameDuration, renderSize, stretches, timingTrack.value_or(0));
    built.composition = std::move(composition);
    built.audioMix = std::move(audioMix);
    built.duration = duration;
    built.renderSize = renderSize;
    built.frameRate = frameRate(frameDuration);
    built.lanes = std::move(lanes);
    built.texts = std::move(texts);
    return built;
}

// Copies the ride from second 0 over its full duration, with no render plan or video composition
// attached.
std::shared_ptr<media::Composition> plain(const Ride& ride, std::vector<FileWarning>& soundWarnings) {
    auto composition = std::make_shared<media::Composition>();
    media::CompositionTrack& video = detail::addVideoTrack(*composition);
    media::CompositionTrack* audio = ride.hasAudio() ? composition->addTrack(media::TrackKind::audio) : nullptr;
    detail::copySourceRange(ride, 0, ride.duration(), &video, audio, media::MediaTime(), &soundWarnings);
    return composition;
}

void trimTracks(media::Composition& composition, double duration) {
    const media::MediaTime end = mediaTime(duration);
    for (media::CompositionTrack* track : composition.tracks()) {
        const media::MediaTime trackEnd = track->timeRange().end();
        // Only material past the end is removed; a shorter track is not extended. For a duration
        // of 2.5 the cut is at tick 225000.
        if (trackEnd > end) track->removeTimeRange(media::TimeRange::fromStartEnd(end, trackEnd));
    }
}

// 2073600 is 1920 × 1080. The root of the area ratio makes the unit independent of orientation:
// 1080 × 1920 also gives 1, and 1280 × 720 gives about 0.67.
double unit(base::Size renderSize) { return std::sqrt(renderSize.width * renderSize.height / 2073600); }

base::Rect widgetArea(base::Size renderSize, const Insets& safeInsets, double scale) {
    const double w = renderSize.width;
    const double h = renderSize.height;
    // Insets are fractions of the frame. At 1920 × 1080 with 0.1 at top and bottom, the safe area
    // starts at y 108 and is 864 high; at scale 1 the margin of 40 leaves y 148 and height 784.
    const base::Rect safe{safeInsets.left * w, safeInsets.top * h, (1 - safeInsets.left - safeInsets.right) * w,
                          (1 - safeInsets.top - safeInsets.bottom) * h};
    const double margin = scale * 40 * unit(renderSize);
    // Intersecting with the frame first keeps negative insets from pushing the area outside it.
    return safe.intersection({0, 0, w, h}).insetBy(margin, margin);
}

double gaugeMax(const OverlayConfig& overlay, const TelemetrySeries& series, const TimeMap& map) {
    // A configured top is returned as it is, with neither unit conversion nor rounding.
    if (overlay.gaugeMax) return *overlay.gaugeMax;
    double top = 0;
    if (series.isValid()) {
        const auto [from, to] = map.sourceBounds();
        const IndexRange range = series.indexRange(from, to);
        const std::vector<double>& speeds = series.speed();
        // The index range includes its upper bound, and the size test ends the loop early where
        // the speed list is shorter. Without a valid series the top stays 0.
        for (std::size_t i = range.lower; i <= range.upper && i < speeds.size(); ++i) top = std::max(top, speeds[i]);
    }
    // The speed is converted to display units before rounding, because a value that is round in
    // one unit need not be round in another.
    return WidgetPainter::niceGaugeMax(speed(overlay.units, top));
}

}  // namespace quarrow::CompositionFactory
