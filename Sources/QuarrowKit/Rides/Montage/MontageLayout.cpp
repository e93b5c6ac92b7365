/*
 * Lays a list of segments out on one time line, then answers questions about that layout. `make`
 * drops the short segments, has the schedule worked out from the durations and transitions of the
 * rest, and cuts the result into stretches. The other methods reach the segments again through
 * `kept`, so they must be given the same list that `make` got, in the same order. Clip numbers
 * match the indices of `timing`, while `kept` holds indices into the full list.
 */
#include "QuarrowKit/Rides/Montage/MontageLayout.h"

#include "QuarrowKit/Core/QuarrowError.h"

#include <algorithm>
#include <map>

namespace quarrow {
namespace {

constexpr double kDefaultRate = 30;
// Rushes cut to the clip shorter than this are left out.
constexpr double kShortestRush = 0.05;
// Slack in seconds, so that a mark right at a clip's end is not lost to rounding.
constexpr double kEdge = 1e-9;

bool hasSound(const Ride& ride) {
    return std::any_of(ride.chapters().begin(), ride.chapters().end(),
                       [](const Ride::Chapter& chapter) { return chapter.audioTrack.has_value(); });
}

}  // namespace

MontageLayout MontageLayout::make(const std::vector<MontageSegment>& segments, double startFade, double endFade) {
    MontageLayout layout;
    std::vector<double> durations;
    std::vector<ClipTransition> transitions;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // Written as a negation so that a duration that is not a number is dropped too. The three
        // lists grow together, which keeps clip i at index i in each.
        if (!(segments[i].duration() > kShortestClip)) continue;
        layout.kept.push_back(i);
        durations.push_back(segments[i].duration());
        transitions.push_back(segments[i].transition());
    }
    if (layout.kept.empty()) throw QuarrowError::exportFailed("the timeline is empty");
    layout.timing = MontageTiming(std::move(durations), transitions);
    layout.laneCount = layout.timing.hasOverlaps() ? 2 : 1;

    bool everyClipRealTime = true;
    std::optional<double> firstRate;
    for (const std::size_t index : layout.kept) {
        const MontageSegment& segment = segments[index];
        const auto ride = segment.ride();
        if (!ride) {
            everyClipRealTime = false;
            continue;
        }
        if (!firstRate) firstRate = ride->frameRate();
        layout.rideSound = layout.rideSound || hasSound(*ride);
        layout.slowMotion = layout.slowMotion || segment.warp()->hasSlowMotion();
        everyClipRealTime = everyClipRealTime && segment.warp()->isRealTime();
    }
    layout.sourceRate = firstRate.value_or(kDefaultRate);
    // One photo, one re-timed clip or one overlap is enough to clear this; with two lanes, lane 0
    // carries just every other clip.
    layout.timedByLaneZero = layout.laneCount == 1 && everyClipRealTime;

    // Plain stretches between the overlaps, transition stretches over them; the schedule keeps every
    // plain stretch at least 0.1 s long.
    const MontageTiming& timing = layout.timing;
    const std::size_t n = timing.starts.size();
    double cursor = 0;
    // Two clips of 5 s that overlap by 1 s start at 0 and 4: clip 0 alone gives 0 to 4, the
    // transition 4 to 5, and clip 1 alone 5 to 9. `cursor` holds the end of the last stretch, so
    // clip 1's own part begins after the transition and not at its start.
    for (std::size_t i = 0; i < n; ++i) {
        const double end = timing.starts[i] + timing.durations[i];
        const double overlap = i + 1 < n ? timing.overlaps[i + 1] : 0;
        if (cursor < end - overlap) {
            layout.stretches.push_back({cursor, end - overlap, i, std::nullopt, TransitionKind::cut});
            cursor = end - overlap;
        }
        if (overlap > 0) {
            layout.stretches.push_back({cursor, end, i, i + 1, timing.transitions[i + 1].kind()});
            cursor = end;
        }
    }
    const double total = cursor;
    layout.fade = FrameFade(startFade, endFade, total);
    return layout;
}

CompositionFactory::SoundLevels MontageLayout::soundLevels(const std::vector<MontageSegment>& segments) const {
    CompositionFactory::SoundLevels levels;
    for (const std::size_t index : kept) {
        const auto& warp = segments[index].warp();
        // A photo gets an empty entry instead of being skipped, so that entry i stays with clip i.
        levels.push_back(warp ? warp->soundLevel() : std::nullopt);
    }
    return levels;
}

MontageLayout::ClipMarks MontageLayout::clipMarks(const std::vector<MontageSegment>& segments, std::size_t clip) const {
    const MontageSegment& segment = segments[kept[clip]];
    ClipMarks marks;
    if (!segment.warp()) return marks;
    const ClipWarp& warp = *segment.warp();
    const double t0 = timing.starts[clip];
    const auto within = [&](double source) { return source >= warp.start() - kEdge && source <= warp.end() + kEdge; };
    const auto montageTime = [&](double source) { return t0 + warp.map().composition(source); };
    for (const PunchIn& punch : segment.effects().punches) {
        if (within(punch.at())) marks.punches.push_back({montageTime(punch.at()), punch});
    }
    for (const SpeedRush& rush : segment.effects().rushes) {
        // In a clip of source seconds 10 to 20, a rush from 8 to 12 is marked from 10 to 12. A
        // rush wholly outside leaves `to` below `from`, which the length test rejects. The mark
        // carries the untrimmed rush beside its trimmed times.
        const double from = std::max(rush.start(), warp.start()), to = std::min(rush.end(), warp.end());
        if (to - from > kShortestRush && within(from) && within(to) && montageTime(from) < montageTime(to)) {
            marks.rushes.push_back({montageTime(from), montageTime(to), rush});
        }
    }
    // These are already seconds from the clip's start, so they do not go through the map.
    for (const double flash : warp.flashes()) marks.flashes.push_back(t0 + flash);
    return marks;
}

std::vector<TextLayer::Span> MontageLayout::textSpans(const std::vector<MontageSegment>& segments) const {
    std::vector<TextLayer::Span> spans;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const MontageSegment& segment = segments[kept[i]];
        const double start = timing.starts[i];
        std::optional<TimeMap> map;
        if (segment.warp() && !segment.warp()->isRealTime()) map = segment.warp()->map().shifted(start);
        spans.push_back({segment.textKey(), {start, start + timing.durations[i]}, segment.start(), std::move(map)});
    }
    return spans;
}

TextLayer::TitleProvider MontageLayout::titles(const std::vector<MontageSegment>& segments) const {
    std::map<base::Uuid, std::vector<TextOverlay>> shared;
    std::vector<std::vector<TextOverlay>> own;
    for (const std::size_t index : kept) {
        const MontageSegment& segment = segments[index];
        if (segment.textKey()) shared.try_emplace(*segment.textKey(), segment.texts());
        own.push_back(segment.texts());
    }
    // The provider is asked span after span; the count tells which clip an unkeyed span is.
    return [shared = std::move(shared), own = std::move(own),
            next = std::size_t{0}](const std::optional<base::Uuid>& key) mutable {
        // The count goes up for keyed spans too, or it would fall behind the clips. The modulo
        // starts again at clip 0 for the next round of spans, so a round that stopped early would
        // shift the unkeyed titles after it. It needs at least one kept clip, which `make`
        // ensures.
        const std::size_t clip = next++ % own.size();
        if (key) {
            if (const auto found = shared.find(*key); found != shared.end()) return found->second;
        }
        return own[clip];
    };
}

}  // namespace quarrow
