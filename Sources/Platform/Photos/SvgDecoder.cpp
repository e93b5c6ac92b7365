/*
 * Draws an SVG through librsvg and Cairo straight into a bitmap, or reports its size in pixels.
 * Both entry points load the document with `open`, which also settles its unrounded width and
 * height, and `pixels` turns those into whole sides. `decode` works out the target size before
 * drawing, so the vectors are scaled rather than finished pixels.
 */
#include "Platform/Photos/SvgDecoder.h"

#include "Platform/Foundation/CheckedCast.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string>

namespace quarrow::photos::detail::SvgDecoder {
namespace {

// A drawing is text: one larger than this is no logo.
constexpr std::uint64_t kMaxDocumentBytes = 64 << 20;
// Converts physical units: a width of 2in becomes 192 pixels.
constexpr double kPixelsPerInch = 96;

struct Unref {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
using Handle = std::unique_ptr<RsvgHandle, Unref>;

// Width and height stay unrounded so that scaling keeps the exact proportions; 0 means that no
// size was found.
struct Document {
    Handle handle;
    double width = 0;
    double height = 0;
};

Document open(const ImageInput& input) {
    GError* error = nullptr;
    RsvgHandle* handle = nullptr;
    if (input.path().empty()) {
        const auto bytes = input.memory();
        handle = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error);
    } else {
        if (input.size() > kMaxDocumentBytes) input.fail("is too large for a drawing");
        // From the file itself, so that pictures it names beside it are found.
        handle = rsvg_handle_new_from_file(input.path().c_str(), &error);
    }
    if (!handle) {
        // Copied before the error is freed, since the message belongs to it.
        const std::string reason = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        input.fail("is not a readable SVG drawing: " + reason);
    }
    // The handle is owned from here on, so it is released however the function is left.
    Document document{Handle(handle)};
    rsvg_handle_set_dpi(handle, kPixelsPerInch);
    // Fails where width or height cannot be turned into pixels, percentages for instance. The view
    // box's units then count as pixels; without one both sides stay 0.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &document.width, &document.height)) {
        gboolean hasWidth = FALSE;
        gboolean hasHeight = FALSE;
        gboolean hasViewBox = FALSE;
        RsvgLength width{};
        RsvgLength height{};
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &viewBox);
        if (hasViewBox) {
            document.width = viewBox.width;
            document.height = viewBox.height;
        }
    }
    return document;
}

// 0 stands for no usable length (NaN, infinite, zero or negative), while a tiny positive one such
// as 0.3 still gives 1.
int pixels(double length) {
    return std::isfinite(length) && length > 0 ? std::max(1, base::clampedRound<int>(length)) : 0;
}

}  // namespace

base::PixelSize size(const ImageInput& input) {
    const Document document = open(input);
    return {pixels(document.width), pixels(document.height)};
}

std::shared_ptr<base::Bitmap> decode(const ImageInput& input, std::optional<int> maxPixel) {
    const Document document = open(input);
    base::PixelSize target{pixels(document.width), pixels(document.height)};
    if (target.width == 0 || target.height == 0) input.fail("has no size");
    if (maxPixel) {
        // The check above guarantees a positive divisor. A 200 × 50 drawing with `maxPixel` 800
        // has scale 4 and becomes 800 × 200.
        const double scale = std::max(1, *maxPixel) / std::max(document.width, document.height);
        target = {std::max(1, pixels(document.width * scale)), std::max(1, pixels(document.height * scale))};
    }
    const auto bitmap = input.bitmap(target.width, target.height);
    // Cairo's premultiplied native-endian ARGB is this program's BGRA byte order on little-endian machines.
    static_assert(std::endian::native == std::endian::little);
    // Cairo draws into the bitmap's own memory without a copy, so the bitmap must outlive the
    // surface.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(bitmap->mutableData(), CAIRO_FORMAT_ARGB32, bitmap->width(),
                                            bitmap->height(), static_cast<int>(bitmap->stride()));
    cairo_t* cairo = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, static_cast<double>(target.width), static_cast<double>(target.height)};
    GError* error = nullptr;
    const bool drawn = rsvg_handle_render_document(document.handle.get(), cairo, &viewport, &error);
    // Released before the result is looked at, so that a failure leaks neither object. Finishing
    // the surface completes any pending drawing before the bitmap is handed out.
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    if (!drawn) {
        const std::string reason = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        input.fail("cannot be drawn: " + reason);
    }
    return bitmap;
}

}  // namespace quarrow::photos::detail::SvgDecoder
