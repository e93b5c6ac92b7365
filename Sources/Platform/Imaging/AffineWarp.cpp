#include "Platform/Imaging/AffineWarp.h"

#include "Platform/Imaging/PixelMath.h"
#include "Platform/Imaging/WorkerPool.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(OLVARA_HAS_AVX2_LOOPS)
#include <immintrin.h>
#endif

namespace quarrow::imaging::detail {
namespace {

// OpenCV's bilinear warp in whole numbers, which ours follows step for step:
// - where a destination pixel samples is worked out in 1/1024 pixel, as a row's start (rounded half to
//   even) plus a column's step (rounded the same way), plus 1/64 pixel, and cut to 1/32 pixel;
// - the four source pixels around it are weighed by products of (32 − f, f) across and down, f its
//   fraction of a pixel in 32nds, which sum to 1024 (OpenCV keeps them 32 times larger, and in place of
//   1024 on one pixel it has 1023 and 1 on the opposite corner, which gives the same bytes);
// - the sum plus 512 is shifted down by 10 bits; outside the picture the edge pixels repeat.
constexpr double kPlaces = 1024;   // the map's fixed point
constexpr int kRoundingStep = 16;  // half a 32nd of a pixel, in 1024ths
constexpr int kFractionBits = 5;   // 32nds of a pixel

// OpenCV rounds doubles to int half to even, as the processor does by default.
int rounded(double value) { return static_cast<int>(std::lrint(value)); }

// Where the first pixel of row `y` samples, in 1024ths of a pixel, rounding step included. Each product
// and sum rounds on its own, as OpenCV's do (never fused).
int rowStart(double perRow, double offset, int y) {
    const double down = perRow * y;
    const double start = down + offset;
    return rounded(start * kPlaces) + kRoundingStep;
}

// One pixel: the sample at (X, Y) in 32nds of a pixel, the edges repeated.
void samplePixel(const cv::Mat& source, int X, int Y, std::uint8_t* out) {
    const int sx = X >> kFractionBits, sy = Y >> kFractionBits;
    const int fx = X & 31, fy = Y & 31;
    const int left = std::clamp(sx, 0, source.cols - 1), right = std::clamp(sx + 1, 0, source.cols - 1);
    const std::uint8_t* top = source.ptr<std::uint8_t>(std::clamp(sy, 0, source.rows - 1));
    const std::uint8_t* bottom = source.ptr<std::uint8_t>(std::clamp(sy + 1, 0, source.rows - 1));
    const int w00 = (32 - fx) * (32 - fy), w01 = fx * (32 - fy), w10 = (32 - fx) * fy, w11 = fx * fy;
    for (int c = 0; c < 4; ++c) {
        const int sum = w00 * top[4 * left + c] + w01 * top[4 * right + c] + w10 * bottom[4 * left + c] +
                        w11 * bottom[4 * right + c];
        out[c] = static_cast<std::uint8_t>((sum + 512) >> 10);
    }
}

void sampleRow(const cv::Mat& source, const int* across, const int* down, int X0, int Y0, std::uint8_t* out, int first,
               int end) {
    for (int x = first; x < end; ++x) {
        samplePixel(source, (X0 + across[x]) >> kFractionBits, (Y0 + down[x]) >> kFractionBits, out + 4 * x);
    }
}

#if defined(OLVARA_HAS_AVX2_LOOPS)

// Eight pixels at a time where all eight sample inside the picture: each pixel's two source pixels in a row
// are one 8-byte load, and each pair of destination pixels is one 256-bit sum.
OLVARA_AVX2 void warpRow(const cv::Mat& source, const int* across, const int* down, int X0, int Y0, std::uint8_t* out,
                         int width) {
    const std::uint8_t* pixels = source.ptr<std::uint8_t>();
    const auto step = static_cast<std::ptrdiff_t>(source.step);
    const __m256i startX = _mm256_set1_epi32(X0), startY = _mm256_set1_epi32(Y0);
    const __m256i lastX = _mm256_set1_epi32(source.cols - 2), lastY = _mm256_set1_epi32(source.rows - 2);
    const __m256i fraction = _mm256_set1_epi32(31), whole = _mm256_set1_epi32(32);
    const __m256i rowStep = _mm256_set1_epi32(static_cast<int>(step)), half = _mm256_set1_epi32(512);
    // [top left, top right, bottom left, bottom right] of each channel side by side, from the two 8-byte
    // rows of a pixel.
    const __m256i byChannel = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                               9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    alignas(32) int offsets[8];
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i X = _mm256_srai_epi32(
            _mm256_add_epi32(startX, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(across + x))), kFractionBits);
        const __m256i Y = _mm256_srai_epi32(
            _mm256_add_epi32(startY, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + x))), kFractionBits);
        const __m256i sx = _mm256_srai_epi32(X, kFractionBits), sy = _mm256_srai_epi32(Y, kFractionBits);
        // 0 ≤ sx ≤ cols − 2 and 0 ≤ sy ≤ rows − 2, as unsigned comparisons.
        const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(sx, lastX), sx),
                                                _mm256_cmpeq_epi32(_mm256_min_epu32(sy, lastY), sy));
        if (_mm256_movemask_epi8(inside) != -1) {
            sampleRow(source, across, down, X0, Y0, out, x, x + 8);
            continue;
        }
        const __m256i fx = _mm256_and_si256(X, fraction), fy = _mm256_and_si256(Y, fraction);
        // Bytes (32 − fx, fx) twice in each 32 bits; 16-bit halves (32 − fy, fy).
        const __m256i across16 = _mm256_or_si256(_mm256_sub_epi32(whole, fx), _mm256_slli_epi32(fx, 8));
        const __m256i weightsAcross = _mm256_or_si256(across16, _mm256_slli_epi32(across16, 16));
        const __m256i weightsDown = _mm256_or_si256(_mm256_sub_epi32(whole, fy), _mm256_slli_epi32(fy, 16));
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets),
                           _mm256_add_epi32(_mm256_mullo_epi32(sy, rowStep), _mm256_slli_epi32(sx, 2)));
        // The row below the two read here is where the next row of the result reads first: fetched now,
        // it is in the cache by then instead of each load of it waiting on memory. Addresses as numbers:
        // below the last row a prefetch reads nothing, and a pointer there would be undefined.
        const auto base = reinterpret_cast<std::uintptr_t>(pixels) + 2 * static_cast<std::uintptr_t>(step);
        _mm_prefetch(reinterpret_cast<const char*>(base + static_cast<std::uintptr_t>(offsets[0])), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(base + static_cast<std::uintptr_t>(offsets[7])), _MM_HINT_T0);
        __m256i sums[4];
        for (int pair = 0; pair < 4; ++pair) {
            const std::uint8_t* a = pixels + offsets[2 * pair];
            const std::uint8_t* b = pixels + offsets[2 * pair + 1];
            const __m128i rowsA = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + step)));
            const __m128i rowsB = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)),
                                                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + step)));
            const __m256i both =
                _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(rowsA), rowsB, 1), byChannel);
            const __m256i which = _mm256_setr_epi32(2 * pair, 2 * pair, 2 * pair, 2 * pair, 2 * pair + 1, 2 * pair + 1,
                                                    2 * pair + 1, 2 * pair + 1);
            // Across: top and bottom of each channel (at most 255 · 32, within 16 bits) …
            const __m256i rows = _mm256_maddubs_epi16(both, _mm256_permutevar8x32_epi32(weightsAcross, which));
            // … then down.
            const __m256i sum = _mm256_madd_epi16(rows, _mm256_permutevar8x32_epi32(weightsDown, which));
            sums[pair] = _mm256_srai_epi32(_mm256_add_epi32(sum, half), 10);
        }
        // Lanes hold pixels 0 2 4 6 and 1 3 5 7.
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packs_epi32(sums[0], sums[1]), _mm256_packs_epi32(sums[2], sums[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_permutevar8x32_epi32(bytes, inOrder));
    }
    sampleRow(source, across, down, X0, Y0, out, x, width);
}

#else

void warpRow(const cv::Mat& source, const int* across, const int* down, int X0, int Y0, std::uint8_t* out, int width) {
    sampleRow(source, across, down, X0, Y0, out, 0, width);
}

#endif

// Whether our loop gives OpenCV's bytes here, its whole numbers far from overflowing: every term of the
// map within a million pixels over the destination.
bool ours(const cv::Mat& source, const cv::Mat& destination, const cv::Matx23d& m, int border) {
    constexpr double kFar = 1 << 20;
    const auto near = [&](double perColumn, double perRow, double offset) {
        const double lastColumn = destination.cols - 1, lastRow = destination.rows - 1;
        return std::abs(perColumn * lastColumn) < kFar && std::abs(offset) < kFar &&
               std::abs(perRow * lastRow + offset) < kFar;
    };
    const std::uint8_t* sourceEnd = source.ptr(source.rows - 1) + 4 * static_cast<std::size_t>(source.cols);
    const std::uint8_t* destinationEnd =
        destination.ptr(destination.rows - 1) + 4 * static_cast<std::size_t>(destination.cols);
    const bool apart = sourceEnd <= destination.data || destinationEnd <= source.data;
    return border == cv::BORDER_REPLICATE && source.type() == CV_8UC4 && destination.type() == CV_8UC4 &&
           source.cols >= 2 && source.rows >= 2 && source.cols <= SHRT_MAX && source.rows <= SHRT_MAX &&
           source.step * static_cast<std::size_t>(source.rows) < (std::size_t{1} << 31) && apart &&
           near(m(0, 0), m(0, 1), m(0, 2)) && near(m(1, 0), m(1, 1), m(1, 2)) && hasAvx2();
}

}  // namespace

void warpAffine(const cv::Mat& source, cv::Mat& destination, const cv::Matx23d& matrix, int border, bool fast) {
    if (!fast || destination.empty() || !ours(source, destination, matrix, border)) {
        cv::warpAffine(source, destination, matrix, destination.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       border);
        return;
    }
    // Each column's step, in 1024ths of a pixel, kept for the thread while the map's steps per column hold
    // (the stripes of a blur's pass share them).
    thread_local std::vector<int> steps;
    thread_local std::array<double, 2> stepsFor{};
    const int width = destination.cols;
    const std::array<double, 2> perColumn{matrix(0, 0), matrix(1, 0)};
    if (steps.size() != 2 * static_cast<std::size_t>(width) || stepsFor != perColumn) {
        steps.resize(2 * static_cast<std::size_t>(width));
        for (int x = 0; x < width; ++x) {
            const double column = x;
            const double acrossHere = perColumn[0] * column, downHere = perColumn[1] * column;
            steps[x] = rounded(acrossHere * kPlaces);
            steps[width + x] = rounded(downHere * kPlaces);
        }
        stepsFor = perColumn;
    }
    const int* across = steps.data();
    const int* down = across + width;
    parallelRows(destination.rows, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            warpRow(source, across, down, rowStart(matrix(0, 1), matrix(0, 2), y),
                    rowStart(matrix(1, 1), matrix(1, 2), y), destination.ptr<std::uint8_t>(y), width);
        }
    });
}

}  // namespace quarrow::imaging::detail
