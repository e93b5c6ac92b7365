/*
 * Draws paths, text and images with Cairo into a 32-bit bitmap, its own or the caller's. `make`
 * and `over` both end in `start`, which lays a Cairo surface over the pixels and turns the y axis
 * for a bottom-left origin. The drawing methods pack their work into a `draw` function for
 * `Impl::perform`, which runs it into a mask first when a shadow is set, then on the canvas. So
 * `draw` must set path, source and style itself on whichever context it gets. `image` ends the
 * drawing and takes the state out of the canvas, which must not be used afterwards.
 */
#include "Platform/Graphics/Canvas.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Graphics/ShapedText.h"
#include "Platform/Imaging/Blur.h"
#include "Platform/Imaging/Context.h"
#include "Platform/Imaging/ImagingError.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quarrow::gfx {

// Cairo's ARGB32 is a native-endian 32-bit word; only on a little-endian machine is that BGRA in memory,
// the byte order every picture of the program uses.
static_assert(std::endian::native == std::endian::little);

namespace {

struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// Cairo's largest image side.
constexpr int kMaxSide = 32767;

bool finite(base::Point point) { return std::isfinite(point.x) && std::isfinite(point.y); }
bool finite(base::Rect rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

// NaN needs its own test because `std::clamp` would hand it back; infinities end at 0 or 1.
double unit(double value) { return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0); }

cairo_fill_rule_t cairoRule(FillRule rule) {
    return rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

void setSource(cairo_t* context, Color color) {
    cairo_set_source_rgba(context, unit(color.red), unit(color.green), unit(color.blue), unit(color.alpha));
}

/// Whether Cairo can read or write pixels in place: rows on 4-byte boundaries, within its size limits.
bool cairoCanUse(const std::uint8_t* data, int width, int height, std::ptrdiff_t stride) {
    // A picture 100 pixels wide needs a stride of at least 400, and 402 is refused. The `INT_MAX`
    // limit is what lets `surfaceOver` narrow the stride to an int.
    return data != nullptr && width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
           stride >= std::ptrdiff_t{width} * 4 && stride <= INT_MAX && stride % 4 == 0 &&
           reinterpret_cast<std::uintptr_t>(data) % 4 == 0;
}

std::shared_ptr<base::Bitmap> copyOf(base::ConstPixelView pixels) {
    auto copy = base::Bitmap::make(pixels.width, pixels.height);
    for (int y = 0; y < pixels.height; ++y) {
        // Rows are copied one by one without their padding, since the two strides may differ.
        std::memcpy(copy->mutableData() + y * copy->stride(), pixels.row(y),
                    static_cast<std::size_t>(pixels.width) * 4);
    }
    return copy;
}

// Wraps the pixels without copying them, so they must outlive the surface.
SurfacePtr surfaceOver(const std::uint8_t* data, int width, int height, std::ptrdiff_t stride) {
    // Cairo takes a writable pointer for every image surface; a source surface is only read.
    SurfacePtr surface(cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(data), CAIRO_FORMAT_ARGB32, width,
                                                           height, static_cast<int>(stride)));
    // Cairo reports failure through an error object, not a null pointer; callers get null instead.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return surface;
}

void appendRoundedRect(cairo_t* context, double x, double y, double width, double height, double radius) {
    // A negative size means the rectangle extends the other way: x 10 with width -4 becomes x 6
    // with width 4. The radius limit below needs sizes that are not negative.
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    // A radius of 15 on a 100 by 20 rectangle becomes 10, which makes the short sides half
    // circles.
    radius = std::clamp(radius, 0.0, std::min(width, height) / 2);
    if (radius <= 0) {
        cairo_rectangle(context, x, y, width, height);
        return;
    }
    constexpr double quarter = std::numbers::pi / 2;
    // Without a new subpath Cairo would join the first arc to the point where the previous shape
    // ended. The straight sides come from the lines that `cairo_arc` draws from the current point
    // to its start.
    cairo_new_sub_path(context);
    cairo_arc(context, x + width - radius, y + radius, radius, -quarter, 0);
    cairo_arc(context, x + width - radius, y + height - radius, radius, 0, quarter);
    cairo_arc(context, x + radius, y + height - radius, radius, quarter, 2 * quarter);
    cairo_arc(context, x + radius, y + radius, radius, 2 * quarter, 3 * quarter);
    cairo_close_path(context);
}

void appendEllipse(cairo_t* context, double x, double y, double width, double height) {
    // Scaling by 0 would put the context in an error state, and Cairo then ignores all later
    // drawing.
    if (width == 0 || height == 0) return;
    cairo_save(context);
    cairo_translate(context, x + width / 2, y + height / 2);
    cairo_scale(context, width / 2, height / 2);
    cairo_new_sub_path(context);
    cairo_arc(context, 0, 0, 1, 0, 2 * std::numbers::pi);
    // Points are transformed as they are added and the path is not part of the saved state, so the
    // ellipse stays while the scale goes. Otherwise the scale would distort a later stroke's
    // width.
    cairo_restore(context);
    cairo_close_path(context);
}

/// The calling thread's working buffers for the shadows' blur, kept between canvases so that steady
/// drawing allocates nothing for them. A widget's shadow is small work: it stays on the drawing thread.
imaging::Context& blurContext() {
    thread_local imaging::Context context({.parallel = false});
    return context;
}

}  // namespace

// Members are destroyed last to first: the context and surface go before `owned`, whose pixels
// they write in place. Keep that order when adding fields.
struct Canvas::Impl {
    std::shared_ptr<base::Bitmap> owned;  // null when drawing into someone else's pixels
    base::PixelView pixels;
    Origin origin = Origin::topLeft;
    SurfacePtr surface;
    ContextPtr context;
    std::optional<Shadow> shadow;
    // Runs in step with Cairo's own stack of saved states, one entry for each `Canvas::save`.
    std::vector<std::optional<Shadow>> savedShadows;

    cairo_t* cr() const { return context.get(); }

    void appendPath(cairo_t* target, const Path& path) const;
    /// The bounding box in device pixels (top-left origin) of the user-space rectangle (x0, y0) … (x1, y1)
    /// under the current transform.
    base::Rect deviceBox(double x0, double y0, double x1, double y1) const;
    /// Runs `draw` on the canvas, first casting the shadow of what it draws when one is set; `bounds`
    /// gives the device box of what `draw` covers and is asked only then.
    template <class Draw, class Bounds>
    void perform(const Draw& draw, const Bounds& bounds);
    // Blends only the shadow, not the drawing itself. `bounds` is the drawing's device box before
    // the offset is applied. Each early return leaves the canvas without a shadow, and the drawing
    // still follows.
    template <class Draw>
    void castShadow(const Shadow& shadow, base::Rect bounds, const Draw& draw);
    /// Fills `path` with the source that `setSource` sets on the context it is given.
    template <class SetSource>
    void fill(const Path& path, FillRule rule, const SetSource& setSource);
    /// Runs `draw` in a local space whose origin is `origin` and whose y axis runs down the screen.
    template <class Draw>
    void upright(cairo_t* target, base::Point origin, const Draw& draw) const;
};

void Canvas::Impl::appendPath(cairo_t* target, const Path& path) const {
    // Replaces the target's current path. Cairo keeps a path across save and restore, so leftovers
    // would otherwise join this shape.
    cairo_new_path(target);
    for (const Path::Element& element : path.elements_) {
        const double* v = element.values;
        switch (element.kind) {
        case Path::Kind::moveTo:
            cairo_move_to(target, v[0], v[1]);
            break;
        case Path::Kind::lineTo:
            cairo_line_to(target, v[0], v[1]);
            break;
        case Path::Kind::arc:
            // A nonzero sixth value runs the arc towards decreasing angles, which matters for the
            // winding rule and for the side that gets drawn.
            if (v[5] != 0) {
                cairo_arc_negative(target, v[0], v[1], v[2], v[3], v[4]);
            } else {
                cairo_arc(target, v[0], v[1], v[2], v[3], v[4]);
            }
            break;
        case Path::Kind::close:
            cairo_close_path(target);
            break;
        case Path::Kind::rect:
            cairo_rectangle(target, v[0], v[1], v[2], v[3]);
            break;
        case Path::Kind::roundedRect:
            appendRoundedRect(target, v[0], v[1], v[2], v[3], v[4]);
            break;
        case Path::Kind::ellipse:
            appendEllipse(target, v[0], v[1], v[2], v[3]);
            break;
        }
    }
}

base::Rect Canvas::Impl::deviceBox(double x0, double y0, double x1, double y1) const {
    double xs[] = {x0, x1, x0, x1};
    double ys[] = {y0, y0, y1, y1};
    // All four corners are needed because a rotation can make any of them the outermost. A square
    // from (0, 0) to (10, 10) turned by 45 degrees spans about -7.07 to 7.07 across and 0 to 14.14
    // down.
    for (int i = 0; i < 4; ++i) cairo_user_to_device(cr(), &xs[i], &ys[i]);
    const auto [left, right] = std::minmax_element(xs, xs + 4);
    const auto [top, bottom] = std::minmax_element(ys, ys + 4);
    return {*left, *top, *right - *left, *bottom - *top};
}

template <class Draw, class Bounds>
void Canvas::Impl::perform(const Draw& draw, const Bounds& bounds) {
    // The shadow goes first so that the drawing lies over it. A fully transparent one skips the
    // mask and the blur altogether.
    if (shadow && unit(shadow->color.alpha) > 0) castShadow(*shadow, bounds(), draw);
    draw(cr());
}

template <class Draw>
void Canvas::Impl::castShadow(const Shadow& cast, base::Rect bounds, const Draw& draw) {
    const double dx = cast.offset.x;
    // The offset is in canvas pixels and ignores the current transform. With a bottom-left origin
    // its y points up, while device rows count down: an offset of 5 becomes -5.
    const double dy = origin == Origin::bottomLeft ? -cast.offset.y : cast.offset.y;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    // A blur wider than the canvas is an even haze; limiting it keeps the mask near the canvas's size.
    const double sigma =
        std::isfinite(cast.blur) ? std::clamp(cast.blur / 2, 0.0, std::max(pixels.width, pixels.height) / 2.0) : 0;
    // The offset's fraction of a pixel is drawn into the mask, so that the mask lands on whole pixels,
    // where compositing it is a plain blend.
    const double shiftX = std::floor(dx);
    // Rounding down keeps the fraction from 0 up to 1 for negative offsets too: 2.3 splits into 2
    // and 0.3, and -0.25 into -1 and 0.75.
    const double shiftY = std::floor(dy);
    const double fractionX = dx - shiftX;
    const double fractionY = dy - shiftY;
    // The part of the drawing whose blurred copy can land on the canvas.
    const double reach = std::ceil(3 * sigma) + 1;
    // The region is the drawing grown by `reach`, cut to the canvas moved back by the whole offset
    // and grown likewise. With a box from x 10 to 60, an offset of 2.3, a sigma of 4 and a canvas
    // 200 wide, `reach` is 13, `x0` is floor(max(-2.7, -15)) = -3 and `x1` is ceil(min(73.3, 211))
    // = 74.
    const int x0 = base::clampedCast<int>(std::floor(std::max(bounds.x + fractionX - reach, -shiftX - reach)));
    const int y0 = base::clampedCast<int>(std::floor(std::max(bounds.y + fractionY - reach, -shiftY - reach)));
    const int x1 =
        base::clampedCast<int>(std::ceil(std::min(bounds.maxX() + fractionX + reach, pixels.width - shiftX + reach)));
    const int y1 =
        base::clampedCast<int>(std::ceil(std::min(bounds.maxY() + fractionY + reach, pixels.height - shiftY + reach)));
    // The drawing lies too far off the canvas for its shadow to touch it.
    if (x1 <= x0 || y1 <= y0) return;

    // Only the mask's alpha counts; it is a whole picture because that is what the blur takes.
    const SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0));
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return;
    {
        const ContextPtr maskContext(cairo_create(mask.get()));
        // User space → the canvas's pixels → the mask's (moved by the fraction, shifted to the region).
        cairo_matrix_t toMask;
        cairo_get_matrix(cr(), &toMask);
        cairo_matrix_t canvasToMask;
        cairo_matrix_init_translate(&canvasToMask, fractionX - x0, fractionY - y0);
        cairo_matrix_multiply(&toMask, &toMask, &canvasToMask);
        // The mask takes over the canvas's transform but not its clip. The clip therefore cuts the
        // finished shadow when it is blended, not the shape that casts it.
        cairo_set_matrix(maskContext.get(), &toMask);
        draw(maskContext.get());
    }
    // Cairo must finish its pending drawing before the pixels are read directly, and must be told
    // afterwards (`cairo_surface_mark_dirty`) that they changed.
    cairo_surface_flush(mask.get());
    const base::PixelView maskPixels{cairo_image_surface_get_data(mask.get()), x1 - x0, y1 - y0,
                                     cairo_image_surface_get_stride(mask.get())};
    try {
        // The blur works in place: the same view is source and destination.
        imaging::gaussianBlur(maskPixels, maskPixels, sigma, blurContext());
    } catch (const imaging::ImagingError&) {
        return;  // no shadow rather than no frame
    }
    cairo_surface_mark_dirty(mask.get());

    cairo_save(cr());
    // The mask is already in device pixels, so the user transform must not apply a second time.
    cairo_identity_matrix(cr());
    setSource(cr(), cast.color);
    // Adds back the whole part of the offset. In the example above, device x 10 lies at 13.3 in
    // the mask, whose left edge lands at -3 + 2 = -1, so it ends at 12.3, which is 10 + 2.3.
    cairo_mask_surface(cr(), mask.get(), x0 + shiftX, y0 + shiftY);
    cairo_restore(cr());
}

template <class Draw>
void Canvas::Impl::upright(cairo_t* target, base::Point at, const Draw& draw) const {
    cairo_save(target);
    cairo_translate(target, at.x, at.y);
    // `start` turned the y axis up for this origin; turning it again keeps glyphs and images from
    // standing on their heads. From a point at y 20, local y 5 then lies at user y 15, lower on
    // the screen.
    if (origin == Origin::bottomLeft) cairo_scale(target, 1, -1);
    draw(target);
    cairo_restore(target);
}

Canvas::Canvas(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;
Canvas::~Canvas() = default;

// Needs `pixels` and `origin` filled in.
std::optional<Canvas> Canvas::start(std::unique_ptr<Impl> impl) {
    const base::PixelView& pixels = impl->pixels;
    impl->surface = surfaceOver(pixels.data, pixels.width, pixels.height, pixels.stride);
    if (!impl->surface) return std::nullopt;
    impl->context.reset(cairo_create(impl->surface.get()));
    // `cairo_create` does not return null on failure; the error shows only in the status.
    if (cairo_status(impl->cr()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    if (impl->origin == Origin::bottomLeft) {
        // On a canvas 100 high, user y 0 lands on device row edge 100, the bottom, and y 100 on 0.
        // The order counts: scaling first would send the shift the wrong way.
        cairo_translate(impl->cr(), 0, pixels.height);
        cairo_scale(impl->cr(), 1, -1);
    }
    return Canvas(std::move(impl));
}

std::optional<Canvas> Canvas::make(double width, double height, Origin origin) {
    if (!std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
    // A part of a pixel takes a whole one, so 10.2 gives 11 columns, and a size of 0 or less gives
    // 1.
    const int columns = std::max(base::clampedCast<int>(std::ceil(width)), 1);
    const int rows = std::max(base::clampedCast<int>(std::ceil(height)), 1);
    if (columns > kMaxSide || rows > kMaxSide) return std::nullopt;
    auto impl = std::make_unique<Impl>();
    try {
        // A bitmap that cannot be made, by its size or for want of memory, means no canvas and no
        // exception.
        impl->owned = base::Bitmap::make(columns, rows);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    impl->pixels = impl->owned->view();
    impl->origin = origin;
    return start(std::move(impl));
}

// Draws straight into the caller's pixels, over what they already hold. They must stay alive as
// long as the canvas.
std::optional<Canvas> Canvas::over(base::PixelView pixels, Origin origin) {
    if (!cairoCanUse(pixels.data, pixels.width, pixels.height, pixels.stride)) return std::nullopt;
    auto impl = std::make_unique<Impl>();
    impl->pixels = pixels;
    impl->origin = origin;
    return start(std::move(impl));
}

int Canvas::width() const { return impl_->pixels.width; }
int Canvas::height() const { return impl_->pixels.height; }

void Canvas::save() {
    cairo_save(impl_->cr());
    // Cairo knows nothing of the shadow, so it is saved beside Cairo's state and `restore` takes
    // both back together.
    impl_->savedShadows.push_back(impl_->shadow);
}

void Canvas::restore() {
    // Cairo would put the whole context in an error state for a restore without a save.
    if (impl_->savedShadows.empty()) return;
    cairo_restore(impl_->cr());
    impl_->shadow = impl_->savedShadows.back();
    impl_->savedShadows.pop_back();
}

void Canvas::translate(double dx, double dy) {
    // A value that is not finite would leave Cairo with a broken matrix and a lasting error, so
    // the call is skipped and the transform stays.
    if (std::isfinite(dx) && std::isfinite(dy)) cairo_translate(impl_->cr(), dx, dy);
}

void Canvas::scale(double sx, double sy) {
    // A factor of 0 cannot be inverted, which Cairo also treats as a lasting error.
    if (std::isfinite(sx) && std::isfinite(sy) && sx != 0 && sy != 0) cairo_scale(impl_->cr(), sx, sy);
}

void Canvas::rotate(double radians) {
    if (std::isfinite(radians)) cairo_rotate(impl_->cr(), radians);
}

void Canvas::clip(const Path& path, FillRule rule) {
    cairo_t* context = impl_->cr();
    if (path.isFinite()) {
        impl_->appendPath(context, path);
    } else {
        // A path that is not finite clips everything away. Ignoring it would let later drawing
        // spill past the limit the caller asked for.
        cairo_new_path(context);
        cairo_rectangle(context, 0, 0, 0, 0);
    }
    cairo_set_fill_rule(context, cairoRule(rule));
    // Cuts the existing clip further and clears the path; only `restore` can widen the clip again.
    cairo_clip(context);
}

void Canvas::clip(base::Rect rect) { clip(Path().rect(rect)); }

void Canvas::setShadow(const Shadow& shadow) { impl_->shadow = shadow; }

template <class SetSource>
void Canvas::Impl::fill(const Path& path, FillRule rule, const SetSource& setSource) {
    // Builds the path anew on each run, because `cairo_fill` uses it up and the mask has a context
    // of its own.
    const auto draw = [&](cairo_t* target) {
        appendPath(target, path);
        cairo_set_fill_rule(target, cairoRule(rule));
        setSource(target);
        cairo_fill(target);
    };
    // Cairo gives the extents in user space and regardless of clip and surface size; `castShadow`
    // does the cutting. The path is removed afterwards so that measuring leaves nothing behind.
    perform(draw, [&] {
        appendPath(cr(), path);
        double x0, y0, x1, y1;
        cairo_fill_extents(cr(), &x0, &y0, &x1, &y1);
        cairo_new_path(cr());
        return deviceBox(x0, y0, x1, y1);
    });
}

void Canvas::fill(const Path& path, Color color, FillRule rule) {
    if (!path.isFinite()) return;
    impl_->fill(path, rule, [&](cairo_t* context) { setSource(context, color); });
}

void Canvas::fill(const Path& path, const Gradient& gradient, FillRule rule) {
    if (!path.isFinite() || !finite(gradient.start_) || !finite(gradient.end_) ||
        !std::isfinite(gradient.startRadius_) || !std::isfinite(gradient.endRadius_)) {
        return;
    }
    // The pattern outlives both runs of the drawing below. Negative radii count by their size.
    const PatternPtr pattern(
        gradient.kind_ == Gradient::Kind::linear
            ? cairo_pattern_create_linear(gradient.start_.x, gradient.start_.y, gradient.end_.x, gradient.end_.y)
            : cairo_pattern_create_radial(gradient.start_.x, gradient.start_.y, std::abs(gradient.startRadius_),
                                          gradient.end_.x, gradient.end_.y, std::abs(gradient.endRadius_)));
    for (const GradientStop& stop : gradient.stops_) {
        const Color& color = stop.color;
        cairo_pattern_add_color_stop_rgba(pattern.get(), unit(stop.location), unit(color.red), unit(color.green),
                                          unit(color.blue), unit(color.alpha));
    }
    // Past the gradient's ends the outermost colours go on, so no part of the path is left
    // unpainted for lying beyond them.
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    // A pattern in an error state would put the whole context in one.
    if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) return;
    // Cairo ties a pattern to the transform in force when it is set. Setting it on each context
    // makes the gradient fall on the same place in the mask and on the canvas.
    impl_->fill(path, rule, [&](cairo_t* context) { cairo_set_source(context, pattern.get()); });
}

namespace {

void applyStroke(cairo_t* context, const StrokeStyle& style) {
    // The width is in user units, so a canvas scaled by 2 draws a line of width 3 six pixels wide.
    cairo_set_line_width(context, style.width);
    cairo_set_line_cap(context, style.cap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                                : style.cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                               : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(context, style.join == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                                 : style.join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                 : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(context, std::isfinite(style.miterLimit) ? style.miterLimit : StrokeStyle().miterLimit);
}

}  // namespace

void Canvas::stroke(const Path& path, Color color, const StrokeStyle& style) {
    if (!path.isFinite() || !std::isfinite(style.width) || !(style.width > 0)) return;
    const auto draw = [&](cairo_t* context) {
        impl_->appendPath(context, path);
        applyStroke(context, style);
        setSource(context, color);
        cairo_stroke(context);
    };
    impl_->perform(draw, [&] {
        impl_->appendPath(impl_->cr(), path);
        // The extents depend on width, caps and joins, so the style must be set before measuring.
        // The save keeps it from staying on the canvas, but does not cover the path, which is
        // cleared separately.
        cairo_save(impl_->cr());
        applyStroke(impl_->cr(), style);
        double x0, y0, x1, y1;
        cairo_stroke_extents(impl_->cr(), &x0, &y0, &x1, &y1);
        cairo_restore(impl_->cr());
        cairo_new_path(impl_->cr());
        return impl_->deviceBox(x0, y0, x1, y1);
    });
}

void Canvas::drawText(const TextLine& line, base::Point baselineStart, Color color) {
    if (!finite(baselineStart)) return;
    const detail::ShapedText& shaped = *line.shaped_;
    const auto draw = [&](cairo_t* context) {
        impl_->upright(context, baselineStart, [&](cairo_t* local) {
            setSource(local, color);
            // Glyph positions all count from the start of the baseline, so no advance is added
            // between runs.
            for (const detail::GlyphRun& run : shaped.runs) {
                cairo_set_scaled_font(local, run.font.get());
                cairo_show_glyphs(local, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
            }
        });
    };
    impl_->perform(draw, [&] {
        base::Rect box;
        // Called only for its transform: `deviceBox` reads the canvas's current matrix, and the
        // ink box is measured in this local space with y running down.
        impl_->upright(impl_->cr(), baselineStart, [&](cairo_t*) {
            box = impl_->deviceBox(shaped.ink.x, shaped.ink.y, shaped.ink.maxX(), shaped.ink.maxY());
        });
        return box;
    });
}

void Canvas::drawImage(base::ConstPixelView image, base::Rect destination, double opacity) {
    // The comparisons are negated so that an opacity of NaN is turned away as well.
    if (image.data == nullptr || image.width < 1 || image.height < 1 ||
        image.stride < std::ptrdiff_t{image.width} * 4 || image.width > kMaxSide || image.height > kMaxSide ||
        !finite(destination) || !(destination.width > 0) || !(destination.height > 0) || !(opacity > 0)) {
        return;
    }
    opacity = std::min(opacity, 1.0);
    // Cairo reads the pixels in place when their rows suit it, else a copy.
    std::shared_ptr<base::Bitmap> copy;
    if (!cairoCanUse(image.data, image.width, image.height, image.stride)) {
        // `copy` is declared outside this block because the surface reads its pixels in place
        // until the method ends.
        copy = copyOf(image);
        image = std::as_const(*copy).view();
    }
    const SurfacePtr source = surfaceOver(image.data, image.width, image.height, image.stride);
    if (!source) return;
    // The image's own pixel grid, its top row first on screen, spans the destination.
    const base::Point topLeft{destination.x, impl_->origin == Origin::bottomLeft ? destination.maxY() : destination.y};
    const auto draw = [&](cairo_t* context) {
        impl_->upright(context, topLeft, [&](cairo_t* local) {
            // From here one unit is one image pixel: an image 200 wide in a destination of 50 is
            // scaled by 0.25.
            cairo_scale(local, destination.width / image.width, destination.height / image.height);
            cairo_set_source_surface(local, source.get(), 0, 0);
            // GOOD averages the pixels a shrunk image skips; PAD keeps the edge pixels' colour up to the
            // clip instead of fading them into transparency.
            cairo_pattern_set_filter(cairo_get_source(local), CAIRO_FILTER_GOOD);
            cairo_pattern_set_extend(cairo_get_source(local), CAIRO_EXTEND_PAD);
            cairo_rectangle(local, 0, 0, image.width, image.height);
            // Painting covers the whole clip, and the padded edges would run on without end, so
            // the clip is what bounds the image. `upright` lifts it again.
            cairo_clip(local);
            cairo_paint_with_alpha(local, opacity);
        });
    };
    impl_->perform(
        draw, [&] { return impl_->deviceBox(destination.x, destination.y, destination.maxX(), destination.maxY()); });
}

std::shared_ptr<const base::Bitmap> Canvas::image() && {
    const std::unique_ptr<Impl> impl = std::move(impl_);
    // Cairo's hold on the pixels ends before they are handed out, so that pending drawing is in
    // them.
    impl->context.reset();
    impl->surface.reset();
    // An own bitmap moves out without a copy. Pixels lent through `over` are copied, so that the
    // result does not change when their owner draws on.
    if (impl->owned) return std::move(impl->owned);
    return copyOf(impl->pixels);
}

}  // namespace quarrow::gfx
