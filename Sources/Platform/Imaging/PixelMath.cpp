#include "Platform/Imaging/PixelMath.h"

#include "Platform/Imaging/FastPathsForTesting.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace quarrow::imaging::detail {
namespace {

std::atomic<bool> plainLoops = false;  // PlainLoopsForTesting

}  // namespace

bool hasAvx2() {
#if defined(OLVARA_HAS_AVX2_LOOPS)
    // Asked of the processor when the program runs: builds for any x86-64 run on machines without AVX2.
    static const bool has = __builtin_cpu_supports("avx2");
    return has && !plainLoops.load(std::memory_order_relaxed);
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

namespace quarrow::imaging {

PlainLoopsForTesting::PlainLoopsForTesting() : previous_(detail::plainLoops.exchange(true)) {}

PlainLoopsForTesting::~PlainLoopsForTesting() { detail::plainLoops.store(previous_); }

}  // namespace quarrow::imaging
