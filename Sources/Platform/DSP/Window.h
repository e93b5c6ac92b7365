#pragma once

#include <vector>

namespace quarrow::dsp {

/// The Hann window that the engine and music analyses multiply their frames by, as the platform they were
/// tuned on defines its normalised Hann window: w[n] = 0.8165 × (1 − cos(2π n / length)) for
/// n = 0 … length − 1. It is the periodic form (the denominator is length, not length − 1): w[0] = 0, the
/// peak 1.633 lies at n = length / 2 and the last point is not 0. The factor 0.8165 (about √(2/3))
/// makes its mean square about 1. Empty for a length of 0 or less.
std::vector<float> hannWindow(int length);

}  // namespace quarrow::dsp
