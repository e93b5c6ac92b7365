/*
 * Turns a playhead on the montage into a time in a clip's ride and back, and picks the times and
 * clips to show. Ride conversions go through warp(), which needs a timing that fits the model's
 * current timeline; the clip's scheduled start is subtracted on the way in and added on the way
 * out. An empty optional means there is nowhere to go. Nothing is cached here, and the two select
 * functions are the ones that write to the model.
 */
#include "TimelineWorkspace/TimelineMapping.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"

#include <algorithm>

namespace quarrow::app::timeline {
namespace {

// Ride times this close outside a warp's range still count as inside: a moment taken from the warp's own
// ends must map back after rounding.
constexpr double kSlack = 1e-9;
// Seeking exactly onto a frame boundary may draw the frame before; this lands inside the wanted one.
constexpr double kPastFrameEdge = 0.001;
// The longest way into a lane that showing it to crop goes, and the least room it leaves before its end.
constexpr double kLaneShowMost = 1.5;
constexpr double kLaneShowEndRoom = 0.05;
// The longest way into a text that showing it goes.
constexpr double kTextShowMost = 0.5;

bool within(const ClipWarp& warp, double rideTime) {
    return rideTime >= warp.start() - kSlack && rideTime <= warp.end() + kSlack;
}

// A timing can be older than the timeline it is used with, so the index is checked against the
// clips and both schedule lists before anything is read by it.
bool onSchedule(const AppModel& model, const MontageTiming& timing, std::size_t index) {
    return index < model.timeline().size() && index < timing.starts.size() && index < timing.durations.size();
}

}  // namespace

MontageTiming schedule(const AppModel& model) {
    const TimelineSet& set = TimelineSet::of(model);
    return MontageTiming(set.timelineDurations(), set.workingTransitions());
}

std::optional<std::size_t> clipIndex(const AppModel& model, const std::optional<base::Uuid>& clipID) {
    if (!clipID) return std::nullopt;
    const auto& clips = model.timeline();
    const auto found = std::ranges::find(clips, *clipID, &TimelineClip::id);
    if (found == clips.end()) return std::nullopt;
    return static_cast<std::size_t>(found - clips.begin());
}

std::optional<std::size_t> selectedClipIndex(const AppModel& model) { return clipIndex(model, model.selectedClipID()); }

std::optional<ClipWarp> warp(const AppModel& model, const MontageTiming& timing, std::size_t index) {
    if (!onSchedule(model, timing, index)) return std::nullopt;
    const TimelineClip& clip = model.timeline()[index];
    const auto ride = model.item(clip.sourceID);
    if (!ride) return std::nullopt;
    // The play length comes from the schedule, not from end minus start, because beat snapping can
    // change it; the ride's duration is the limit.
    return ClipWarp::forPlaying(clip.start, timing.durations[index], clip.effects, ride->ride()->duration());
}

std::optional<double> playheadRideTime(const AppModel& model, const MontageTiming& timing, std::size_t index,
                                       double playhead) {
    const auto clipWarp = warp(model, timing, index);
    if (!clipWarp) return std::nullopt;
    const double local = playhead - timing.starts[index];
    if (local < 0 || local > timing.durations[index]) return std::nullopt;
    return clipWarp->map().source(local);
}

double clipOffset(const ClipWarp& warp, double rideTime) {
    if (!within(warp, rideTime)) return 0;
    // Rounding and the slack can put the mapped time slightly outside the clip. The inner max
    // keeps the upper bound from going below 0, as std::clamp needs its bounds in order.
    return std::clamp(warp.map().composition(rideTime), 0.0, std::max(warp.duration(), 0.0));
}

std::optional<double> showRideTime(const AppModel& model, const MontageTiming& timing, std::size_t index,
                                   double rideTime) {
    const auto clipWarp = warp(model, timing, index);
    if (!clipWarp) return std::nullopt;
    return timing.starts[index] + clipOffset(*clipWarp, rideTime) + kPastFrameEdge;
}

std::vector<ClipEffects> clipEffects(const std::vector<TimelineClip>& clips) {
    std::vector<ClipEffects> effects;
    effects.reserve(clips.size());
    for (const auto& clip : clips) effects.push_back(clip.effects);
    return effects;
}

std::optional<double> pendingShowTime(const AppModel& model, const ShownMoment& moment, double builtDuration) {
    const auto index = clipIndex(model, moment.clipID);
    if (!index) return std::nullopt;
    // The schedule is worked out afresh because the clip may have moved or changed length since
    // the moment was noted.
    const MontageTiming timing = schedule(model);
    const auto clipWarp = warp(model, timing, *index);
    // Outside the range there is no answer here, where clipOffset falls back to the clip's start:
    // a rebuild has its own target to keep.
    if (!clipWarp || !within(*clipWarp, moment.rideTime)) return std::nullopt;
    return std::min(timing.starts[*index] + clipWarp->map().composition(moment.rideTime) + kPastFrameEdge,
                    builtDuration);
}

std::optional<SelectedLane> selectedLane(const AppModel& model, const BuiltComposition* built) {
    if (!built) return std::nullopt;
    const auto index = selectedClipIndex(model);
    if (!index) return std::nullopt;
    const TimelineSet& set = TimelineSet::of(model);
    const auto lengths = set.timelineDurations();
    const auto& clips = model.timeline();
    if (*index >= lengths.size() || !set.makesSegment(clips[*index], lengths[*index])) return std::nullopt;
    // Counts the kept clips before the selected one. With the second of four clips dropped and the
    // fourth selected, clips 0 and 2 count, so its lane is 2.
    std::size_t lane = 0;
    for (std::size_t i = 0; i < *index; ++i) {
        if (set.makesSegment(clips[i], lengths[i])) ++lane;
    }
    if (lane >= built->lanes.size()) return std::nullopt;
    return SelectedLane{*index, built->lanes[lane]};
}

std::optional<double> laneShowTime(const LaneGeometry& lane) {
    if (!lane.timeRange) return std::nullopt;
    const double lo = lane.timeRange->lower;
    const double hi = lane.timeRange->upper;
    // A lane from 2 to 10 s gives 3.5, since half of 8 is cut to 1.5. One from 0 to 0.08 s gives
    // 0.03: the end room wins over the half, 0.04.
    return std::min(lo + std::min((hi - lo) * 0.5, kLaneShowMost), hi - kLaneShowEndRoom);
}

std::optional<double> selectFromStrip(AppModel& model, const MontageTiming& timing, const base::Uuid& clipID) {
    model.setSelectedClipID(clipID);
    const auto index = clipIndex(model, clipID);
    if (!index || *index >= timing.starts.size()) return std::nullopt;
    return timing.starts[*index];
}

std::optional<double> textShowTime(const AppModel& model, const MontageTiming& timing, std::size_t index,
                                   const TextOverlay& text) {
    if (!onSchedule(model, timing, index)) return std::nullopt;
    const TimelineClip& clip = model.timeline()[index];
    const double start = timing.starts[index];
    if (model.item(clip.sourceID)) {
        const double from = std::max(text.start, clip.start);
        const double to = std::min(text.end, clip.end);
        // A text that just touches the clip's edge has no part in it and shows nothing.
        if (!(from < to)) return std::nullopt;
        // Plain offsets serve as the fallback for an end the warp does not cover.
        double first = from - clip.start;
        double last = text.end - clip.start;
        if (const auto clipWarp = warp(model, timing, index)) {
            if (within(*clipWarp, from)) first = clipWarp->map().composition(from);
            if (within(*clipWarp, to)) last = clipWarp->map().composition(to);
        }
        // With the clip scheduled at 5 s, first 2 and last 4, half of the 2 s is cut to 0.5,
        // giving 7.5.
        return start + first + std::min((last - first) * 0.5, kTextShowMost);
    }
    if (model.photo(clip.sourceID)) {
        if (!(timing.durations[index] > text.start)) return std::nullopt;
        return start + text.start + std::min((text.end - text.start) * 0.5, kTextShowMost);
    }
    return std::nullopt;
}

void selectText(AppModel& model, const MontageTiming& timing, double playhead, const base::Uuid& textID) {
    model.setSelectedTextID(textID);
    const auto& clips = model.timeline();
    for (std::size_t i = 0; i < clips.size() && i < timing.starts.size(); ++i) {
        const double start = timing.starts[i];
        if (playhead < start || playhead > start + timing.durations[i]) continue;
        const auto texts = model.texts(clips[i].sourceID);
        // A source may be in several clips, and spans can meet at the playhead, so a clip without
        // the text is passed over and the search goes on.
        if (std::ranges::find(texts, textID, &TextOverlay::id) == texts.end()) continue;
        model.setSelectedClipID(clips[i].id);
        return;
    }
}

ModeSwitch setCropping(PreviewModes modes, bool on) {
    // Asking for the state already set returns both requests off, so the view does not show the
    // clip a second time.
    if (modes.cropping == on) return {modes};
    modes.cropping = on;
    if (!on) return {modes};
    modes.movingWidgets = false;
    return {modes, true, false};
}

ModeSwitch setMovingWidgets(PreviewModes modes, bool on) {
    if (modes.movingWidgets == on) return {modes};
    modes.movingWidgets = on;
    if (!on) return {modes};
    modes.cropping = false;
    return {modes, false, true};
}

}  // namespace quarrow::app::timeline
