/*
 * Runs a row step as its own pass, sharing the rows out in stripes across the worker pool.
 */
#include "Platform/Imaging/RowStep.h"

#include "Platform/Imaging/Scratch.h"

namespace quarrow::imaging {

void RowStep::apply(const base::ConstPixelView& source, const base::PixelView& destination, Context& context) const {
    detail::requireSameSize(source, destination, "row step");
    detail::run(context, "row step", [&] {
        detail::parallelRows(source.height, [&](int begin, int end) {
            // `y` counts from the top of the picture, not of the stripe, so position-dependent
            // steps get the same row number however the rows are split.
            for (int y = begin; y < end; ++y) run(y, source.row(y), destination.row(y), source.width);
        });
    });
}

}  // namespace quarrow::imaging
