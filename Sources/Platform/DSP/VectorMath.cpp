/*
 * Builds level measures, dot products and FIR filtering on one summing loop. The public functions
 * check lengths first, since that loop takes bare pointers and trusts its count.
 */
#include "Platform/DSP/VectorMath.h"

#include <cmath>
#include <stdexcept>

namespace quarrow::dsp {

namespace {

// `omp simd` lets the compiler split the sum over vector lanes (reassociating it) without -ffast-math.
float sumOfProducts(const float* a, const float* b, std::size_t count) {
    float sum = 0;
#pragma omp simd reduction(+ : sum)
    for (std::size_t i = 0; i < count; ++i) sum += a[i] * b[i];
    return sum;
}

}  // namespace

float meanSquare(std::span<const float> samples) {
    // Without this, no samples would give 0 / 0, a NaN that `rms` would pass on.
    if (samples.empty()) return 0;
    return sumOfProducts(samples.data(), samples.data(), samples.size()) / static_cast<float>(samples.size());
}

float rms(std::span<const float> samples) { return std::sqrt(meanSquare(samples)); }

float dot(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size()) throw std::invalid_argument("a dot product of vectors of different lengths");
    return sumOfProducts(a.data(), b.data(), a.size());
}

std::vector<float> decimate(std::span<const float> input, int factor, std::span<const float> taps) {
    if (factor < 1) throw std::invalid_argument("a decimation factor below 1");
    if (taps.empty()) throw std::invalid_argument("a filter without taps");
    // Must come before the count: the unsigned subtraction would wrap round for a short input.
    if (input.size() < taps.size()) return {};
    // Ten samples, 4 taps and factor 3 give 6 / 3 + 1 = 3 outputs, starting at samples 0, 3 and 6.
    const std::size_t count = (input.size() - taps.size()) / static_cast<std::size_t>(factor) + 1;
    std::vector<float> out(count);
    for (std::size_t k = 0; k < count; ++k) {
        out[k] = sumOfProducts(input.data() + k * static_cast<std::size_t>(factor), taps.data(), taps.size());
    }
    return out;
}

}  // namespace quarrow::dsp
