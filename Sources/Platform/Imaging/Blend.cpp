/*
 * Fills, copies, cross-dissolves, masks and overlays pictures of four bytes a pixel, writing
 * straight into the view passed in. Size checks, clipping and trivial cases are settled first, so
 * a mismatch throws before a pixel changes; the pixel work then goes through `detail::run` under
 * the operation's name. Loops over pixels are split by `detail::parallelRows` into ranges of rows,
 * and a range writes only its own rows of the output. `dissolve` instead leaves its sum to OpenCV
 * and hands both of its ends to `copy`.
 */
#include "Platform/Imaging/Blend.h"

#include "Platform/Imaging/ImageBuffer.h"
#include "Platform/Imaging/PixelMath.h"
#include "Platform/Imaging/Scratch.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace quarrow::imaging {
namespace {

std::uint8_t byteOf(double value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

// x / 255 rounded, exact for x in 0 … 255².
int divide255(int x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

}  // namespace

void fill(const base::PixelView& view, const Colour& colour, Context& context) {
    const double alpha = std::clamp(colour.alpha, 0.0, 1.0);
    const std::uint8_t pixel[4] = {byteOf(colour.blue * alpha), byteOf(colour.green * alpha),
                                   byteOf(colour.red * alpha), byteOf(alpha)};
    detail::run(context, "fill", [&] {
        detail::parallelRows(view.height, [&](int begin, int end) {
            const int width = view.width;  // a local, which the byte stores below cannot change
            for (int y = begin; y < end; ++y) {
                std::uint8_t* out = view.row(y);
                for (int x = 0; x < width; ++x) std::memcpy(out + 4 * x, pixel, 4);
            }
        });
    });
}

void copy(const base::ConstPixelView& source, const base::PixelView& destination, Context& context) {
    detail::requireSameSize(source, destination, "copy");
    // With the same start and stride each row would be copied onto itself.
    if (source.data == destination.data && source.stride == destination.stride) return;
    detail::run(context, "copy", [&] {
        detail::parallelRows(source.height, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                std::memmove(destination.row(y), source.row(y), std::size_t{4} * source.width);
            }
        });
    });
}

void dissolve(const base::ConstPixelView& from, const base::ConstPixelView& to, double amount,
              const base::PixelView& destination, Context& context) {
    detail::requireSameSize(from, to, "dissolve");
    detail::requireSameSize(from, destination, "dissolve");
    // Written as a negation so that a NaN amount gives `from` too. The ends are copied rather than
    // summed, which keeps their bytes exact.
    if (!(amount > 0)) return copy(from, destination, context);
    if (amount >= 1) return copy(to, destination, context);
    detail::run(context, "dissolve", [&] {
        cv::Mat out = detail::matOf(destination);
        // The sum reaches `destination` because `out` already has the size and type OpenCV wants;
        // otherwise it would allocate a buffer of its own.
        cv::addWeighted(detail::matOf(from), 1 - amount, detail::matOf(to), amount, 0, out);
    });
}

void blendWithMask(const base::ConstPixelView& foreground, const base::ConstPixelView& background,
                   const FloatPlane& mask, const base::PixelView& destination, Context& context) {
    detail::requireSameSize(foreground, background, "blend with mask");
    detail::requireSameSize(foreground, destination, "blend with mask");
    if (mask.width() != foreground.width || mask.height() != foreground.height) {
        throw std::invalid_argument("blend with mask: the mask's size differs from the pictures'");
    }
    detail::run(context, "blend with mask", [&] {
        detail::parallelRows(foreground.height, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                detail::mixPixelsByMask(foreground.row(y), background.row(y), mask.row(y), destination.row(y),
                                        foreground.width);
            }
        });
    });
}

void compositeOver(const base::ConstPixelView& overlay, Point origin, double opacity,
                   const base::PixelView& destination, Context& context) {
    // The negated test also turns away a NaN opacity.
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !(opacity > 0)) return;
    // Places stay doubles until clipped, since a far-off origin may not fit an int.
    const double left = std::round(origin.x);
    const double top = std::round(origin.y);
    // The part of the overlay that lands inside the destination.
    const double x0 = std::max(left, 0.0);
    const double y0 = std::max(top, 0.0);
    const double x1 = std::min(left + overlay.width, static_cast<double>(destination.width));
    const double y1 = std::min(top + overlay.height, static_cast<double>(destination.height));
    if (x1 <= x0 || y1 <= y0) return;
    const int width = static_cast<int>(x1 - x0);
    const int dx = static_cast<int>(x0), dy = static_cast<int>(y0);
    // An overlay 100 wide at x = −30.4 over a destination 50 wide gives left −30, x0 0 and x1 50:
    // 50 columns, read from overlay column 30 and written from column 0.
    const int sx = static_cast<int>(x0 - left), sy = static_cast<int>(y0 - top);
    // Opacity in 256ths, so that full opacity gives (s · 256 + 128) >> 8 = s exactly. Below 1/512
    // it rounds to 0 and the destination keeps its bytes.
    const int weight = std::clamp(static_cast<int>(std::lround(opacity * 256)), 0, 256);
    detail::run(context, "composite", [&] {
        detail::parallelRows(static_cast<int>(y1 - y0), [&](int begin, int end) {
            // Locals, which the byte stores below cannot change: the loop vectorises.
            const int count = width;
            const int scale = weight;
            for (int row = begin; row < end; ++row) {
                const std::uint8_t* s = overlay.row(sy + row) + 4 * sx;
                std::uint8_t* d = destination.row(dy + row) + 4 * dx;
                for (int x = 0; x < count; ++x) {
                    // A transparent pixel leaves d as it is: d·255/255 rounds back to d.
                    const int alpha = (s[4 * x + 3] * scale + 128) >> 8;
                    const int keep = 255 - alpha;
                    for (int c = 0; c < 4; ++c) {
                        // With scale 128, s = 100 of alpha 128 over d = 200: alpha is 64, keep
                        // 191, and the sum 50 + 150 = 200.
                        const int value = ((s[4 * x + c] * scale + 128) >> 8) + divide255(d[4 * x + c] * keep);
                        // The sum passes 255 only where an overlay's colour exceeds its alpha;
                        // uncapped, it would wrap round in the byte.
                        d[4 * x + c] = static_cast<std::uint8_t>(detail::smaller(value, 255));
                    }
                }
            }
        });
    });
}

}  // namespace quarrow::imaging
