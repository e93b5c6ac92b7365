#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

/// The rules every clip effect applies to its times, in its constructor and so in its reader.
namespace quarrow::detail {

/// A source instant: at least 0, NaN as 0.
inline double effectInstant(double at) { return std::isnan(at) ? 0 : std::max(at, 0.0); }

/// A source span in order, whichever way round it was given.
inline std::pair<double, double> effectSpan(double start, double end) {
    return {std::min(start, end), std::max(start, end)};
}

}  // namespace quarrow::detail
