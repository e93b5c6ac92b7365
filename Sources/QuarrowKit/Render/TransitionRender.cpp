/*
 * Draws one transition frame by taking numbers from TransitionCurve and handing the pixel work to
 * the imaging functions. `render` checks the sizes, limits the progress and branches on the kind:
 * a dip or a flash recolours one of the two pictures, while a whip or a zoom moves both. Those two
 * work in the context's `first` and `second` pictures, because `out` may share memory with an
 * input and must not be written while that input is still needed. Their blur then runs on `out` in
 * place, as the last step.
 */
#include "QuarrowKit/Render/TransitionRender.h"

#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/Blur.h"
#include "Platform/Imaging/Resample.h"
#include "QuarrowKit/Render/Easing.h"
#include "QuarrowKit/Render/RenderContext.h"

#include <stdexcept>

namespace quarrow {
namespace {

// Blurs of half a pixel or less are not worth drawing.
constexpr double kVisibleBlur = 0.5;

// Equal data pointers mean that `out` is the source itself, which already holds the result.
void copyUnlessSame(const base::ConstPixelView& source, const base::PixelView& out, RenderContext& context) {
    if (source.data != out.data) imaging::copy(source, out, context.pictures());
}

// `source` enlarged by `factor` about `centre`, its edge pixels repeating beyond it; the picture itself
// when the factor is 1.
base::ConstPixelView enlarged(const base::ConstPixelView& source, double factor, base::Point centre,
                              const base::PixelView& into, RenderContext& context) {
    // `into` stays unwritten in this case, so a caller has to go on with the returned view and not
    // with the scratch picture it passed.
    if (factor == 1) return source;
    imaging::warp(source, into, imaging::Affine::scale(centre, factor), imaging::Edges::replicate, context.pictures());
    return into;
}

void whip(const base::ConstPixelView& from, const base::ConstPixelView& to, double p, const base::PixelView& out,
          RenderContext& context) {
    imaging::Context& pictures = context.pictures();
    const double width = out.width;
    const double shift = TransitionCurve::whipShift(p) * width;
    // Both pictures slide left: the outgoing one out, the incoming one in from the right edge.
    const base::PixelView outgoing = context.first(out.width, out.height);
    const base::PixelView incoming = context.second(out.width, out.height);
    // With a width of 1000 and a shift of 250, the outgoing picture keeps columns 0 to 750 and the
    // incoming one, moved right by 750, fills the rest.
    imaging::warp(from, outgoing, imaging::Affine::translation(-shift, 0), imaging::Edges::transparent, pictures);
    imaging::warp(to, incoming, imaging::Affine::translation(width - shift, 0), imaging::Edges::transparent, pictures);
    // The first write to `out`. It has to follow both warps, since it would erase `from` or `to`
    // if `out` is one of them.
    imaging::fill(out, imaging::Colour::black(), pictures);
    imaging::compositeOver(outgoing, {0, 0}, 1, out, pictures);
    imaging::compositeOver(incoming, {0, 0}, 1, out, pictures);
    const double radius = TransitionCurve::whipBlurRadius(p, width);
    // Blurring after both pictures are in place smears the seam between them as well.
    if (radius > kVisibleBlur) imaging::motionBlur(out, out, radius, 0, pictures);
}

void zoom(const base::ConstPixelView& from, const base::ConstPixelView& to, double p, const base::PixelView& out,
          RenderContext& context) {
    const base::Point centre{out.width / 2.0, out.height / 2.0};
    const auto [outgoingScale, incomingScale] = TransitionCurve::zoomScales(p);
    // Exactly 0 up to p = 0.35 and 1 from about 0.65. There `mix` takes one picture alone, so the
    // other can be passed on without being enlarged.
    const double amount = TransitionCurve::zoomMix(p);
    // Only the pictures that show are enlarged.
    const base::ConstPixelView outgoing =
        amount < 1 ? enlarged(from, outgoingScale, centre, context.first(out.width, out.height), context) : from;
    const base::ConstPixelView incoming =
        amount > 0 ? enlarged(to, incomingScale, centre, context.second(out.width, out.height), context) : to;
    mix(outgoing, incoming, amount, out, context);
    const double blur = TransitionCurve::zoomBlurAmount(p, out.width);
    if (blur > kVisibleBlur) imaging::zoomBlur(out, out, centre, blur, context.pictures());
}

}  // namespace

void render(TransitionKind kind, const base::ConstPixelView& from, const base::ConstPixelView& to, double progress,
            const base::PixelView& out, RenderContext& context) {
    // Tested before the empty case below, so pictures of different sizes throw even when `out` is
    // empty. After this, the size of `out` stands for the other two.
    if (from.width != to.width || from.height != to.height || from.width != out.width || from.height != out.height) {
        throw std::invalid_argument("the pictures of a transition differ in size");
    }
    if (out.width <= 0 || out.height <= 0) return;
    const double p = Easing::clamp01(progress);
    switch (kind) {
    case TransitionKind::cut:
        // The middle itself belongs to the incoming picture, as it does for the overlays of a cut
        // in overlayOpacity.
        copyUnlessSame(p < 0.5 ? from : to, out, context);
        return;
    case TransitionKind::dissolve:
        // The pictures mix in a straight line over the whole progress, unlike their overlays,
        // which ease across between 0.3 and 0.7.
        mix(from, to, p, out, context);
        return;
    case TransitionKind::dipToBlack: {
        // Into black up to the middle, out of it after: mixing with black scales the colour.
        const double amount = TransitionCurve::dipMix(p);
        // dipMix starts again from 0 at the middle, hence 1 - amount in the second half. At p =
        // 0.5 that is 1, fully black, which hides the change of source picture; at 0.75 black is
        // down to one half.
        context.program()
            .mix(imaging::Colour::black(), p < 0.5 ? amount : 1 - amount)
            .apply(p < 0.5 ? from : to, out, context.pictures());
        return;
    }
    case TransitionKind::flash: {
        // At p = 0.25, h is about 0.35, giving an exposure of about 0.88 and 0.125 of white. At
        // the middle the white reaches 1 and covers the change from `from` to `to`.
        const double h = TransitionCurve::flashLevel(p);
        context.program()
            .exposure(2.5 * h)
            .mix(imaging::Colour::white(), h * h)
            .apply(p < 0.5 ? from : to, out, context.pictures());
        return;
    }
    case TransitionKind::whip:
        whip(from, to, p, out, context);
        return;
    case TransitionKind::zoom:
        zoom(from, to, p, out, context);
        return;
    }
}

void mix(const base::ConstPixelView& a, const base::ConstPixelView& b, double amount, const base::PixelView& out,
         RenderContext& context) {
    // Written as a negation so that NaN lands here; `amount <= 0` would let it fall through to the
    // dissolve.
    if (!(amount > 0)) {
        copyUnlessSame(a, out, context);
    } else if (amount >= 1) {
        copyUnlessSame(b, out, context);
    } else {
        imaging::dissolve(a, b, amount, out, context.pictures());
    }
}

}  // namespace quarrow
