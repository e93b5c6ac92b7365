#pragma once

#include "QuarrowKit/Render/MontageTiming.h"
#include "QuarrowKit/Rides/Composition/LaneClock.h"
#include "QuarrowKit/Rides/Montage/MontageAudio.h"
#include "QuarrowKit/Rides/Montage/MontageSegment.h"
#include "QuarrowKit/Widgets/TextLayer.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace quarrow {

/// How a montage's clips lie on its time line before any track is made: which segments are kept, the
/// schedule, the lane each clip plays on, and the stretches of time the compositor draws one by one, each
/// showing one clip alone or a transition from one clip into the next. A value.
struct MontageLayout {
    /// One stretch of the montage: clip `clip` alone, or, with `incoming`, the transition from `clip` into
    /// `incoming` of kind `transition` over the whole stretch.
    struct Stretch {
        double start = 0;
        double end = 0;
        std::size_t clip = 0;
        std::optional<std::size_t> incoming;
        TransitionKind transition = TransitionKind::cut;

        friend bool operator==(const Stretch&, const Stretch&) = default;
    };

    /// The moments of a ride clip's effects on the montage's clock, for its lane's clock.
    struct ClipMarks {
        std::vector<LaneClock::Punch> punches;  // those that start within the clip's source range
        std::vector<LaneClock::Rush> rushes;  // the parts within the clip that last longer than 0.05 s and move forward
        std::vector<double> flashes;          // the starts of its freeze frames marked with a flash
    };

    /// Clips shorter than this are dropped without a message.
    static constexpr double kShortestClip = 0.1;

    /// Indices into the segments given of the clips kept, in order; "clip i" below is the i-th kept one.
    std::vector<std::size_t> kept;
    MontageTiming timing;
    /// 2 when any clip overlaps the one before it, else 1; clip i plays on lane i mod `laneCount`.
    std::size_t laneCount = 1;
    /// Gapless from 0 to the montage's length, in time order.
    std::vector<Stretch> stretches;
    /// Whether a kept clip plays part of its source slower than 0.999 of real time.
    bool slowMotion = false;
    /// Whether a kept ride clip's ride has sound in any chapter: only then do lanes get audio tracks.
    bool rideSound = false;
    /// The film's fades, each at most half the montage.
    FrameFade fade{0, 0, 0};
    /// The frame rate of the first kept ride clip's ride, or 30 without one.
    double sourceRate = 30;
    /// Whether output frames may follow lane 0's own frames: a montage of real-time ride clips joined by
    /// cuts.
    bool timedByLaneZero = false;

    /// The layout of `segments` in timeline order, with fades of `startFade` and `endFade` seconds. Throws
    /// `QuarrowError::exportFailed` ("the timeline is empty") when no clip lasts longer than 0.1 s.
    static MontageLayout make(const std::vector<MontageSegment>& segments, double startFade, double endFade);

    double duration() const { return timing.duration; }
    std::size_t lane(std::size_t clip) const { return clip % laneCount; }
    /// Each kept clip's own sound level; none for photos and clips at their natural level.
    CompositionFactory::SoundLevels soundLevels(const std::vector<MontageSegment>& segments) const;
    /// The marks of kept clip `clip`; none for a photo.
    ClipMarks clipMarks(const std::vector<MontageSegment>& segments, std::size_t clip) const;
    /// One span of titles per kept clip: its text key, where it plays, its source start, and its time map
    /// when it does not play in real time.
    std::vector<TextLayer::Span> textSpans(const std::vector<MontageSegment>& segments) const;
    /// The titles of the spans of `textSpans` for `TextLayer::update`, which asks once per span in span
    /// order: the list of the first clip with the span's key, or the clip's own list when it has no key, so
    /// clips sharing a key show the first one's titles.
    TextLayer::TitleProvider titles(const std::vector<MontageSegment>& segments) const;
};

}  // namespace quarrow
