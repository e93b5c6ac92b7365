#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Gradient.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/TextLine.h"

#include <memory>
#include <optional>

namespace quarrow::gfx {

/// Where a canvas's coordinates start. Widgets and titles draw from the bottom-left corner with y growing
/// upward; frames and layouts use the top-left corner with y growing downward.
enum class Origin { topLeft, bottomLeft };

/// Which parts of a self-overlapping shape are inside.
enum class FillRule { nonZero, evenOdd };

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

/// How a path's outline is drawn; `width` in user units, centred on the path. A width that is not above
/// 0 draws nothing.
struct StrokeStyle {
    double width = 1;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    /// Beyond this ratio of miter length to width a miter join is drawn as a bevel.
    double miterLimit = 10;
};

/// A soft shadow under whatever is drawn while it is set: a blurred copy of the drawn alpha, tinted
/// with `color` and moved by `offset`. Offset and blur are in pixels along the canvas's own axes (the
/// offset's y points the way the canvas's origin says), whatever transform is in force. The blur is a
/// Gaussian of standard deviation blur / 2.
struct Shadow {
    base::Point offset;
    double blur = 0;
    Color color;
};

/// A 2D drawing surface over 8-bit premultiplied BGRA pixels (the byte order of `base::Bitmap`): paths
/// filled and stroked, gradients, clips, transforms, text lines, images and soft shadows, antialiased.
/// Either it owns a transparent picture of a size, handed out at the end by `image()`, or it draws
/// straight into pixels someone else owns (a video frame), over what is there.
///
/// Points and rectangles (`base::Point`, `base::Rect`) are in the canvas's own coordinates: pixels from
/// its origin, y growing upward when that origin is the bottom-left corner, unless a transform says
/// otherwise. Text and images stay upright: their rows run downward on screen whichever origin the canvas
/// has, as long as no transform of the caller's own flips them. A drawing call given a value that is not
/// finite draws nothing and leaves the canvas usable. Used by one thread at a time; any number of
/// canvases may draw on different threads at once, sharing paths, gradients, fonts, text lines and
/// bitmaps.
class Canvas {
public:
    /// A transparent canvas of `width` × `height` pixels, each rounded up to a whole number and raised
    /// to at least 1. Nothing when a size is not finite or too large for a picture.
    static std::optional<Canvas> make(double width, double height, Origin origin);
    /// A canvas drawing into `pixels`, which must stay alive and untouched by others while it draws.
    /// Nothing when the memory cannot be drawn into: no pixels, rows closer than 4 × width bytes, or
    /// rows or start not on a 4-byte boundary.
    static std::optional<Canvas> over(base::PixelView pixels, Origin origin);

    Canvas(Canvas&&) noexcept;
    Canvas& operator=(Canvas&&) noexcept;
    ~Canvas();

    int width() const;
    int height() const;

    /// Keeps the transform, clip and shadow for the matching `restore()`; an unmatched restore does
    /// nothing.
    void save();
    void restore();

    void translate(double dx, double dy);
    /// A factor of 0 or one that is not finite is ignored: it would leave nothing to draw on.
    void scale(double sx, double sy);
    /// Turns the axes by `radians`, from the x axis toward the y axis.
    void rotate(double radians);

    /// Limits later drawing to the inside of `path` as well (until `restore()`). A path that is not
    /// finite clips everything away.
    void clip(const Path& path, FillRule rule = FillRule::nonZero);
    void clip(base::Rect rect);

    /// Casts `shadow` under every later fill, stroke, text and image until `restore()`.
    void setShadow(const Shadow& shadow);

    void fill(const Path& path, Color color, FillRule rule = FillRule::nonZero);
    void fill(const Path& path, const Gradient& gradient, FillRule rule = FillRule::nonZero);
    void stroke(const Path& path, Color color, const StrokeStyle& style);

    /// Draws `line` with the left end of its baseline at `baselineStart`.
    void drawText(const TextLine& line, base::Point baselineStart, Color color);

    /// Draws `image` scaled into `destination` with its top row at the rectangle's top on screen, its
    /// alpha multiplied by `opacity` (limited to 0 … 1), with a smooth filter that averages when
    /// shrinking. Edges are as sharp as the rectangle's. A destination without area draws nothing.
    void drawImage(base::ConstPixelView image, base::Rect destination, double opacity = 1);

    /// Ends drawing and hands out the picture: the canvas's own, or for a canvas over someone else's
    /// pixels, a copy of them. The canvas is empty afterwards.
    std::shared_ptr<const base::Bitmap> image() &&;

private:
    struct Impl;
    explicit Canvas(std::unique_ptr<Impl> impl);
    /// Sets up drawing over the impl's pixels; nothing when Cairo refuses them.
    static std::optional<Canvas> start(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quarrow::gfx
