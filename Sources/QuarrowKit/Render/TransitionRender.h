#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "QuarrowKit/Render/Transition.h"

namespace quarrow {

class RenderContext;

/// One frame of a transition from the outgoing picture `from` to the incoming picture `to` at `progress`
/// (0 all outgoing … 1 all incoming; held within 0 … 1), into `out`. The three pictures have one size, the
/// area the transition fills (the compositor passes the whole frame: what it has drawn so far as `from`,
/// the incoming lane over black as `to`); `out` may be `from` or `to`. The pictures are opaque, as the
/// compositor's are: a dip or a flash mixes towards an opaque colour.
///
/// A cut shows `from` up to the middle; a dissolve mixes; a dip to black is black at the middle and a
/// flash white; a whip slides both pictures to the left with a horizontal motion blur that peaks at the
/// middle; a zoom enlarges the outgoing picture and brings the incoming one down from 2.6 times its size,
/// changing between 0.35 and 0.65, with a zoom blur through the middle. Throws std::invalid_argument for
/// pictures of different sizes.
void render(TransitionKind kind, const base::ConstPixelView& from, const base::ConstPixelView& to, double progress,
            const base::PixelView& out, RenderContext& context);

/// The cross-dissolve of `a` into `b` by `amount`: `a` itself at 0 or below (or NaN), `b` itself at 1 or
/// above. `out` may be either input.
void mix(const base::ConstPixelView& a, const base::ConstPixelView& b, double amount, const base::PixelView& out,
         RenderContext& context);

}  // namespace quarrow
