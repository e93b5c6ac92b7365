#pragma once

namespace quarrow::app::overlay {

/// Points per render pixel of an editing overlay `overlayWidth` points wide laid over frames `renderWidth`
/// pixels wide (a render width of 1 or less, or not a number, counts as 1). One scale serves both axes: the
/// overlays keep the picture's shape.
inline double scale(double overlayWidth, double renderWidth) {
    return overlayWidth / (renderWidth > 1 ? renderWidth : 1);
}

}  // namespace quarrow::app::overlay
