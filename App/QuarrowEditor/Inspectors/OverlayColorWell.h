#pragma once

#include "QuarrowKit/Widgets/OverlayColor.h"

#include <span>

namespace quarrow::app {

/// The overlay colour for a colour picked in a well, given the pick's sRGB components (red, green, blue,
/// and any alpha). Overlay colours are always opaque: alpha is dropped. One component is a grey; no
/// components (a pick that could not be converted) gives the overlay's orange.
OverlayColor overlayColor(std::span<const double> srgb);

}  // namespace quarrow::app
