#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Media/AudioMix.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/MediaTime.h"
#include "QuarrowKit/Align/TimeMap.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Core/FileWarning.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/ClipWarp.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Render/Insets.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "QuarrowKit/Rides/Composition/LaneGeometry.h"
#include "QuarrowKit/Rides/Composition/RenderPlan.h"
#include "QuarrowKit/Rides/Composition/SlowMotionFrames.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/OverlayRenderer.h"
#include "QuarrowKit/Widgets/TextLayer.h"
#include "QuarrowKit/Widgets/TextOverlay.h"

#include <memory>
#include <optional>
#include <vector>

/// The composition builders: rides, photos and settings in, a `BuiltComposition` out, whose every frame the
/// overlay compositor draws from the plans built here. Stateless; safe from any thread, several builds at
/// once included. Times are seconds; where they become media times they are ticks of 1/90000 s, except
/// the source ranges cut from a chapter, which are taken in that track's own ticks so that a range starting
/// on a frame starts on it exactly.
namespace quarrow::CompositionFactory {

/// The time scale of composition times made from seconds.
inline constexpr std::int32_t kTimescale = 90000;

/// `seconds` in ticks of 1/90000 s.
media::MediaTime mediaTime(double seconds);

/// One stretch of a composition with the plan of its frames, still open for the finishing touches of
/// `build` (titles, logo, fade).
struct PlannedStretch {
    media::TimeRange timeRange;
    std::shared_ptr<RenderPlan> plan;
};

/// One ride clip with its widgets, titles and logo: the source range from `start` lasting `duration`
/// (both clamped to the ride, at least 0.1 s), framed, adjusted and in one lane. With `playback` (source
/// seconds) the composition spans that range instead, while the widgets still count from the clip's start
/// and draw its route. Throws `QuarrowError::exportFailed` when no video track can be made and the media
/// layer's errors when a chapter's picture cannot be inserted; a chapter's sound that cannot be inserted
/// leaves that chapter silent and is named in the composition's `warnings`.
BuiltComposition single(const std::shared_ptr<const Ride>& ride, double start, double duration,
                        const OverlayConfig& overlay, base::Size renderSize, std::optional<double> maxFPS,
                        const Insets& safeInsets, const Framing& framing, const ImageAdjustments& adjust,
                        std::optional<ClosedRange> playback, const std::vector<TextOverlay>& texts,
                        std::optional<base::Uuid> textKey);

/// The common ending of the builders: trims the tracks to `duration`, gives every plan the titles, the
/// logo and the fade, and makes the video composition with its overlay instructions.
BuiltComposition build(std::shared_ptr<media::Composition> composition, std::vector<PlannedStretch> stretches,
                       base::Size renderSize, double duration, const OverlayConfig& overlay, const Insets& safeInsets,
                       media::MediaTime frameDuration, std::optional<int> timingTrack,
                       std::shared_ptr<const media::AudioMix> audioMix, std::vector<LaneGeometry> lanes,
                       std::optional<FrameFade> fade, std::shared_ptr<TextLayer> texts);

/// Copies one ride clip, warped by its speed changes and freeze frames, into `video` (and `audio`) from
/// composition second `at`. Slowed pieces hold each source frame over its own stretch, with the following
/// frame in `next` over the same stretch; the spans of those stretches come back when `next` is given and
/// any was made. Throws the media layer's error of a failed picture insertion; a chapter whose sound cannot
/// be inserted plays silent and is added to `soundWarnings`.
std::optional<SlowMotionFrames> insert(const Ride& ride, const ClipWarp& warp, media::CompositionTrack& video,
                                       media::CompositionTrack* audio, media::CompositionTrack* next, double at,
                                       std::vector<FileWarning>& soundWarnings);

/// Copies the ride's pictures into `track` following `map` (composition → source seconds): each stretch
/// between two points plays its source stretch, at least one source frame (`frameDuration` seconds) long.
void insertWarped(const Ride& ride, const TimeMap& map, media::CompositionTrack& track, double frameDuration);

/// The whole ride as a bare composition of one video track and, when any chapter has sound, one audio
/// track. Throws as `single`; the chapters whose sound cannot be inserted go to `soundWarnings`.
std::shared_ptr<media::Composition> plain(const Ride& ride, std::vector<FileWarning>& soundWarnings);

/// Cuts every track of `composition` at `duration` seconds.
void trimTracks(media::Composition& composition, double duration);

/// The unit of sizes in a frame of `renderSize`: 1 at 1920 × 1080, 2 at 3840 × 2160.
double unit(base::Size renderSize);

/// The rectangle widgets are laid out in: the safe area within `safeInsets`, inside the frame, inset by
/// `scale` × 40 units on every side.
base::Rect widgetArea(base::Size renderSize, const Insets& safeInsets, double scale);

/// The top of the speed gauges in display units: the configuration's own when set, else a round value
/// above the series' top speed between the map's first and last source points.
double gaugeMax(const OverlayConfig& overlay, const TelemetrySeries& series, const TimeMap& map);

/// Whether a ride with `series` and `extras` has what a widget of `kind` shows (the data trace: of the
/// configuration's channel). The time gap and the rider label are never shown for a single ride.
bool hasDataFor(WidgetKind kind, const TelemetrySeries& series, const RideExtras& extras, const OverlayConfig& overlay);

/// The widget overlay of one ride clip: the widgets the configuration shows and the ride has data for, sized
/// by the render size and the configuration's scale, laid out in the widget area clear of the logo, with
/// the route map, elevation profile and data trace over `routeRange` (source seconds); a widget whose
/// route map, profile or trace cannot be made is left out. Trip values count from `clipStart`.
std::shared_ptr<const OverlayRenderer> singleOverlay(const Ride& ride, const TimeMap& timeMap, double clipStart,
                                                     std::pair<double, double> routeRange, double gaugeMax,
                                                     const OverlayConfig& overlay, base::Size renderSize,
                                                     const Insets& safeInsets);

/// The widgets of every lane of `renderer`, lane after lane, without its global items.
PlacedWidgets placedWidgets(std::optional<ClosedRange> timeRange, const OverlayRenderer& renderer);

namespace detail {

/// A new video track of `composition`. Throws `QuarrowError::exportFailed` ("cannot create video track")
/// when the composition gives none.
media::CompositionTrack& addVideoTrack(media::Composition& composition);

/// Copies the ride's source seconds `start` … `start` + `length` (a negative start counting as 0) from its
/// chapters into `video` (when given), and into `audio` where the chapter has sound, from composition time
/// `cursor`; returns the cursor after the copied material, which advances by the pictures' length. A
/// chapter without sound leaves a silent gap in step with the picture; a failed sound insertion does the
/// same and adds the chapter's file and the reason to `soundWarnings` (which `audio` requires: throws
/// std::invalid_argument without it), a failed picture insertion throws.
media::MediaTime copySourceRange(const Ride& ride, double start, double length, media::CompositionTrack* video,
                                 media::CompositionTrack* audio, media::MediaTime cursor,
                                 std::vector<FileWarning>* soundWarnings);

}  // namespace detail
}  // namespace quarrow::CompositionFactory
