#include "Platform/Imaging/PixelMath.h"

#include <algorithm>
#include <array>

namespace quarrow::imaging::detail {

bool hasAvx2() {
#if defined(OLVARA_HAS_AVX2_LOOPS)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

OLVARA_VECTOR_CLONES void mixPixels(const std::uint8_t* foreground, const std::uint8_t* background, const int* weights,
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

OLVARA_VECTOR_CLONES void mixPixelsByMask(const std::uint8_t* foreground, const std::uint8_t* background,
                                          const float* mask, std::uint8_t* out, int count) {
    std::array<int, kRun> weights;
    for (int first = 0; first < count; first += kRun) {
        const int run = std::min(kRun, count - first);
        for (int i = 0; i < run; ++i) weights[i] = static_cast<int>(within01(mask[first + i]) * 256 + 0.5F);
        mixPixels(foreground + 4 * first, background + 4 * first, weights.data(), out + 4 * first, run);
    }
}

}  // namespace quarrow::imaging::detail
