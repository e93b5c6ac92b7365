#pragma once

#include <cstddef>
#include <cstdint>

namespace quarrow::gfx::detail {

/// Blurs an 8-bit alpha plane in place with three box blurs in each direction, which together come
/// within a few percent of a Gaussian of standard deviation `sigma` pixels at a cost that does not
/// grow with the radius. Outside the plane counts as transparent, so the caller leaves room for the
/// blur to spread (three sigma on every side). A sigma below 0.5 leaves the plane as it is.
void blurAlpha(std::uint8_t* pixels, int width, int height, std::ptrdiff_t stride, double sigma);

}  // namespace quarrow::gfx::detail
