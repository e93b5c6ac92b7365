#pragma once

namespace quarrow {
struct Activity;
}

namespace quarrow::detail {

/// Adds distance (from positions, else from speed), speed (from distance) and gradient (from altitude
/// and distance) to an activity of at least two samples, in that order, where it has none of its own.
/// A derived channel is stored only when it has a finite value. Runs in O(n log n) whatever the data,
/// so a long stop or a file of identical points cannot make it quadratic.
void fillDerivedChannels(Activity& activity);

}  // namespace quarrow::detail
