#include "Platform/Photos/Resampler.h"

#include "Platform/Foundation/CheckedCast.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace quarrow::photos::detail {
namespace {

// Filter weights are fixed-point with 14 fraction bits, so that a weight and a sample each fit 16 bits and
// their products vectorise as 16-bit multiplies (x86-64's baseline has none for 32 bits); 255 × 2^14 × the
// largest sum of absolute Lanczos weights stays far inside the 32-bit sums.
constexpr int kWeightBits = 14;
constexpr int kOne = 1 << kWeightBits;
constexpr double kLobes = 3;

double lanczos(double x) {
    x = std::abs(x);
    if (x < 1e-9) return 1;
    if (x >= kLobes) return 0;
    const double pix = std::numbers::pi * x;
    return kLobes * std::sin(pix) * std::sin(pix / kLobes) / (pix * pix);
}

// For each output position, the input positions it reads and their weights.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::int16_t> weights;  // `width` per output position
    int width = 0;
};

// `scale` is input units per output pixel; the input spans `inputSize` pixels.
Taps lanczosTaps(int outputSize, int inputSize, double scale) {
    const double filterScale = std::max(scale, 1.0);
    const double support = kLobes * filterScale;
    Taps taps;
    taps.width = static_cast<int>(std::ceil(support)) * 2 + 1;
    taps.first.resize(outputSize);
    taps.count.resize(outputSize);
    taps.weights.assign(static_cast<std::size_t>(outputSize) * taps.width, 0);
    std::vector<double> exact(taps.width);
    for (int i = 0; i < outputSize; ++i) {
        const double center = (i + 0.5) * scale;
        const int low = std::max(0, static_cast<int>(std::floor(center - support)));
        const int high = std::min(inputSize, static_cast<int>(std::ceil(center + support)));
        const int count = std::clamp(high - low, 1, taps.width);
        double sum = 0;
        for (int k = 0; k < count; ++k) {
            exact[k] = lanczos((low + k + 0.5 - center) / filterScale);
            sum += exact[k];
        }
        std::int16_t* weights = taps.weights.data() + static_cast<std::size_t>(i) * taps.width;
        int total = 0;
        int largest = 0;
        for (int k = 0; k < count; ++k) {
            weights[k] = static_cast<std::int16_t>(std::lround(sum != 0 ? exact[k] / sum * kOne : (k == 0) * kOne));
            total += weights[k];
            if (weights[k] > weights[largest]) largest = k;
        }
        weights[largest] = static_cast<std::int16_t>(weights[largest] + kOne - total);  // flat areas stay flat
        taps.first[i] = std::min(low, inputSize - count);
        taps.count[i] = count;
    }
    return taps;
}

// The four channels of one pixel summed side by side in one vector register, as floats, which multiply in
// one instruction where 32-bit integers take several; sums of at most 2^24 stay exact.
using Channels = float __attribute__((vector_size(16)));

std::uint8_t toByte(std::int32_t sum) {
    return static_cast<std::uint8_t>(std::clamp((sum + kOne / 2) >> kWeightBits, 0, 255));
}

// Premultiplied colour never exceeds its alpha; the filter's negative lobes can push it over.
void clampToAlpha(std::uint8_t* pixel) {
    pixel[0] = std::min(pixel[0], pixel[3]);
    pixel[1] = std::min(pixel[1], pixel[3]);
    pixel[2] = std::min(pixel[2], pixel[3]);
}

// Averages blocks of `kx` × `ky` pixels; the blocks at the right and bottom edges take what is left.
std::shared_ptr<base::Bitmap> reduced(const base::Bitmap& source, int kx, int ky) {
    const int width = (source.width() + kx - 1) / kx;
    const int height = (source.height() + ky - 1) / ky;
    auto result = base::Bitmap::make(width, height);
    std::vector<std::uint32_t> columnSums(static_cast<std::size_t>(source.width()) * 4);
    for (int y = 0; y < height; ++y) {
        const int rowStart = y * ky;
        const int rows = std::min(ky, source.height() - rowStart);
        std::fill(columnSums.begin(), columnSums.end(), 0);
        for (int r = 0; r < rows; ++r) {
            const std::uint8_t* row = source.row(rowStart + r);
            for (std::size_t i = 0; i < columnSums.size(); ++i) columnSums[i] += row[i];
        }
        std::uint8_t* out = result->mutableData() + y * result->stride();
        for (int x = 0; x < width; ++x) {
            const int columnStart = x * kx;
            const int columns = std::min(kx, source.width() - columnStart);
            const std::uint32_t count = static_cast<std::uint32_t>(columns * rows);
            for (int c = 0; c < 4; ++c) {
                std::uint32_t sum = 0;
                for (int i = 0; i < columns; ++i) sum += columnSums[static_cast<std::size_t>(columnStart + i) * 4 + c];
                out[x * 4 + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
            }
        }
    }
    return result;
}

// Lanczos from `source` to `width` × `height`, where the source spans `spanX` × `spanY` of its pixels
// (less than its size when its last block was a partial one).
std::shared_ptr<base::Bitmap> filtered(const base::Bitmap& source, double spanX, double spanY, int width, int height) {
    // Rows first: each output row is a weighted sum of whole input rows, which vectorises.
    const Taps rows = lanczosTaps(height, source.height(), spanY / height);
    auto between = base::Bitmap::make(source.width(), height);
    const std::size_t rowBytes = static_cast<std::size_t>(source.width()) * 4;
    std::vector<std::int32_t> sums(rowBytes);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const std::int16_t* weights = rows.weights.data() + static_cast<std::size_t>(y) * rows.width;
        for (int k = 0; k < rows.count[y]; ++k) {
            const std::uint8_t* row = source.row(rows.first[y] + k);
            const std::int16_t weight = weights[k];
            for (std::size_t i = 0; i < rowBytes; ++i) sums[i] += weight * static_cast<std::int16_t>(row[i]);
        }
        std::uint8_t* out = between->mutableData() + y * between->stride();
        for (std::size_t i = 0; i < rowBytes; i += 4) {
            for (int c = 0; c < 4; ++c) out[i + c] = toByte(sums[i + c]);
            clampToAlpha(out + i);
        }
    }

    const Taps columns = lanczosTaps(width, source.width(), spanX / width);
    auto result = base::Bitmap::make(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = between->row(y);
        std::uint8_t* out = result->mutableData() + y * result->stride();
        for (int x = 0; x < width; ++x) {
            const std::int16_t* weights = columns.weights.data() + static_cast<std::size_t>(x) * columns.width;
            const std::uint8_t* pixel = row + static_cast<std::ptrdiff_t>(columns.first[x]) * 4;
            Channels sums = {0, 0, 0, 0};
            for (int k = 0; k < columns.count[x]; ++k, pixel += 4) {
                const Channels channels{static_cast<float>(pixel[0]), static_cast<float>(pixel[1]),
                                        static_cast<float>(pixel[2]), static_cast<float>(pixel[3])};
                sums += static_cast<float>(weights[k]) * channels;
            }
            std::uint8_t* target = out + x * 4;
            for (int c = 0; c < 4; ++c) target[c] = toByte(static_cast<std::int32_t>(sums[c]));
            clampToAlpha(target);
        }
    }
    return result;
}

}  // namespace

base::PixelSize fitted(base::PixelSize size, std::optional<int> maxPixel) {
    const int longest = std::max(size.width, size.height);
    if (!maxPixel || longest <= std::max(1, *maxPixel)) return size;
    const double scale = static_cast<double>(std::max(1, *maxPixel)) / longest;
    return {std::max(1, base::clampedRound<int>(size.width * scale)),
            std::max(1, base::clampedRound<int>(size.height * scale))};
}

std::shared_ptr<base::Bitmap> resampled(const base::Bitmap& source, int width, int height) {
    // Whole-number averaging down to no less than twice the target leaves the filter a small scale.
    const int kx = std::max(1, source.width() / (2 * width));
    const int ky = std::max(1, source.height() / (2 * height));
    if (kx == 1 && ky == 1) return filtered(source, source.width(), source.height(), width, height);
    const auto smaller = reduced(source, kx, ky);
    return filtered(*smaller, static_cast<double>(source.width()) / kx, static_cast<double>(source.height()) / ky,
                    width, height);
}

std::shared_ptr<base::Bitmap> resizedTo(std::shared_ptr<base::Bitmap> source, base::PixelSize size) {
    if (source->width() == size.width && source->height() == size.height) return source;
    return resampled(*source, size.width, size.height);
}

}  // namespace quarrow::photos::detail
