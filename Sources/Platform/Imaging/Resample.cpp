/*
 * Draws part of a picture scaled to fill a destination, or a whole picture through an affine
 * transform. Both entry points wrap the caller's memory as OpenCV matrices and do their work
 * inside `detail::run`, writing straight into the destination view. Bilinear scaling is expressed
 * as a warp, so it shares the coordinate conversion with `warp`.
 */
#include "Platform/Imaging/Resample.h"

#include "Platform/Imaging/AffineWarp.h"
#include "Platform/Imaging/ImageBuffer.h"
#include "Platform/Imaging/Lanczos.h"
#include "Platform/Imaging/Scratch.h"

#include <opencv2/imgproc.hpp>

#include <stdexcept>

namespace quarrow::imaging {
namespace {

// OpenCV addresses pixels by their centres at whole numbers; our coordinates put them at + 0.5.
cv::Matx23d inverseIndexMap(const Affine& transform) {
    // Runs from destination index to source index, hence the inverse. At a scale of 2, destination
    // index 0 has its centre at 0.5, which comes from 0.25 in the source, index -0.25.
    const Affine map = Affine::translation(0.5, 0.5).then(transform.inverted()).then(Affine::translation(-0.5, -0.5));
    return {map.a, map.b, map.tx, map.c, map.d, map.ty};
}

void warpMats(const cv::Mat& source, cv::Mat& destination, const Affine& transform, int border, bool fast) {
    detail::warpAffine(source, destination, inverseIndexMap(transform), border, fast);
}

}  // namespace

void resample(const base::ConstPixelView& source, const Rect& sourceRect, const base::PixelView& destination,
              Resampling filter, Context& context) {
    const PixelRect covered = coveringPixels(sourceRect, source.width, source.height);
    // The 1e-6 slack lets through rectangles that overshoot the edge by rounding alone. A bad
    // rectangle throws even when the destination is empty.
    if (covered.width == 0 || sourceRect.x < -1e-6 || sourceRect.y < -1e-6 || sourceRect.maxX() > source.width + 1e-6 ||
        sourceRect.maxY() > source.height + 1e-6) {
        throw std::invalid_argument("resample: the source rectangle is empty or outside the picture");
    }
    if (destination.width == 0 || destination.height == 0) return;
    const base::ConstPixelView crop = subview(source, covered);
    // The filters see only the crop, so the rectangle moves to its origin: x = 10.25 with the crop
    // starting at 10 becomes 0.25.
    const Rect local{sourceRect.x - covered.x, sourceRect.y - covered.y, sourceRect.width, sourceRect.height};
    detail::run(context, "resample", [&] {
        cv::Mat out = detail::matOf(destination);
        switch (filter) {
        case Resampling::bilinear:
            // Samples beyond the crop, such as index -0.25, repeat its edge pixels.
            warpMats(detail::matOf(crop), out,
                     Affine::mapping(local, {0, 0, static_cast<double>(destination.width),
                                             static_cast<double>(destination.height)}),
                     cv::BORDER_REPLICATE, context.fastPaths());
            break;
        case Resampling::lanczos:
            detail::lanczos(crop, local, destination, context.scratch());
            break;
        case Resampling::area:
            // Passing the size `out` already has keeps OpenCV from allocating another buffer,
            // provided the pixel types match.
            cv::resize(detail::matOf(crop), out, out.size(), 0, 0, cv::INTER_AREA);
            break;
        }
    });
}

void warp(const base::ConstPixelView& source, const base::PixelView& destination, const Affine& transform, Edges edges,
          Context& context) {
    if (source.width == 0 || source.height == 0 || destination.width == 0 || destination.height == 0) return;
    detail::run(context, "warp", [&] {
        cv::Mat out = detail::matOf(destination);
        warpMats(detail::matOf(source), out, transform,
                 edges == Edges::replicate ? cv::BORDER_REPLICATE : cv::BORDER_CONSTANT, context.fastPaths());
    });
}

}  // namespace quarrow::imaging
