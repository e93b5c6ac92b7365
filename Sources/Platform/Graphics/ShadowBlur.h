#pragma once

#include <cstddef>
#include <cstdint>

namespace quarrow::gfx::detail {

/// Blurs an 8-bit alpha plane in place with three box blurs in each direction, which together come
/// within a few percent of a Gaussian of standard deviation `sigma` pixels at a cost that does not
/// grow with the radius. Outside the plane counts as transparent, so the caller leaves room for the
/// blur to spread (three sigma on every side). A sigma below 0.5 leaves the plane as it is.
void blurAlpha(std::uint8_t* pixels, int width, int height, std::ptrdiff_t stride, double sigma);

/// Enlarges an alpha plane of `width` × `height` by a whole `factor` into `target`, which holds
/// `factor` times as many columns and rows: each pixel interpolates linearly between the centres of the
/// source pixels around it, the outermost ones held to the edge. A shadow blurred at a fraction of the
/// resolution comes back this way without steps.
void enlargeAlpha(const std::uint8_t* source, int width, int height, std::ptrdiff_t sourceStride, int factor,
                  std::uint8_t* target, std::ptrdiff_t targetStride);

}  // namespace quarrow::gfx::detail
