#pragma once

#include "Platform/Foundation/Geometry.h"

#include <span>
#include <vector>

namespace quarrow::gfx {

/// Which way an arc turns. `clockwise` walks toward smaller angles, `counterClockwise` toward larger
/// ones; angles are in radians from the positive x axis toward the positive y axis, so on a canvas whose
/// origin is at the bottom left (y up) `clockwise` turns clockwise on screen.
enum class ArcDirection { counterClockwise, clockwise };

/// A shape to fill, stroke or clip to: subpaths of lines and circular arcs, plus whole rectangles,
/// rounded rectangles and ellipses. A path is a plain value in the canvas's user coordinates: build it
/// once (tick marks, a panel outline) and draw it on any number of canvases, from any thread.
///
/// A path that was given a coordinate that is not finite draws nothing, so that a value that went wrong
/// upstream costs a shape, never the frame.
class Path {
public:
    /// Starts a new subpath at `point`.
    Path& moveTo(base::Point point);
    /// A straight line from the current point (or a new subpath's start when there is none).
    Path& lineTo(base::Point point);
    /// A circular arc from `startAngle` to `endAngle` around `center`; a line joins it to the current
    /// point when there is one. An end angle that lies the other way is moved by whole turns until the
    /// arc can go the asked way.
    Path& arc(base::Point center, double radius, double startAngle, double endAngle, ArcDirection direction);
    /// Closes the current subpath with a line back to its start.
    Path& close();
    /// A polyline through `points` as one open subpath (nothing for an empty list).
    Path& lines(std::span<const base::Point> points);
    /// A closed rectangle.
    Path& rect(base::Rect rect);
    /// A closed rectangle with circular corners of `radius`, limited to half the shorter side (so a
    /// radius of half the height makes a capsule).
    Path& roundedRect(base::Rect rect, double radius);
    /// The closed ellipse inscribed in `rect`; nothing when the rectangle has no area.
    Path& ellipse(base::Rect rect);

    bool isEmpty() const { return elements_.empty(); }
    /// False when some coordinate given to the path was not finite; such a path draws nothing.
    bool isFinite() const { return finite_; }

private:
    friend class Canvas;
    enum class Kind { moveTo, lineTo, arc, close, rect, roundedRect, ellipse };
    /// One step; `values` are, by kind: x y; x y; cx cy radius start end clockwise(0/1); -; x y w h;
    /// x y w h radius; x y w h.
    struct Element {
        Kind kind;
        double values[6];
    };

    Path& add(Kind kind, std::initializer_list<double> values);

    std::vector<Element> elements_;
    bool finite_ = true;
};

}  // namespace quarrow::gfx
