#pragma once

#include <vector>

namespace quarrow {

class ClipTransition;

/// Moves a montage's cuts onto the music's grid: each clip's play length changes, within what its source
/// can give, so that the middle of the transition out of it lands on a grid point. Pure functions.
///
/// Clips are given in montage order by their play lengths (seconds), the longest play length each source
/// allows (infinite for a photo; a clip without an entry allows exactly its own length) and their
/// incoming transitions (entry 0 is never used). The grid holds cut times in montage seconds, ascending.
namespace BeatSnapper {

/// The new play lengths, one per clip. A clip of 0.1 s or less keeps its length; another may grow by up
/// to 30 s (never past what its source allows) or shrink down to `minimum`, and at least to 0.2 s more
/// than twice the longest transition touching it. Lengths come back unchanged for fewer than two grid
/// points.
std::vector<double> snap(const std::vector<double>& durations, const std::vector<double>& available,
                         const std::vector<ClipTransition>& transitions, const std::vector<double>& grid,
                         double minimum);

/// The same with a dissolve of `crossfade` seconds (limited to 0.2 … 2.0) into every clip, or cuts when
/// the crossfade is not above 0.
std::vector<double> snap(const std::vector<double>& durations, const std::vector<double>& available, double crossfade,
                         const std::vector<double>& grid, double minimum);

}  // namespace BeatSnapper
}  // namespace quarrow
