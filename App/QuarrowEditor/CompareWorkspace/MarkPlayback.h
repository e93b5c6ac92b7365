#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Media/Player.h"

#include <memory>

namespace quarrow {
class Ride;
}

namespace quarrow::app {

/// The render size of a mark editor's player for a ride shown at `displaySize`: its shape, at most 1280
/// pixels on the long side and never enlarged, both sides even and at least 2.
base::Size markPlayerRenderSize(base::Size displaySize);

/// What a mark editor's player plays: the whole ride's chapter files as one bare picture (no widgets,
/// framing or adjustments), on the grid of the ride's own frame rate so that every picture of a steady
/// source can be stepped to, with its sound. Throws as `CompositionFactory::plain` does when the ride's
/// pictures cannot be placed. Safe on any thread: it reads only the ride.
media::PlayerItem markPlayerItem(const std::shared_ptr<const Ride>& ride);

}  // namespace quarrow::app
