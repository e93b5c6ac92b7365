#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/RowStep.h"

namespace quarrow::imaging {

class Context;
class FloatPlane;

/// Blurs. Each reads `source` and writes `destination` of the same size, which may be the same picture;
/// beyond the edges the edge pixels repeat, so a blurred picture does not darken at its border.

/// Gaussian blur of standard deviation `sigma` pixels (below 0.3: a copy). Large blurs are computed on a
/// reduced copy (by a power of two, leaving at least 2 pixels of deviation there) and enlarged
/// bilinearly, the deviations of both steps taken out of the blur done there.
void gaussianBlur(const base::ConstPixelView& source, const base::PixelView& destination, double sigma,
                  Context& context);

/// Motion blur: the mean over a segment of length 2·`radius` centred on each pixel, at `degrees`
/// counter-clockwise from the x axis as seen. Sideways and upright it is a box of 2·round(radius) + 1
/// pixels; at other angles the mean of 2ⁿ copies moved evenly along the segment (n passes, each the mean
/// of the last result and a moved copy of it), the copies at most one pixel apart, at most 256 of them.
void motionBlur(const base::ConstPixelView& source, const base::PixelView& destination, double radius, double degrees,
                Context& context);

/// Zoom blur: the mean over the ray from each pixel towards `center` that covers `amount` per cent of the
/// distance to it, so the blur grows from nothing at the centre to its longest at the far corners.
/// Computed as the mean of 2ⁿ copies scaled about the centre by (1 − amount/100)^(j/(2ⁿ − 1)),
/// j = 0 … 2ⁿ − 1 (geometric steps, n passes as in the motion blur), the copies at most two pixels apart
/// at the farthest corner, at most 128 of them. Streaks longer than 24 pixels are made on a copy reduced by
/// 2 or 4 and enlarged bilinearly (detail across a long streak is lost anyway); towards the centre, where
/// streaks are short, the full-size picture shows through: wholly up to a streak of 1 pixel, not at all
/// from a streak of 2 pixels per step of reduction, linearly between.
///
/// With a `mask` (the pictures' size, values 0 … 1), the blur shows over the source by the mask's weight,
/// in the same pass as the blur's last step: what `blendWithMask(blurred, source, mask, …)` gives after it,
/// the two weights multiplied before rounding rather than each rounded in turn. An `after` step runs over
/// each row of the result as it is made.
void zoomBlur(const base::ConstPixelView& source, const base::PixelView& destination, Point center, double amount,
              Context& context, const FloatPlane* mask = nullptr, const RowStep* after = nullptr);

}  // namespace quarrow::imaging
