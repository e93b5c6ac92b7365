/*
 * Bilinear enlargement split into two passes, with sample positions worked out once per axis.
 * Fitting comes first and fills a table for each axis; widening then turns each small row into a
 * full-width row of floats, and a row request blends two of those by the vertical table. Fitting
 * is the step that changes the tables, so the later const calls can run on several threads as long
 * as nobody refits meanwhile. The widened matrix belongs to the caller and must have been made
 * with the current fit.
 */
#include "Platform/Imaging/Enlargement.h"

#include "Platform/Imaging/PixelMath.h"
#include "Platform/Imaging/PixelsAvx2.h"
#include "Platform/Imaging/WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quarrow::imaging::detail {

void Enlargement::fit(int source, int size) {
    // Both sizes have to match: the table's length gives the output size, but the source size
    // can't be read back from it.
    if (index.size() == static_cast<std::size_t>(size) && source_ == source) return;
    source_ = source;
    index.resize(static_cast<std::size_t>(size));
    fraction.resize(static_cast<std::size_t>(size));
    const double scale = static_cast<double>(source) / size;
    for (int i = 0; i < size; ++i) {
        // Enlarging 2 pixels to 4 gives scale 0.5 and places -0.25, 0.25, 0.75, 1.25, so index
        // becomes 0, 0, 0, 1 and fraction 0, 0.25, 0.75, 0.
        const double place = (i + 0.5) * scale - 0.5;
        const int left = static_cast<int>(std::floor(place));
        // Places beyond the outer pixel centres take the edge pixel unmixed. A source of one pixel
        // is never inside, so its value is simply repeated.
        const bool inside = left >= 0 && left < source - 1;
        index[i] = std::clamp(left, 0, source - 1);
        fraction[i] = inside ? static_cast<float>(place - left) : 0.0F;
    }
}

void Enlarger::fit(cv::Size small, cv::Size size, bool fastPaths) {
    across_.fit(small.width, size.width);
    down_.fit(small.height, size.height);
    eights_ = fastPaths && hasAvx2();
}

namespace {

// `line` (with its last pixel repeated) enlarged across into `out`, for a number of channels known when
// compiled, so that the channels of a pixel are worked on together.
template <int kChannels>
void acrossLine(const float* line, const Enlargement& across, float* out, int first) {
    const int count = static_cast<int>(across.index.size());
    for (int x = first; x < count; ++x) {
        const int i = kChannels * across.index[x];
        const float f = across.fraction[x];
        for (int c = 0; c < kChannels; ++c) {
            out[kChannels * x + c] = line[i + c] + (line[i + kChannels + c] - line[i + c]) * f;
        }
    }
}

#if defined(OLVARA_HAS_AVX2_LOOPS)

// `acrossLine` of one channel, eight pixels at a time; returns how many it did (a multiple of 8).
OLVARA_AVX2 int acrossOneEight(const float* line, const Enlargement& across, float* out) {
    const int count = static_cast<int>(across.index.size());
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(across.index.data() + x));
        // The index can be the last pixel, so the gather from line + 1 relies on the repeated
        // pixel that widenRows appends.
        const __m256 left = _mm256_i32gather_ps(line, i, 4), right = _mm256_i32gather_ps(line + 1, i, 4);
        const __m256 f = _mm256_loadu_ps(across.fraction.data() + x);
        _mm256_storeu_ps(out + x, _mm256_add_ps(left, _mm256_mul_ps(_mm256_sub_ps(right, left), f)));
    }
    return x;
}

// `acrossLine` of four channels, two pixels at a time (a multiple of 8 floats); returns how many pixels it
// did.
OLVARA_AVX2 int acrossFourEight(const float* line, const Enlargement& across, float* out) {
    const int count = static_cast<int>(across.index.size());
    int x = 0;
    for (; x + 2 <= count; x += 2) {
        const float* a = line + 4 * across.index[x];
        const float* b = line + 4 * across.index[x + 1];
        // The first argument fills the upper half, so pixel x lands in the lower half and is
        // stored first; the fractions below follow the same order.
        const __m256 left = _mm256_loadu2_m128(b, a), right = _mm256_loadu2_m128(b + 4, a + 4);
        const __m256 f = _mm256_setr_m128(_mm_set1_ps(across.fraction[x]), _mm_set1_ps(across.fraction[x + 1]));
        _mm256_storeu_ps(out + 4 * x, _mm256_add_ps(left, _mm256_mul_ps(_mm256_sub_ps(right, left), f)));
    }
    return x;
}

#else

// Zero pixels done makes the plain loop start at the first one and do the whole line.
int acrossOneEight(const float*, const Enlargement&, float*) { return 0; }
int acrossFourEight(const float*, const Enlargement&, float*) { return 0; }

#endif

void acrossLine(const float* line, const Enlargement& across, int channels, float* out, bool eights) {
    switch (channels) {
    case 1:
        // The plain loop finishes what the vector loop leaves: of 21 pixels, 16 go by eights and 5
        // here.
        return acrossLine<1>(line, across, out, eights ? acrossOneEight(line, across, out) : 0);
    case 2:
        return acrossLine<2>(line, across, out, 0);
    case 4:
        return acrossLine<4>(line, across, out, eights ? acrossFourEight(line, across, out) : 0);
    default:
        throw std::invalid_argument("enlargement: 1, 2 or 4 channels");
    }
}

OLVARA_VECTOR_CLONES void lerpFloats(const float* a, const float* b, float f, float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = a[i] + (b[i] - a[i]) * f;
}

OLVARA_VECTOR_CLONES void lerpBytes(const float* a, const float* b, float f, std::uint8_t* out, int count) {
    // Adding 0.5 before the cast truncates rounds to nearest: 10 and 20 at 0.25 give 12.5, then
    // 13. Nothing clamps, so the values mixed must already lie within 0 … 255.
    for (int i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(a[i] + (b[i] - a[i]) * f + 0.5F);
}

}  // namespace

void Enlarger::widen(const cv::Mat& small, cv::Mat& wide) const {
    // Allocated before the rows are shared out, so that the workers only write rows of their own.
    makeWide(small, wide);
    parallelRows(small.rows, [&](int begin, int end) { widenRows(small, wide, begin, end); });
}

void Enlarger::makeWide(const cv::Mat& small, cv::Mat& wide) const {
    wide.create(small.rows, static_cast<int>(across_.index.size()), CV_32FC(small.channels()));
}

void Enlarger::widenRows(const cv::Mat& small, cv::Mat& wide, int begin, int end) const {
    // One buffer per thread, reused from row to row, keeps concurrent stripes apart without a
    // lock.
    thread_local std::vector<float> line;
    const int channels = small.channels();
    const int count = small.cols * channels;
    line.resize(static_cast<std::size_t>(count + channels));
    for (int y = begin; y < end; ++y) {
        // Bytes become floats unscaled; every other depth is read as float.
        if (small.depth() == CV_8U) {
            const auto* in = small.ptr<std::uint8_t>(y);
            for (int i = 0; i < count; ++i) line[i] = in[i];
        } else {
            std::copy_n(small.ptr<float>(y), count, line.begin());
        }
        // Needs at least one column, as it copies the last pixel to just past the end.
        for (int c = 0; c < channels; ++c) line[count + c] = line[count - channels + c];
        acrossLine(line.data(), across_, channels, wide.ptr<float>(y), eights_);
    }
}

Enlarger::Between Enlarger::between(const cv::Mat& wide, int y) const {
    const int upper = down_.index[y];
    // On the last row both pointers meet and the share is 0. They point into `wide`, so they hold
    // only while its storage does.
    return {wide.ptr<float>(upper), wide.ptr<float>(std::min(upper + 1, wide.rows - 1)), down_.fraction[y]};
}

void Enlarger::row(const cv::Mat& wide, int y, float* out) const {
    const Between rows = between(wide, y);
    lerpFloats(rows.upper, rows.lower, rows.share, out, wide.cols * wide.channels());
}

void Enlarger::row(const cv::Mat& wide, int y, std::uint8_t* out) const {
    const Between rows = between(wide, y);
    lerpBytes(rows.upper, rows.lower, rows.share, out, wide.cols * wide.channels());
}

}  // namespace quarrow::imaging::detail
