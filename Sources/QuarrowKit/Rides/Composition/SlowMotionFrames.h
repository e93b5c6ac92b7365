#pragma once

#include <optional>
#include <vector>

namespace quarrow {

/// The slowed stretches of one ride clip: while a span lasts, the lane's track holds one source frame and
/// the `nextTrackID` track the frame after it, so that the compositor can draw the in-between pictures.
/// Made by the composition builder, read by the compositor for every frame of the lane. A plain value.
struct SlowMotionFrames {
    struct Span {
        double from = 0;     // composition seconds during which one source frame is held …
        double to = 0;       // … up to here
        double frame = 0;    // the source time at which that frame starts
        double source0 = 0;  // the source times that `from` …
        double source1 = 0;  // … and `to` stand for
        friend bool operator==(const Span&, const Span&) = default;
    };
    /// Where a composition time falls between two source frames.
    struct Position {
        double frame = 0;     // the start of the first of the two frames, source seconds
        double fraction = 0;  // 0 on that frame … 1 on the next
        friend bool operator==(const Position&, const Position&) = default;
    };

    int nextTrackID = 0;
    double frameDuration = 0;  // seconds of one source frame
    std::vector<Span> spans;   // in time order, not overlapping

    /// The frame pair of composition time `at`; nothing outside every span.
    std::optional<Position> position(double at) const;

    friend bool operator==(const SlowMotionFrames&, const SlowMotionFrames&) = default;
};

}  // namespace quarrow
