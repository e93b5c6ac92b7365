/*
 * Divides before it tests, since std::clamp would let a NaN quotient through unchanged.
 */
#include "Inspectors/BeforeAfterSplit.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app {

double splitAt(double x, double width) {
    const double f = width < 1 ? x : x / width;
    return std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
}

}  // namespace quarrow::app
