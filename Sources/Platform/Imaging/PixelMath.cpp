#include "Platform/Imaging/PixelMath.h"

#include "Platform/Imaging/FastPathsForTesting.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <sstream>
#include <string>

namespace quarrow::imaging::detail {
namespace {

std::atomic<bool> plainLoops = false;  // PlainLoopsForTesting

#if defined(OLVARA_HAS_AVX2_LOOPS)
// Whether OpenCV runs its AVX2 code here: built into it, either as its baseline ("AVX2") or dispatched to at
// run time ("*AVX2"), and not turned off by OPENCV_CPU_DISABLE nor missing from the processor (which mark it
// "?"). Its AVX2 code is built with FMA, which it checks apart.
bool openCVRunsAvx2() {
    std::istringstream features(cv::getCPUFeaturesLine());
    for (std::string feature; features >> feature;) {
        if (feature == "AVX2" || feature == "*AVX2") {
            return cv::checkHardwareSupport(CV_CPU_AVX2) && cv::checkHardwareSupport(CV_CPU_FMA3);
        }
    }
    return false;
}
#endif

}  // namespace

bool hasAvx2() {
#if defined(OLVARA_HAS_AVX2_LOOPS)
    // Asked of the processor when the program runs: builds for any x86-64 run on machines without AVX2. Our
    // loops give OpenCV's floats by adding in the order of its AVX2 and FMA code, so they run only where it
    // does; its plain code, which it may be told to take at any time, goes with our plain loops.
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && openCVRunsAvx2();
    return has && cv::useOptimized() && !plainLoops.load(std::memory_order_relaxed);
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
