#pragma once

#include <vector>

namespace quarrow {

/// How far the picture is rolled against the true horizon over a ride: at each of `times` (seconds on the
/// ride's clock, non-decreasing) the smoothed roll in `degrees`, 0 when level. The two lists are equally
/// long. A plain value made once per ride from its gravity stream; the compositor's horizon lock reads it.
struct HorizonTrack {
    std::vector<double> times;
    std::vector<double> degrees;

    bool operator==(const HorizonTrack&) const = default;
};

}  // namespace quarrow
