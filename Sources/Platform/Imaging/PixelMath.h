#pragma once

// Inside the imaging folder only: the comparisons of the pixel loops. They compare values where
// std::min, std::max and std::clamp pass references, and the compiler turns loops built from them into
// vector instructions; with std::clamp the same loops stay one pixel at a time.

/// Put before a pixel loop whose iterations touch only their own pixels, so that it may write where it
/// reads: the compiler otherwise checks at run time that the output lies apart from the input and, for a
/// picture changed in place, runs the loop a pixel at a time.
#if defined(__clang__)
#define OLVARA_PIXELS_INDEPENDENT _Pragma("clang loop vectorize(assume_safety)")
#else
#define OLVARA_PIXELS_INDEPENDENT _Pragma("GCC ivdep")
#endif

#include <algorithm>
#include <array>
#include <cstdint>

namespace quarrow::imaging::detail {

/// Pixels are worked on in runs this long where a loop keeps a table per pixel on the stack.
inline constexpr int kRun = 256;

/// `count` pixels of `background` + (`foreground` − `background`) · weight / 256 on all four channels, the
/// weights 0 … 256 (whole-number arithmetic, which vectorises); `out` may be either input.
inline void mixPixels(const std::uint8_t* foreground, const std::uint8_t* background, const int* weights,
                      std::uint8_t* out, int count) {
    OLVARA_PIXELS_INDEPENDENT
    for (int i = 0; i < count; ++i) {
        const int weight = weights[i];
        for (int c = 0; c < 4; ++c) {
            const int j = 4 * i + c;
            out[j] = static_cast<std::uint8_t>(background[j] + (((foreground[j] - background[j]) * weight + 128) >> 8));
        }
    }
}

/// x held within 0 … 1 by absolute values alone: where a curve follows the clamp, the compiler would
/// otherwise split the loop at the clamp's ends and no longer vectorise it.
inline float within01(float x) { return 0.5F * (__builtin_fabsf(x) - __builtin_fabsf(x - 1) + 1); }

/// `mixPixels` by weights 0 … 1 (held there), one per pixel.
inline void mixPixelsByMask(const std::uint8_t* foreground, const std::uint8_t* background, const float* mask,
                            std::uint8_t* out, int count) {
    std::array<int, kRun> weights;
    for (int first = 0; first < count; first += kRun) {
        const int run = std::min(kRun, count - first);
        for (int i = 0; i < run; ++i) weights[i] = static_cast<int>(within01(mask[first + i]) * 256 + 0.5F);
        mixPixels(foreground + 4 * first, background + 4 * first, weights.data(), out + 4 * first, run);
    }
}

template <typename T>
inline T larger(T a, T b) {
    return a > b ? a : b;
}

template <typename T>
inline T smaller(T a, T b) {
    return a < b ? a : b;
}

/// `value` held within lowest … highest.
template <typename T>
inline T within(T value, T lowest, T highest) {
    return smaller(larger(value, lowest), highest);
}

}  // namespace quarrow::imaging::detail
