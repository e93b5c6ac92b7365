#pragma once

// Inside the imaging folder only: what makes the pixel loops run as vector instructions. The comparisons
// below compare values where std::min, std::max and std::clamp pass references: the compiler turns loops
// built from them into vector instructions, while with std::clamp the same loops stay one pixel at a time.

/// Put before a pixel loop whose iterations touch only their own pixels, so that it may write where it
/// reads: the compiler otherwise checks at run time that the output lies apart from the input and, for a
/// picture changed in place, runs the loop a pixel at a time.
#if defined(__clang__)
#define OLVARA_PIXELS_INDEPENDENT _Pragma("clang loop vectorize(assume_safety)")
#else
#define OLVARA_PIXELS_INDEPENDENT _Pragma("GCC ivdep")
#endif

/// Put before a hot pixel function: it is compiled twice, for any x86-64 processor and for those with
/// AVX2, and the program takes the one the processor runs when it loads (as OpenCV does for its own
/// loops). Not under ThreadSanitizer, whose run-time is not ready when the choice is made.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OLVARA_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define OLVARA_THREAD_SANITIZER 1
#endif
#if defined(__x86_64__) && !defined(OLVARA_THREAD_SANITIZER)
#define OLVARA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define OLVARA_VECTOR_CLONES
#endif

/// Put before a loop written with AVX2 instructions, for what the compiler's own vectors do not reach
/// (look-ups in tables, pixels from scattered places); it runs only where `hasAvx2()` holds, and a plain
/// loop beside it gives the same bytes elsewhere.
#if defined(__x86_64__)
#define OLVARA_AVX2 __attribute__((target("avx2")))
#define OLVARA_HAS_AVX2_LOOPS 1
#endif

#include <cstdint>

namespace quarrow::imaging::detail {

/// Whether the loops written for AVX2 and FMA run: the processor has both and OpenCV runs its own code for
/// them, so that ours, in its order, give its results (always false where ours are not compiled).
bool hasAvx2();

/// Pixels are worked on in runs this long where a loop keeps a table per pixel on the stack.
inline constexpr int kRun = 256;

/// `count` pixels of `background` + (`foreground` − `background`) · weight / 256 on all four channels, the
/// weights 0 … 256 (whole-number arithmetic, which vectorises); `out` may be either input.
void mixPixels(const std::uint8_t* foreground, const std::uint8_t* background, const int* weights, std::uint8_t* out,
               int count);

/// x held within 0 … 1 by absolute values alone: where a curve follows the clamp, the compiler would
/// otherwise split the loop at the clamp's ends and no longer vectorise it. Exact only while |x| < 2^23,
/// where x − 1 still differs from x.
inline float within01(float x) { return 0.5F * (__builtin_fabsf(x) - __builtin_fabsf(x - 1) + 1); }

/// `mixPixels` by weights 0 … 1 (held there), one per pixel.
void mixPixelsByMask(const std::uint8_t* foreground, const std::uint8_t* background, const float* mask,
                     std::uint8_t* out, int count);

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
