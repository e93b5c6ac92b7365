/*
 * Both lookups halve an index range until two neighbouring points enclose the value, then
 * interpolate between them. They settle ties in opposite ways: segment() moves lo on equality and
 * so ends at the last of repeated values, while firstReach() moves hi and ends at the first.
 */
#include "QuarrowKit/Align/Interp.h"

#include <cstddef>

namespace quarrow::Interp {

std::pair<std::size_t, std::size_t> segment(const std::vector<double>& xs, double x) {
    std::size_t lo = 0;
    std::size_t hi = xs.size() - 1;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        // For xs = {0, 2, 2, 5} and x = 2, lo goes 0, 1, 2 and the result is {2, 3}.
        if (xs[mid] <= x) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return {lo, hi};
}

double at(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
    if (xs.empty()) return 0;
    const std::size_t n = xs.size();
    if (x <= xs.front()) return ys.front();
    if (x >= xs.back()) return ys[n - 1];
    const auto [lo, hi] = segment(xs, x);
    const double width = xs[hi] - xs[lo];
    if (width > 0) return ys[lo] + (x - xs[lo]) * (ys[hi] - ys[lo]) / width;
    return ys[lo];
}

std::optional<double> firstReach(const std::vector<double>& xs, const std::vector<double>& ys, double y) {
    if (ys.empty() || y > ys.back() + 1e-9) return std::nullopt;
    if (y <= ys.front()) return xs.front();
    std::size_t lo = 0;
    std::size_t hi = ys.size() - 1;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        // For ys = {0, 5, 5, 8} and y = 5, hi stops at index 1, so xs[1] is returned.
        if (ys[mid] < y) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    const double rise = ys[hi] - ys[lo];
    if (rise > 0) return xs[lo] + (y - ys[lo]) * (xs[hi] - xs[lo]) / rise;
    return xs[hi];
}

}  // namespace quarrow::Interp
