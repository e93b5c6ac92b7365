/*
 * Builds affine maps from six coefficients and combines them: a turn about a point is chained from
 * translations through `then`, while an empty source rectangle or a nearly singular map throws.
 */
#include "Platform/Imaging/Geometry.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace quarrow::imaging {

Affine Affine::scale(Point center, double factor) {
    return {factor, 0, center.x * (1 - factor), 0, factor, center.y * (1 - factor)};
}

Affine Affine::rotation(Point center, double degrees, double factor) {
    const double radians = degrees * std::numbers::pi / 180;
    const double cosine = std::cos(radians) * factor;
    const double sine = std::sin(radians) * factor;
    // With y pointing down, the usual counter-clockwise matrix turns the picture clockwise on screen.
    return Affine::translation(-center.x, -center.y)
        .then({cosine, -sine, 0, sine, cosine, 0})
        .then(Affine::translation(center.x, center.y));
}

// The corners meet as well as the sides: from x 10, width 20, onto x 0, width 40, sx is 2 and tx
// is −20, so 10 goes to 0 and 30 to 40.
Affine Affine::mapping(const Rect& from, const Rect& to) {
    if (from.isEmpty()) throw std::invalid_argument("cannot map an empty rectangle");
    const double sx = to.width / from.width;
    const double sy = to.height / from.height;
    return {sx, 0, to.x - from.x * sx, 0, sy, to.y - from.y * sy};
}

Affine Affine::then(const Affine& n) const {
    return {n.a * a + n.b * c, n.a * b + n.b * d, n.a * tx + n.b * ty + n.tx,
            n.c * a + n.d * c, n.c * b + n.d * d, n.c * tx + n.d * ty + n.ty};
}

Affine Affine::inverted() const {
    const double determinant = a * d - b * c;
    // The bound is absolute, so a uniform scale below about 1e-6 is refused too, its determinant
    // being the factor squared.
    if (!std::isfinite(determinant) || std::abs(determinant) < 1e-12) {
        throw std::invalid_argument("affine map is not invertible");
    }
    const double ia = d / determinant, ib = -b / determinant;
    const double ic = -c / determinant, id = a / determinant;
    return {ia, ib, -(ia * tx + ib * ty), ic, id, -(ic * tx + id * ty)};
}

}  // namespace quarrow::imaging
