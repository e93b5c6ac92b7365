/*
 * Turns clip time into an eased zoom factor.
 */
#include "QuarrowKit/Project/PhotoMotion.h"

#include <algorithm>
#include <cmath>

namespace quarrow {

double PhotoMotion::zoom(double at) const {
    const double length = span.upper - span.lower;
    // Negated so that a NaN length also returns 1.
    if (!(length > 0)) return 1;
    double u = (at - span.lower) / length;
    u = std::isnan(u) ? 0 : std::clamp(u, 0.0, 1.0);
    // At u = 0.5 the blend is 0.325 + 0.175, so an `end` of 1.12 gives 1.06.
    return 1 + (end - 1) * (0.65 * u + 0.35 * u * u * (3 - 2 * u));
}

}  // namespace quarrow
