/*
 * Prepares both sides of a score for candidate fundamentals. One function subtracts a local mean
 * from the log spectrum and keeps what rises above it; the other lays out a comb per candidate as
 * a column whose rows are spectrum bins. A row of whitened bins multiplied by that matrix
 * therefore gives one score per candidate.
 */
#include "Platform/DSP/HarmonicComb.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace quarrow::dsp {

void whitenedLogSpectrum(std::span<const float> magnitudes, int halfWidth, int lowCut, std::span<float> out) {
    if (magnitudes.size() < out.size()) throw std::invalid_argument("fewer magnitudes than whitened bins");
    const int bins = static_cast<int>(out.size());
    // The logs go into `out` first, in single precision (the spectrum is no more precise than that); the
    // running sums are kept in double so that the means of the last bins do not gather the rounding of all
    // those before them.
    std::vector<double> prefix(static_cast<std::size_t>(bins) + 1, 0.0);
    // prefix[k] holds the sum of the logs below bin k, so the sum over any range is one
    // subtraction. The means come from here alone, which lets the second loop overwrite `out` in
    // place.
    for (int k = 0; k < bins; ++k) {
        out[k] = std::log(magnitudes[k] + 1e-6f);
        prefix[k + 1] = prefix[k] + out[k];
    }
    for (int k = 0; k < bins; ++k) {
        if (k < lowCut) {
            out[k] = 0;
            continue;
        }
        // The range shrinks at the ends instead of being padded, hence the division by hi - lo:
        // with halfWidth 2, bin 0 averages bins 0 to 2, three values.
        const int lo = std::max(k - halfWidth, 0);
        const int hi = std::min(k + halfWidth + 1, bins);
        const double mean = (prefix[hi] - prefix[lo]) / (hi - lo);
        out[k] = static_cast<float>(std::max(static_cast<double>(out[k]) - mean, 0.0));
    }
}

SparseMatrix harmonicComb(std::span<const double> fundamentals, double binWidth, int bins, double highestHz,
                          int mostHarmonics) {
    // Written as a negation so that NaN is refused too.
    if (!(binWidth > 0)) throw std::invalid_argument("a spectrum bin width that is not above 0");
    SparseMatrix comb(bins, static_cast<int>(fundamentals.size()));
    for (std::size_t c = 0; c < fundamentals.size(); ++c) {
        const double f0 = fundamentals[c];
        if (!(f0 > 0)) throw std::invalid_argument("a fundamental that is not above 0 Hz");
        // The bound of 1e9 comes before the cast because a tiny f0 would give a quotient that no
        // int holds.
        const int count = std::min(std::max(static_cast<int>(std::min(highestHz / f0, 1e9)), 1), mostHarmonics);
        const float weight = 1.0f / static_cast<float>(count);
        const auto spread = [&](double position, float w) {
            const double whole = std::floor(position);
            // Position 2.25 puts 0.75 of the weight in bin 2 and 0.25 in bin 3.
            if (whole + 1 >= bins) return;
            const int t = static_cast<int>(whole);
            const auto fraction = static_cast<float>(position - whole);
            comb.add(t, static_cast<int>(c), w * (1 - fraction));
            comb.add(t + 1, static_cast<int>(c), w * fraction);
        };
        for (int h = 1; h <= count; ++h) {
            spread(h * f0 / binWidth, weight);
            // Energy midway between harmonics counts against a candidate: one at twice the true
            // fundamental f has these points at f, 3f and 5f, on real peaks.
            spread((h - 0.5) * f0 / binWidth, -0.5f * weight);
        }
    }
    return comb;
}

}  // namespace quarrow::dsp
