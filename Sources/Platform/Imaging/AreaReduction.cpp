// Area reduction: OpenCV's, and our own loops for the reductions the blurs make, which give its bytes.

#include "Platform/Imaging/FastPathsForTesting.h"

#include "Platform/Imaging/GaussianBlur.h"
#include "Platform/Imaging/ImageBuffer.h"
#include "Platform/Imaging/PixelMath.h"
#include "Platform/Imaging/PixelsAvx2.h"
#include "Platform/Imaging/Scratch.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace quarrow::imaging::detail {
namespace {

// OpenCV reduces by whole factors (`resizeAreaFast`) as follows, and so do these loops: bytes are summed as
// whole numbers and the sum times 1 / area (a float) is rounded half to even, except that by 2 both ways
// (with 1, 3 or 4 channels) the sum of four is (sum + 2) / 4 rounded down; floats are summed in its
// order, the area's values row by row, four of a row added to each other before they join the sum.

// Half to even, as the processor rounds by default, for |x| < 2²²: adding 1.5 · 2²³ leaves no bits below
// the point. Without a call, so that the loop vectorises.
float roundedHalfToEven(float x) {
    constexpr float kShift = 12582912.0F;
    return (x + kShift) - kShift;
}

OLVARA_VECTOR_CLONES void firstBytes(const std::uint8_t* row, std::int32_t* sums, int count) {
    for (int i = 0; i < count; ++i) sums[i] = row[i];
}

OLVARA_VECTOR_CLONES void addBytes(const std::uint8_t* row, std::int32_t* sums, int count) {
    for (int i = 0; i < count; ++i) sums[i] += row[i];
}

#if defined(OLVARA_HAS_AVX2_LOOPS)

// `finishBytes` of four channels, two areas at a time; returns how many it did (a multiple of 2).
OLVARA_AVX2 int finishFourPairs(const std::int32_t* sums, std::uint8_t* out, int width, int factor, float scale) {
    const bool halves = factor == 2;
    const __m256 scaleBy = _mm256_set1_ps(scale), shift = _mm256_set1_ps(12582912.0F);
    const __m256i two = _mm256_set1_epi32(2), zero = _mm256_setzero_si256(), full = _mm256_set1_epi32(255);
    int x = 0;
    for (; x + 2 <= width; x += 2) {
        const std::int32_t* first = sums + std::size_t{4} * factor * x;
        const std::int32_t* second = first + std::size_t{4} * factor;
        __m256i sum = zero;
        for (int i = 0; i < factor; ++i) {
            sum = _mm256_add_epi32(sum, _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(second + 4 * i),
                                                            reinterpret_cast<const __m128i*>(first + 4 * i)));
        }
        __m256i value;
        if (halves) {
            value = _mm256_srai_epi32(_mm256_add_epi32(sum, two), 2);
        } else {
            const __m256 scaled = _mm256_mul_ps(_mm256_cvtepi32_ps(sum), scaleBy);
            value = _mm256_cvttps_epi32(_mm256_sub_ps(_mm256_add_ps(scaled, shift), shift));
        }
        value = _mm256_min_epi32(_mm256_max_epi32(value, zero), full);
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(value), _mm256_extracti128_si256(value, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(words, words));
    }
    return x;
}

#else

int finishFourPairs(const std::int32_t*, std::uint8_t*, int, int, float) { return 0; }

#endif

// The columns' sums of `width` areas `factor` pixels wide, added across and scaled.
template <int kChannels>
void finishBytes(const std::int32_t* sums, std::uint8_t* out, int width, int factor, float scale, bool eights) {
    const bool halves = factor == 2 && kChannels != 2;
    const int done = kChannels == 4 && eights ? finishFourPairs(sums, out, width, factor, scale) : 0;
    for (int x = done; x < width; ++x) {
        const std::int32_t* area = sums + std::size_t{kChannels} * factor * x;
        std::array<std::int32_t, kChannels> sum{};
        for (int i = 0; i < factor; ++i) {
            for (int c = 0; c < kChannels; ++c) sum[c] += area[kChannels * i + c];
        }
        for (int c = 0; c < kChannels; ++c) {
            const int value =
                halves ? (sum[c] + 2) >> 2 : static_cast<int>(roundedHalfToEven(static_cast<float>(sum[c]) * scale));
            out[kChannels * x + c] = static_cast<std::uint8_t>(within(value, 0, 255));
        }
    }
}

// One row's part of `width` areas: each run of four of its values summed, then added to the area's sum.
template <int kChannels>
[[gnu::always_inline]] inline void addFloatsOf(const float* row, float* sums, int width, int factor) {
    for (int first = 0; first < factor; first += 4) {
        for (int x = 0; x < width; ++x) {
            const float* four = row + std::size_t{kChannels} * (factor * x + first);
            for (int c = 0; c < kChannels; ++c) {
                sums[kChannels * x + c] +=
                    four[c] + four[kChannels + c] + four[2 * kChannels + c] + four[3 * kChannels + c];
            }
        }
    }
}

// Clang clones no templates for processors: one plain function per channel count is.
OLVARA_VECTOR_CLONES void addFloats1(const float* row, float* sums, int width, int factor) {
    addFloatsOf<1>(row, sums, width, factor);
}
OLVARA_VECTOR_CLONES void addFloats2(const float* row, float* sums, int width, int factor) {
    addFloatsOf<2>(row, sums, width, factor);
}
OLVARA_VECTOR_CLONES void addFloats3(const float* row, float* sums, int width, int factor) {
    addFloatsOf<3>(row, sums, width, factor);
}
OLVARA_VECTOR_CLONES void addFloats4(const float* row, float* sums, int width, int factor) {
    addFloatsOf<4>(row, sums, width, factor);
}

template <int kChannels>
void addFloats(const float* row, float* sums, int width, int factor) {
    static_assert(kChannels >= 1 && kChannels <= 4);
    if constexpr (kChannels == 1) addFloats1(row, sums, width, factor);
    if constexpr (kChannels == 2) addFloats2(row, sums, width, factor);
    if constexpr (kChannels == 3) addFloats3(row, sums, width, factor);
    if constexpr (kChannels == 4) addFloats4(row, sums, width, factor);
}

OLVARA_VECTOR_CLONES void scaleFloats(const float* sums, float scale, float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = sums[i] * scale;
}

template <int kChannels>
void reduceRows(const cv::Mat& source, cv::Mat& small, int factor, int begin, int end) {
    const int width = small.cols;
    const int values = width * kChannels;
    const float scale = 1.0F / static_cast<float>(factor * factor);
    const bool eights = hasAvx2();
    if (source.depth() == CV_8U) {
        thread_local std::vector<std::int32_t> sums;
        sums.resize(static_cast<std::size_t>(source.cols) * kChannels);
        for (int y = begin; y < end; ++y) {
            firstBytes(source.ptr<std::uint8_t>(y * factor), sums.data(), source.cols * kChannels);
            for (int i = 1; i < factor; ++i) {
                addBytes(source.ptr<std::uint8_t>(y * factor + i), sums.data(), source.cols * kChannels);
            }
            finishBytes<kChannels>(sums.data(), small.ptr<std::uint8_t>(y), width, factor, scale, eights);
        }
        return;
    }
    thread_local std::vector<float> sums;
    sums.resize(static_cast<std::size_t>(values));
    for (int y = begin; y < end; ++y) {
        // OpenCV's sum starts at 0, which turns a first run summing to −0 into +0.
        std::fill(sums.begin(), sums.end(), 0.0F);
        for (int i = 0; i < factor; ++i)
            addFloats<kChannels>(source.ptr<float>(y * factor + i), sums.data(), width, factor);
        scaleFloats(sums.data(), scale, small.ptr<float>(y), values);
    }
}

// Whether our loops give OpenCV's bytes for this reduction: by the same power of two both ways, dividing
// both sides; floats by at least 4 (by 2, OpenCV's vector loop adds in another order than its tail).
bool ours(const cv::Mat& source, cv::Size size) {
    if (size.width <= 0 || size.height <= 0) return false;
    const int factor = source.rows / size.height;
    const bool whole = factor >= 2 && std::has_single_bit(static_cast<unsigned>(factor)) &&
                       source.rows == factor * size.height && source.cols == factor * size.width;
    const bool depth = source.depth() == CV_8U || (source.depth() == CV_32F && factor >= 4);
    return whole && depth && source.channels() >= 1 && source.channels() <= 4;
}

}  // namespace

void reduceFloatRows(const float* const* rows, int factor, int width, float* out) {
    thread_local std::vector<float> sums;
    sums.assign(static_cast<std::size_t>(width), 0.0F);
    for (int i = 0; i < factor; ++i) addFloats<1>(rows[i], sums.data(), width, factor);
    scaleFloats(sums.data(), 1.0F / static_cast<float>(factor * factor), out, width);
}

void reduceByArea(const cv::Mat& source, cv::Mat& small, cv::Size size, bool fast) {
    small.create(size, source.type());
    const int factor = source.rows / size.height;
    if (fast && ours(source, size)) {
        parallelRows(size.height, [&](int begin, int end) {
            switch (source.channels()) {
            case 1:
                return reduceRows<1>(source, small, factor, begin, end);
            case 2:
                return reduceRows<2>(source, small, factor, begin, end);
            case 3:
                return reduceRows<3>(source, small, factor, begin, end);
            default:
                return reduceRows<4>(source, small, factor, begin, end);
            }
        });
        return;
    }
    // OpenCV spreads an area reduction by the size of its result, which leaves a large reduction on one
    // thread: stripes of whole blocks of rows give the same result across the cores.
    if (factor < 2 || factor * size.height != source.rows) {
        cv::resize(source, small, size, 0, 0, cv::INTER_AREA);
        return;
    }
    parallelRows(size.height, [&](int begin, int end) {
        const WorkerPool::SerialScope serial;
        cv::Mat out = small.rowRange(begin, end);
        cv::resize(source.rowRange(begin * factor, end * factor), out, out.size(), 0, 0, cv::INTER_AREA);
    });
}

}  // namespace quarrow::imaging::detail

namespace quarrow::imaging {

void reduceByAreaForTesting(const base::ConstPixelView& source, const base::PixelView& small, bool fast) {
    cv::Mat out = detail::matOf(small);
    detail::reduceByArea(detail::matOf(source), out, out.size(), fast);
}

void reduceByAreaForTesting(const FloatPlane& source, FloatPlane& small, bool fast) {
    const cv::Mat in(source.height(), source.width(), CV_32FC1, const_cast<float*>(source.row(0)),
                     static_cast<std::size_t>(source.stride()) * sizeof(float));
    cv::Mat out(small.height(), small.width(), CV_32FC1, small.row(0),
                static_cast<std::size_t>(small.stride()) * sizeof(float));
    detail::reduceByArea(in, out, out.size(), fast);
}

}  // namespace quarrow::imaging
