/*
 * Computes a raised-cosine window point by point in double precision, rounding to float only on
 * storing; length 4 gives 0, 0.8165, 1.633, 0.8165.
 */
#include "Platform/DSP/Window.h"

#include <cmath>
#include <numbers>

namespace quarrow::dsp {

std::vector<float> hannWindow(int length) {
    if (length <= 0) return {};
    std::vector<float> window(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n) {
        window[n] = static_cast<float>(0.8165 * (1 - std::cos(2 * std::numbers::pi * n / length)));
    }
    return window;
}

}  // namespace quarrow::dsp
