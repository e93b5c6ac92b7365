#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

/// Piecewise-linear lookups on plain arrays: O(log n) binary searches that allocate nothing. Pure.
namespace quarrow::Interp {

/// The segment (lo, hi) of the non-decreasing series xs (at least two values) with xs[lo] <= x <
/// xs[hi] for an x strictly inside it; where xs repeats a value, lo is the last point at it.
std::pair<std::size_t, std::size_t> segment(const std::vector<double>& xs, double x);

/// The y of `x` on the polyline (xs, ys), flat beyond its ends; 0 when xs is empty. xs must be
/// non-decreasing and ys at least as long as xs. Where xs repeats a value, the last point at it applies.
double at(const std::vector<double>& xs, const std::vector<double>& ys, double x);

/// The first x at which the non-decreasing series ys reaches `y` (the earliest x of a hold at exactly
/// y); ys[0]'s x for a y at or below it; nothing for an empty series or a y more than 1e-9 above its
/// last value.
std::optional<double> firstReach(const std::vector<double>& xs, const std::vector<double>& ys, double y);

}  // namespace quarrow::Interp
