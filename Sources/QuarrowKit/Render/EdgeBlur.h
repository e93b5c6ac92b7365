#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Imaging/RowStep.h"
#include "QuarrowKit/Core/ClosedRange.h"

namespace quarrow {

class RenderContext;

/// One edge blur: how strongly the edges of a picture are blurred and darkened and where its sharp
/// middle sits. Made from a clip's speed blur setting or by a speed rush; its constructor keeps every field
/// in range.
class EdgeBlur {
public:
    /// The band at the bottom that stays sharp, as a fraction of the picture height.
    static constexpr ClosedRange bottomRange{0, 0.8};
    /// The height, as a fraction of the picture height, over which the sharp bottom band fades into the blur.
    static constexpr double bottomBlend = 0.12;
    /// The zoom-blur amount that `amount` 1 stands for.
    static constexpr double strongest = 38.4;

    /// `amount` below 0 or NaN gives 0; `x`, `y` and `middle` are limited to −1 … 1 (not finite: −1);
    /// `bottom` to `bottomRange` and `darken` to 0 … 1 (not finite: 0).
    EdgeBlur(double amount, double x, double y, double middle, double bottom, double darken);

    double amount() const { return amount_; }  // fraction of the strongest blur, ≥ 0
    double x() const { return x_; }            // blur centre across, in half-widths from the middle
    double y() const { return y_; }            // blur centre down, in half-heights from the middle
    double middle() const { return middle_; }  // size of the sharp middle, −1 … 1
    double bottom() const { return bottom_; }
    double darken() const { return darken_; }  // how much the blurred edges darken, 0 … 1

    /// The two radii of the blur mask as fractions of the picture's diagonal: within `sharp` of the centre
    /// the picture stays as it is, beyond `full` the effect is whole.
    struct Radii {
        double sharp;
        double full;
    };
    Radii radii() const;

    /// The blur centre in `rect` (y downwards: a positive `y` lies below the middle).
    base::Point center(const base::Rect& rect) const;

    /// Blurs the edges of `source` by a zoom blur towards the centre and darkens them, into `destination`
    /// of the same size (which may be `source`): the effect grows from nothing at the sharp radius to whole
    /// at the full one, and the bottom band stays sharp, fading into the blur over `bottomBlend` of the
    /// height (the darkening ignores the band). Amount and darkening of 0.005 or less leave the picture as
    /// it is. An `after` step runs over the result, in the effect's last pass where it can.
    void apply(const base::ConstPixelView& source, const base::PixelView& destination, RenderContext& context,
               const imaging::RowStep* after = nullptr) const;

    friend bool operator==(const EdgeBlur&, const EdgeBlur&) = default;

private:
    double amount_;
    double x_;
    double y_;
    double middle_;
    double bottom_;
    double darken_;
};

}  // namespace quarrow
