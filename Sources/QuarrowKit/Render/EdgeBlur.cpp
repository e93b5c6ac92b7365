/*
 * Blurs and darkens a picture's edges in up to two passes steered by masks. One radial mask, 0
 * inside the sharp radius and 1 beyond the full one, drives both effects; the blur may use a copy
 * of it reduced by the bottom band. The blur or a plain copy fills the destination first, because
 * the darkening then works on the destination in place. The caller's extra step runs once, in or
 * after whichever pass comes last.
 */
#include "QuarrowKit/Render/EdgeBlur.h"

#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/Blur.h"
#include "Platform/Imaging/Gradient.h"
#include "QuarrowKit/Render/RenderContext.h"

#include <cmath>

namespace quarrow {
namespace {

constexpr ClosedRange kCentred{-1, 1};
// Below this an amount or a darkening is not worth a pass over the picture.
constexpr double kVisible = 0.005;

}  // namespace

EdgeBlur::EdgeBlur(double amount, double x, double y, double middle, double bottom, double darken)
    : amount_(amount > 0 ? amount : 0),
      x_(kCentred.clamped(x)),
      y_(kCentred.clamped(y)),
      middle_(kCentred.clamped(middle)),
      bottom_(bottomRange.clamped(bottom)),
      darken_(ClosedRange{0, 1}.clamped(darken)) {}

EdgeBlur::Radii EdgeBlur::radii() const {
    // The middle moves both radii: −1 gives 0.04 and 0.38, 0 gives 0.16 and 0.5, 1 gives 0.36 and
    // 0.55. Above 0 the transition also narrows, from 0.34 to 0.19 of the diagonal.
    const double sharp = middle_ < 0 ? 0.16 + middle_ * 0.12 : 0.16 + middle_ * 0.2;
    return {sharp, sharp + 0.34 - 0.15 * std::max(middle_, 0.0)};
}

base::Point EdgeBlur::center(const base::Rect& rect) const {
    return {rect.midX() + x_ * rect.width * 0.5, rect.midY() + y_ * rect.height * 0.5};
}

void EdgeBlur::apply(const base::ConstPixelView& source, const base::PixelView& destination, RenderContext& context,
                     const imaging::RowStep* after) const {
    imaging::Context& pictures = context.pictures();
    const int width = source.width, height = source.height;
    if (!(amount_ > kVisible || darken_ > kVisible) || width <= 0 || height <= 0) {
        if (after) {
            // The step writes the destination itself, so no copy is needed before it.
            after->apply(source, destination, pictures);
        } else if (source.data != destination.data) {
            imaging::copy(source, destination, pictures);
        }
        return;
    }
    const bool darkens = darken_ > kVisible;
    const base::Rect rect{0, 0, static_cast<double>(width), static_cast<double>(height)};
    const base::Point centre = center(rect);
    const double diagonal = std::hypot(rect.width, rect.height);
    const Radii r = radii();
    const KeptMask::Parameters shape{centre.x, centre.y, diagonal * r.sharp, diagonal * r.full, 0, 0};
    const imaging::FloatPlane& radial = context.edgeMask().get(width, height, shape, [&](imaging::FloatPlane& mask) {
        imaging::radialGradient(mask, centre, shape[2], shape[3], 0, 1, pictures);
    });

    if (amount_ > kVisible) {
        const imaging::FloatPlane* blend = &radial;
        if (bottom_ > kVisible) {
            KeptMask::Parameters banded = shape;
            banded[4] = bottom_;
            // With a height of 1000 and a bottom of 0.2 the gradient is 0 at y 800 and reaches 1
            // at y 680. It gets a mask of its own because the darkening still reads the radial
            // one.
            blend = &context.blurMask().get(width, height, banded, [&](imaging::FloatPlane& mask) {
                // The band's edge in y-down pixels: the bottom edge is at `height`.
                imaging::linearGradient(mask, {rect.midX(), height - bottom_ * height},
                                        {rect.midX(), height - (bottom_ + bottomBlend) * height}, 0, 1, pictures);
                imaging::multiply(mask, radial, pictures);
            });
        }
        imaging::zoomBlur(source, destination, centre, amount_ * strongest, pictures, blend, darkens ? nullptr : after);
    } else if (source.data != destination.data) {
        imaging::copy(source, destination, pictures);
    }

    if (darkens) {
        // Full darkening leaves 0.4 of the brightness, half leaves 0.7.
        const double f = 1 - 0.6 * darken_;
        const base::PixelView dark = context.first(width, height);
        context.program().gains(f, f, f).apply(destination, dark, pictures);
        imaging::blendWithMask(dark, destination, radial, destination, pictures);
        if (after) after->apply(destination, destination, pictures);
    }
}

}  // namespace quarrow
