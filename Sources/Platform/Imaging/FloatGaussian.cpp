// OpenCV's Gaussian blur of a plane of floats, in loops of our own that give its floats.

#include "Platform/Imaging/GaussianBlur.h"
#include "Platform/Imaging/PixelMath.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#if defined(OLVARA_HAS_AVX2_LOOPS)
#include <immintrin.h>
#endif

namespace quarrow::imaging::detail {
namespace {

// On a processor with AVX2 and FMA, OpenCV filters floats with a kernel of 2r + 1 taps, symmetric, r ≥ 3, as
// follows, and so do these loops: across, each value is the fused multiply-add of the taps in order over
// the row with its edge values repeated, from 0; down, the middle row times the middle tap, then for k =
// 1 … r the sum of the rows k above and k below fused-multiplied by tap r + k and added. Its vector loops
// do every value of a row whose width is a multiple of 8; its other loops round otherwise, so other widths
// are left to it, as are single rows, which it blurs across only.

#if defined(OLVARA_HAS_AVX2_LOOPS)

#define OLVARA_AVX2_FMA __attribute__((target("avx2,fma")))

// Four vectors at a time where they fit, so that each tap is read once for 32 values.
OLVARA_AVX2_FMA void across(const float* line, const std::vector<float>& taps, float* out, int width) {
    const int count = static_cast<int>(taps.size());
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256 a = _mm256_setzero_ps(), b = a, c = a, d = a;
        const float* in = line + x;
        for (int k = 0; k < count; ++k, ++in) {
            const __m256 tap = _mm256_set1_ps(taps[k]);
            a = _mm256_fmadd_ps(_mm256_loadu_ps(in), tap, a);
            b = _mm256_fmadd_ps(_mm256_loadu_ps(in + 8), tap, b);
            c = _mm256_fmadd_ps(_mm256_loadu_ps(in + 16), tap, c);
            d = _mm256_fmadd_ps(_mm256_loadu_ps(in + 24), tap, d);
        }
        _mm256_storeu_ps(out + x, a);
        _mm256_storeu_ps(out + x + 8, b);
        _mm256_storeu_ps(out + x + 16, c);
        _mm256_storeu_ps(out + x + 24, d);
    }
    for (; x < width; x += 8) {
        __m256 sum = _mm256_setzero_ps();
        for (int k = 0; k < count; ++k) {
            sum = _mm256_fmadd_ps(_mm256_loadu_ps(line + x + k), _mm256_set1_ps(taps[k]), sum);
        }
        _mm256_storeu_ps(out + x, sum);
    }
}

// `rows[k]` is the row k − reach below the one made.
OLVARA_AVX2_FMA void down(const float* const* rows, const std::vector<float>& taps, float* out, int width) {
    const int reach = static_cast<int>(taps.size()) / 2;
    const float* const* middle = rows + reach;
    const __m256 centre = _mm256_set1_ps(taps[reach]), zero = _mm256_setzero_ps();
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256 a = _mm256_fmadd_ps(_mm256_loadu_ps(middle[0] + x), centre, zero);
        __m256 b = _mm256_fmadd_ps(_mm256_loadu_ps(middle[0] + x + 8), centre, zero);
        __m256 c = _mm256_fmadd_ps(_mm256_loadu_ps(middle[0] + x + 16), centre, zero);
        __m256 d = _mm256_fmadd_ps(_mm256_loadu_ps(middle[0] + x + 24), centre, zero);
        for (int k = 1; k <= reach; ++k) {
            const float* above = middle[-k] + x;
            const float* below = middle[k] + x;
            const __m256 tap = _mm256_set1_ps(taps[reach + k]);
            a = _mm256_fmadd_ps(_mm256_add_ps(_mm256_loadu_ps(above), _mm256_loadu_ps(below)), tap, a);
            b = _mm256_fmadd_ps(_mm256_add_ps(_mm256_loadu_ps(above + 8), _mm256_loadu_ps(below + 8)), tap, b);
            c = _mm256_fmadd_ps(_mm256_add_ps(_mm256_loadu_ps(above + 16), _mm256_loadu_ps(below + 16)), tap, c);
            d = _mm256_fmadd_ps(_mm256_add_ps(_mm256_loadu_ps(above + 24), _mm256_loadu_ps(below + 24)), tap, d);
        }
        _mm256_storeu_ps(out + x, a);
        _mm256_storeu_ps(out + x + 8, b);
        _mm256_storeu_ps(out + x + 16, c);
        _mm256_storeu_ps(out + x + 24, d);
    }
    for (; x < width; x += 8) {
        __m256 sum = _mm256_fmadd_ps(_mm256_loadu_ps(middle[0] + x), centre, zero);
        for (int k = 1; k <= reach; ++k) {
            const __m256 pair = _mm256_add_ps(_mm256_loadu_ps(middle[-k] + x), _mm256_loadu_ps(middle[k] + x));
            sum = _mm256_fmadd_ps(pair, _mm256_set1_ps(taps[reach + k]), sum);
        }
        _mm256_storeu_ps(out + x, sum);
    }
}

#else

void across(const float*, const std::vector<float>&, float*, int) {}
void down(const float* const*, const std::vector<float>&, float*, int) {}

#endif

}  // namespace

std::optional<FloatRowBlur> FloatRowBlur::make(int width, double sigma) {
    if (width <= 0 || width % 8 != 0 || !(sigma > 0) || !hasAvx2()) return std::nullopt;
    FloatRowBlur blur;
    // OpenCV's size for a kernel of floats: four deviations either way. Kernels of 3 and 5 taps (deviations
    // below 0.5625) it filters with loops of their own that add in another order: those stay its own.
    const int size = static_cast<int>(std::lrint(sigma * 4 * 2 + 1)) | 1;
    if (size <= 5) return std::nullopt;
    const cv::Mat kernel = cv::getGaussianKernel(size, sigma, CV_32F);
    blur.taps_.assign(kernel.ptr<float>(), kernel.ptr<float>() + size);
    blur.reach_ = size / 2;
    blur.width_ = width;
    for (int k = 1; k <= blur.reach_; ++k) {
        if (blur.taps_[blur.reach_ + k] != blur.taps_[blur.reach_ - k]) return std::nullopt;
    }
    return blur;
}

void FloatRowBlur::across(const float* row, float* out) const {
    // The row with its edge values repeated, as OpenCV borders it.
    thread_local std::vector<float> line;
    line.resize(static_cast<std::size_t>(width_ + 2 * reach_));
    std::fill_n(line.begin(), reach_, row[0]);
    std::copy_n(row, width_, line.begin() + reach_);
    std::fill_n(line.begin() + reach_ + width_, reach_, row[width_ - 1]);
    detail::across(line.data(), taps_, out, width_);
}

void FloatRowBlur::down(const float* const* rows, float* out) const { detail::down(rows, taps_, out, width_); }

bool blurFloatRows(const cv::Mat& source, int begin, int end, double sigma, cv::Mat& into) {
    // OpenCV blurs a single row across only.
    if (source.type() != CV_32FC1 || end - begin < 2) return false;
    const std::optional<FloatRowBlur> blur = FloatRowBlur::make(source.cols, sigma);
    if (!blur) return false;
    const int width = source.cols, height = source.rows, reach = blur->reach();
    // The rows reach … reach above and below the stripe blurred across, the picture's edge rows repeated.
    thread_local std::vector<float> acrossRows;
    thread_local std::vector<const float*> rows;
    const int first = begin - reach, count = end - begin + 2 * reach;
    acrossRows.resize(static_cast<std::size_t>(count) * width);
    for (int i = 0; i < count; ++i) {
        blur->across(source.ptr<float>(std::clamp(first + i, 0, height - 1)),
                     acrossRows.data() + static_cast<std::size_t>(i) * width);
    }
    rows.resize(static_cast<std::size_t>(2 * reach + 1));
    for (int y = begin; y < end; ++y) {
        for (int k = 0; k <= 2 * reach; ++k) {
            rows[k] = acrossRows.data() + static_cast<std::size_t>(y - begin + k) * width;
        }
        blur->down(rows.data(), into.ptr<float>(y - begin));
    }
    return true;
}

}  // namespace quarrow::imaging::detail
