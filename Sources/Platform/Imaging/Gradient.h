#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/RowStep.h"

namespace quarrow::imaging {

class Context;
class FloatPlane;

/// Shapes over a picture's area: gradient masks (values 0 … 1 at pixel centres, for `blendWithMask`)
/// and the vignette.

/// Radial gradient: `inner` within `radius0` of `center`, `outer` beyond `radius1`, linear in the distance
/// between them (radius0 ≥ radius1 gives a hard edge at radius1).
void radialGradient(FloatPlane& mask, Point center, double radius0, double radius1, float inner, float outer,
                    Context& context);

/// Linear gradient: `start` on the side of `point0`, `end` beyond `point1`, linear in the projection of
/// each pixel onto the line from one point to the other (equal points give `end` everywhere).
void linearGradient(FloatPlane& mask, Point point0, Point point1, float start, float end, Context& context);

/// mask ← mask · other, pixel by pixel (same size).
void multiply(FloatPlane& mask, const FloatPlane& other, Context& context);

/// Darkens towards the edges: each pixel's colour is scaled by 1 − intensity · smoothstep(r0, r1, d), d
/// its distance from `center`, r0 = radius · (1 − falloff) and r1 = radius · (1 + falloff), so the middle
/// within r0 is untouched and the darkening is full beyond r1. Alpha is kept.
class Vignette final : public RowStep {
public:
    /// `fastPaths` as the option of the context whose operations run it.
    Vignette(Point center, double radius, double intensity, double falloff, bool fastPaths = true);
    void run(int y, const std::uint8_t* in, std::uint8_t* out, int width) const override;

    /// The ramp's constants, worked out once.
    struct Shape {
        float from;
        float scale;
        float offset;
        float strength;
        float cx;
        float cy;
    };

private:
    void runPixels(const std::uint8_t* in, std::uint8_t* out, int first, int count, float dy) const;

    Shape shape_;
    bool eights_;  // eight pixels at a time with AVX2
};

/// The vignette over a whole picture, in a pass of its own.
void vignette(const base::ConstPixelView& source, const base::PixelView& destination, Point center, double radius,
              double intensity, double falloff, Context& context);

}  // namespace quarrow::imaging
