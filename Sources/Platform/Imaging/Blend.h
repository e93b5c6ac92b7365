#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/PointProgram.h"

namespace quarrow::imaging {

class Context;
class FloatPlane;

/// Putting pictures together. All pictures are premultiplied BGRA; an output may be one of the inputs.

/// Every pixel of `view` becomes `colour`.
void fill(const base::PixelView& view, const Colour& colour, Context& context);

/// `destination` becomes a copy of `source` (same size).
void copy(const base::ConstPixelView& source, const base::PixelView& destination, Context& context);

/// The cross-dissolve of `from` into `to` by `amount` (0 gives `from`, 1 gives `to`, exactly):
/// from + (to − from) · amount on every channel, alpha included. Amounts beyond 0 … 1 are held at the ends.
void dissolve(const base::ConstPixelView& from, const base::ConstPixelView& to, double amount,
              const base::PixelView& destination, Context& context);

/// `background` + (`foreground` − `background`) · mask: where the mask is 1 the foreground shows, where it
/// is 0 the background. The mask has the pictures' size; its values are held to 0 … 1.
void blendWithMask(const base::ConstPixelView& foreground, const base::ConstPixelView& background,
                   const FloatPlane& mask, const base::PixelView& destination, Context& context);

/// Lays `overlay` over `destination` with its top-left corner at `origin` (rounded to whole pixels) and
/// its alpha scaled by `opacity` (0 … 1): the source-over rule of premultiplied pictures,
/// d = s·o + d·(1 − a·o). What falls outside `destination` is left out.
void compositeOver(const base::ConstPixelView& overlay, Point origin, double opacity,
                   const base::PixelView& destination, Context& context);

}  // namespace quarrow::imaging
