/*
 * Converts between composition and source time by interpolating over two parallel point lists,
 * `comp` and `src`. The constructor rejects lists that are empty or differ in length, and the
 * lookups rely on that. `shifted` moves a copy.
 */
#include "QuarrowKit/Align/TimeMap.h"

#include "QuarrowKit/Align/Interp.h"

#include <stdexcept>

namespace quarrow {

TimeMap::TimeMap(std::vector<double> comp, std::vector<double> src) : comp(std::move(comp)), src(std::move(src)) {
    if (this->comp.empty() || this->comp.size() != this->src.size()) {
        throw std::invalid_argument("a time map needs as many source times as composition times, at least one");
    }
}

TimeMap TimeMap::linear(double start, double duration) { return TimeMap({0, duration}, {start, start + duration}); }

std::pair<double, double> TimeMap::sourceBounds() const {
    if (src.empty()) return {0, 0};
    return {src.front(), src.back()};
}

// Interp::at takes the last point at a repeated composition time, so at a jump the later source time applies.
double TimeMap::source(double at) const { return Interp::at(comp, src, at); }

double TimeMap::composition(double at) const {
    if (const auto reached = Interp::firstReach(comp, src, at)) return *reached;
    const double first = src.empty() ? 0 : src.front();
    // When no point was found, times up to the first source time give the first composition time,
    // later ones the last: for linear(5, 10), 20 gives 10.
    return at <= first ? comp.front() : comp.back();
}

TimeMap TimeMap::shifted(double seconds) const {
    TimeMap moved = *this;
    for (double& t : moved.comp) t += seconds;
    return moved;
}

}  // namespace quarrow
