#pragma once

#include "Platform/DSP/SparseMatrix.h"

#include <span>

namespace quarrow::dsp {

// The two steps that score candidate fundamentals against a magnitude spectrum: whiten its log, then
// weigh the whitened bins with a comb per candidate. Pure functions, safe from any thread.

/// The whitened log spectrum: for bins k = 0 … out.size() − 1, L_k = ln(magnitudes[k] + 1e-6); out[k] = 0
/// below `lowCut`, else max(L_k − the mean of L_j over j = max(k − halfWidth, 0) … min(k + halfWidth,
/// out.size() − 1), 0). Throws std::invalid_argument when `magnitudes` holds fewer values than `out`.
void whitenedLogSpectrum(std::span<const float> magnitudes, int halfWidth, int lowCut, std::span<float> out);

/// The comb of every fundamental (one column each) over `bins` spectrum bins of `binWidth` Hz: for a
/// fundamental f0, H = min(max(trunc(highestHz / f0), 1), mostHarmonics) harmonics of weight 1 / H at
/// h × f0 and −0.5 / H at (h − 0.5) × f0 (h = 1 … H), each point shared linearly between the two bins
/// around it and left out when the upper of them is not below `bins`. Throws std::invalid_argument for a
/// fundamental or bin width that is not above 0.
SparseMatrix harmonicComb(std::span<const double> fundamentals, double binWidth, int bins, double highestHz,
                          int mostHarmonics);

}  // namespace quarrow::dsp
