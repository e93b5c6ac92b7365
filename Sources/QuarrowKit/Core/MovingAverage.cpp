/*
 * Smooths a series by prefix sums, so each mean costs one subtraction and one division.
 */
#include "QuarrowKit/Core/MovingAverage.h"

#include <algorithm>
#include <cstddef>

namespace quarrow {

std::vector<double> centredMovingAverage(const std::vector<double>& values, int window) {
    if (window < 2 || values.empty()) return values;
    const auto half = static_cast<std::size_t>(window / 2);
    std::vector<double> sums(values.size() + 1, 0);
    for (std::size_t i = 0; i < values.size(); ++i) sums[i + 1] = sums[i] + values[i];
    std::vector<double> averaged(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t lo = i >= half ? i - half : 0;
        const std::size_t hi = std::min(i + half, values.size() - 1);
        // sums[k] is the total of the first k values, so this covers lo to hi inclusive: for 1, 2,
        // 6 and window 3, value 0 becomes (3 − 0) / 2 = 1.5.
        averaged[i] = (sums[hi + 1] - sums[lo]) / static_cast<double>(hi - lo + 1);
    }
    return averaged;
}

}  // namespace quarrow
