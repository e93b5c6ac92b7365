#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Render/Insets.h"
#include "QuarrowKit/Widgets/LogoOverlay.h"

#include <optional>

namespace quarrow {

/// Turns the user's logo choice into its place in a rendered frame, once per composition. Safe from any
/// thread.
namespace LogoPainter {

/// The logo's rectangle (whole pixels, origin at the frame's top-left corner) for an image of `imageSize`
/// pixels in a frame of `renderSize` with the given safe margins: its long side `logo.size` of the frame's
/// shorter side (kept within `LogoOverlay::kMinSize` … `kMaxSize`), shrunk to fit the safe area less a
/// margin of 40 units, in the chosen corner of that area or centred on the whole frame. Nothing when the
/// image is smaller than a pixel or the logo would come out less than 2 pixels wide or high.
std::optional<base::Rect> frame(const LogoOverlay& logo, base::Size imageSize, base::Size renderSize,
                                const Insets& safeInsets);

}  // namespace LogoPainter
}  // namespace quarrow
