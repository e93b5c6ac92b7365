#pragma once

#include "QuarrowKit/Render/Transition.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace quarrow {

/// The schedule of a montage: where each clip starts on the montage's time line, how long it plays, the
/// transition actually used into it and how much it overlaps the clip before it. The clip strip, the
/// playhead, beat snapping, the montage builder and its sound all read it. A value.
struct MontageTiming {
    std::vector<double> starts;               // montage seconds at which each clip begins
    std::vector<double> durations;            // each clip's playing length, as passed in
    std::vector<ClipTransition> transitions;  // into each clip: the one asked for where it fits, else a cut
    std::vector<double> overlaps;             // how long each clip overlaps the one before; 0 for the first
    double duration = 0;                      // seconds of the whole montage

    /// No clips.
    MontageTiming() = default;
    /// The schedule of clips of these lengths. `transitions[i]` is the transition asked for into clip i;
    /// missing ones are cuts and extra ones are ignored, as is the one into the first clip. A transition
    /// overlaps at most half of each neighbour less 0.05 s, so every clip keeps at least 0.1 s shown
    /// alone; one that would overlap less than 0.05 s becomes a cut.
    MontageTiming(std::vector<double> durations, const std::vector<ClipTransition>& transitions);
    /// The same with a dissolve of `crossfade` seconds (kept within 0.2 … 2 s) into every clip, or cuts
    /// when it is not above 0.
    MontageTiming(std::vector<double> durations, double crossfade);

    bool hasOverlaps() const;
    /// For every clip after the first, the montage time in the middle of its incoming overlap (its start
    /// for a cut).
    std::vector<double> cuts() const;
    /// The clip shown at montage time `t`: the last one whose cut lies at or before `t`, the first one
    /// before every cut; nothing without clips.
    std::optional<std::size_t> index(double t) const;

    friend bool operator==(const MontageTiming&, const MontageTiming&) = default;
};

}  // namespace quarrow
