#pragma once

#include "Platform/Foundation/Bitmap.h"

namespace quarrow::imaging {

class Context;
class PointProgram;

/// Sharpening and local tone. Each reads `source` and writes `destination` of the same size, which may be
/// the same picture. Colour stays premultiplied: changes are held within 0 … alpha. A `before` program
/// runs over `source` first, in the operation's own first pass over the picture, and an `after` program
/// over the result, in its last, where a chain of steps would otherwise spend a pass of its own on each.

/// Unsharp mask: c + intensity · (c − blur(c)) on each colour channel, the blur Gaussian with deviation
/// `radius` pixels.
void unsharpMask(const base::ConstPixelView& source, const base::PixelView& destination, double radius,
                 double intensity, Context& context, const PointProgram* after = nullptr);

/// Sharpens the luminance alone: every colour channel gains sharpness · (L − blur(L)), L the Rec. 709
/// luminance and the blur Gaussian with deviation `radius`, so hues and saturation are left alone.
void sharpenLuminance(const base::ConstPixelView& source, const base::PixelView& destination, double sharpness,
                      double radius, Context& context, const PointProgram* before = nullptr,
                      const PointProgram* after = nullptr);

/// Highlights and shadows: each pixel's colour is scaled by 2^(shadows·(1 − B)² − (1 − highlights)·B²),
/// B the Rec. 709 luminance (0 … 1) blurred with deviation `radius` (0: the pixel's own), so shadows > 0
/// lift dark areas by up to a stop and highlights < 1 pull bright areas down by up to a stop, each
/// weighted by how dark or bright the neighbourhood is. highlights = 1 and shadows = 0 change nothing.
void highlightShadow(const base::ConstPixelView& source, const base::PixelView& destination, double highlights,
                     double shadows, double radius, Context& context, const PointProgram* before = nullptr,
                     const PointProgram* after = nullptr);

}  // namespace quarrow::imaging
