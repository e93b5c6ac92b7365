#pragma once

#include <array>

namespace quarrow::imaging {

/// A white as a colour temperature in kelvin and a tint off the black-body curve (positive towards
/// green, negative towards magenta), the two numbers a temperature-and-tint control is set with.
struct WhitePoint {
    double kelvin = 6500;
    double tint = 0;
    friend bool operator==(const WhitePoint&, const WhitePoint&) = default;
};

/// Linear sRGB of a white, scaled to luminance 1. Written from its published definitions: the black-body
/// curve in CIE 1960 (u, v) by Krystek's rational approximation (1000 … 15000 K; temperatures beyond are
/// held at the ends), the tint as a step of tint / 3000 along the curve's normal (the scale of the DNG
/// white-balance model), then (u, v) → (x, y) → XYZ → linear sRGB with the sRGB primaries and D65.
std::array<double, 3> linearRgb(const WhitePoint& white);

/// The per-channel gains (red, green, blue) in linear light that turn `neutral` into `target`: a picture
/// lit by `neutral` looks as if lit by `target`. A diagonal (von Kries) correction in linear sRGB.
std::array<double, 3> whiteBalanceGains(const WhitePoint& neutral, const WhitePoint& target);

}  // namespace quarrow::imaging
