#pragma once

namespace quarrow::gfx {

/// An sRGB colour with straight (not premultiplied) alpha, each component 0 … 1. Drawing limits the
/// components to that range and takes a component that is not a number as 0, so no value handed down
/// from a stored configuration can upset a canvas.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr Color white(double alpha = 1) { return {1, 1, 1, alpha}; }
    static constexpr Color black(double alpha = 1) { return {0, 0, 0, alpha}; }

    /// The same colour with `alpha` in place of its own.
    constexpr Color withAlpha(double newAlpha) const { return {red, green, blue, newAlpha}; }

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace quarrow::gfx
