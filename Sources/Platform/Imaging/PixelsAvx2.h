#pragma once

// Inside the imaging folder only: eight BGRA pixels at a time in AVX2, for the loops whose plain versions
// the compiler turns into vectors poorly (a pixel's four bytes spread over four float lanes and back).
// Every function here computes what its plain loop does, operation for operation, so that both give the
// same bytes.

#include "Platform/Imaging/PixelMath.h"

#if defined(OLVARA_HAS_AVX2_LOOPS)

#include <immintrin.h>

#include <cstdint>

namespace quarrow::imaging::detail::avx2 {

/// Eight pixels as four vectors of two pixels' four channels each (pixels 0 1, 2 3, 4 5, 6 7).
struct Pairs {
    __m256i whole[4];  // as whole numbers
};

OLVARA_AVX2 inline Pairs pairsOf(const std::uint8_t* pixels) {
    Pairs pairs;
    for (int k = 0; k < 4; ++k) {
        pairs.whole[k] = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + 8 * k)));
    }
    return pairs;
}

/// One value per pixel of eight spread over the four channels of each pixel of pair `k`.
OLVARA_AVX2 inline __m256 perPair(__m256 values, int k) {
    return _mm256_permutevar8x32_ps(
        values, _mm256_setr_epi32(2 * k, 2 * k, 2 * k, 2 * k, 2 * k + 1, 2 * k + 1, 2 * k + 1, 2 * k + 1));
}

/// The alpha of each pixel of a pair over its four channels.
OLVARA_AVX2 inline __m256 alphaOf(__m256 pair) { return _mm256_permute_ps(pair, _MM_SHUFFLE(3, 3, 3, 3)); }
OLVARA_AVX2 inline __m256i alphaOf(__m256i pair) { return _mm256_shuffle_epi32(pair, _MM_SHUFFLE(3, 3, 3, 3)); }

/// Whole numbers 0 … 255 of the four pairs back to eight pixels, their alpha taken from `pixels`.
OLVARA_AVX2 inline void store(const __m256i (&values)[4], const std::uint8_t* pixels, std::uint8_t* out) {
    // Packing works within each half: the halves hold pixels 0 2 4 6 and 1 3 5 7.
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packs_epi32(values[0], values[1]), _mm256_packs_epi32(values[2], values[3]));
    const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000U));
    const __m256i original = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_blendv_epi8(ordered, original, alpha));
}

/// `static_cast<std::uint8_t>(value + 0.5F)` for values 0 … 255.
OLVARA_AVX2 inline __m256i rounded(__m256 value) {
    return _mm256_cvttps_epi32(_mm256_add_ps(value, _mm256_set1_ps(0.5F)));
}

/// `within(value, 0, alpha)` of PixelMath.h: max and min return their second operand where the
/// comparison fails, as `larger` and `smaller` do.
OLVARA_AVX2 inline __m256 heldWithin(__m256 value, __m256 alpha) {
    return _mm256_min_ps(_mm256_max_ps(value, _mm256_setzero_ps()), alpha);
}

/// `within01` of PixelMath.h.
OLVARA_AVX2 inline __m256 within01(__m256 x) {
    const __m256 one = _mm256_set1_ps(1), signless = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 apart = _mm256_sub_ps(_mm256_and_ps(x, signless), _mm256_and_ps(_mm256_sub_ps(x, one), signless));
    return _mm256_mul_ps(_mm256_set1_ps(0.5F), _mm256_add_ps(apart, one));
}

}  // namespace quarrow::imaging::detail::avx2

#endif
