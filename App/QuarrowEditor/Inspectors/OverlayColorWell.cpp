/*
 * Turns a picked colour's components, however many there are, into an opaque overlay colour.
 */
#include "Inspectors/OverlayColorWell.h"

namespace quarrow::app {

OverlayColor overlayColor(std::span<const double> srgb) {
    if (srgb.empty()) return {1.0, 0.5, 0.0, 1.0};
    // Two components are read as a grey and its alpha, so the second is ignored.
    if (srgb.size() < 3) return {srgb[0], srgb[0], srgb[0], 1.0};
    return {srgb[0], srgb[1], srgb[2], 1.0};
}

}  // namespace quarrow::app
