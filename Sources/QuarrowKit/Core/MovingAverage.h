#pragma once

#include <vector>

namespace quarrow {

/// The centred moving mean of `values`: value i becomes the mean of the values from i − h to i + h, where
/// h = `window` ÷ 2 (integer division, so an even window reaches as far as the next odd one). Edge rule:
/// near the ends the window is cut at the first and the last value, never padded, so an end value is the
/// mean of fewer values (value 0 of values 0 … h). A window below 2 gives the values unchanged. Linear in
/// the number of values whatever the window (running sums).
std::vector<double> centredMovingAverage(const std::vector<double>& values, int window);

}  // namespace quarrow
