/*
 * Resizes a rectangle of a picture in two passes, first across the rows and then down the columns.
 * `makeTaps` works out, for each output position along one axis, which source pixels to read and
 * with what weights. `lanczos` keeps both tables in the `Scratch` and rebuilds them when the
 * rectangle or a size changes. The first pass leaves float rows in the same `Scratch` for the
 * second to blend into bytes, so one `Scratch` cannot serve two calls at once.
 */
#include "Platform/Imaging/Lanczos.h"

#include "Platform/Imaging/Scratch.h"
#include "Platform/Imaging/WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace quarrow::imaging::detail {
namespace {

constexpr double kLobes = 3;

// Four channels of one pixel at once: the compiler keeps them in one vector register.
using Float4 = float __attribute__((vector_size(16)));

Float4 load(const std::uint8_t* pixel) {
    return Float4{static_cast<float>(pixel[0]), static_cast<float>(pixel[1]), static_cast<float>(pixel[2]),
                  static_cast<float>(pixel[3])};
}

Float4 load(const float* values) {
    Float4 vector;
    // Copied rather than read through a `Float4` pointer, which would need the floats on a 16-byte
    // boundary.
    std::memcpy(&vector, values, sizeof vector);
    return vector;
}

double sinc(double x) {
    // The limit at 0, where the quotient below would be 0 / 0.
    if (std::abs(x) < 1e-9) return 1;
    const double angle = std::numbers::pi * x;
    return std::sin(angle) / angle;
}

// Falls below zero between the lobes: kernel(1.5) is −0.212 · 0.637, about −0.135.
double kernel(double x) { return std::abs(x) < kLobes ? sinc(x) * sinc(x / kLobes) : 0; }

// Output pixel i of `outputs` covers source coordinate start + (i + 0.5)·step.
void makeTaps(LanczosTaps& taps, double start, double length, int outputs, int inputs) {
    const double step = length / outputs;
    // Enlarging keeps the kernel at its own width; reducing stretches it so that every source
    // pixel counts.
    const double widening = std::max(step, 1.0);
    const double reach = kLobes * widening;
    // Halving has step 2, reach 6 and 13 taps. Output 0 then has its centre at 0.5 and reads from
    // −5 to 7, the last with weight 0 as it lies beyond the reach.
    taps.taps = static_cast<int>(std::ceil(2 * reach)) + 1;
    taps.index.resize(static_cast<std::size_t>(outputs) * taps.taps);
    taps.weight.resize(taps.index.size());
    for (int i = 0; i < outputs; ++i) {
        // The source position in index coordinates (pixel centres at whole numbers).
        const double centre = start + (i + 0.5) * step - 0.5;
        const int first = static_cast<int>(std::floor(centre - reach)) + 1;
        double sum = 0;
        for (int k = 0; k < taps.taps; ++k) {
            const double weight = kernel((first + k - centre) / widening);
            taps.weight[i * taps.taps + k] = static_cast<float>(weight);
            // Positions beyond an edge read the edge pixel, so −5 becomes 0, while the weight
            // keeps the true distance.
            taps.index[i * taps.taps + k] = std::clamp(first + k, 0, inputs - 1);
            sum += weight;
        }
        // Makes the weights add up to 1, so that a flat area keeps its value.
        for (int k = 0; k < taps.taps; ++k) taps.weight[i * taps.taps + k] /= static_cast<float>(sum);
    }
}

}  // namespace

void lanczos(const base::ConstPixelView& source, const Rect& rect, const base::PixelView& destination,
             Scratch& scratch) {
    const std::array<double, 8> key{rect.x,
                                    rect.y,
                                    rect.width,
                                    rect.height,
                                    static_cast<double>(source.width),
                                    static_cast<double>(source.height),
                                    static_cast<double>(destination.width),
                                    static_cast<double>(destination.height)};
    // The source size belongs to the key because the indices are clamped to it; `taps` is 0 until
    // the tables are first made.
    if (key != scratch.lanczosKey || scratch.lanczosColumns.taps == 0) {
        makeTaps(scratch.lanczosColumns, rect.x, rect.width, destination.width, source.width);
        makeTaps(scratch.lanczosLines, rect.y, rect.height, destination.height, source.height);
        scratch.lanczosKey = key;
    }
    const LanczosTaps& columns = scratch.lanczosColumns;
    const LanczosTaps& lines = scratch.lanczosLines;

    // Only the source rows that some output row reaches are resampled across.
    const auto [lowest, highest] = std::minmax_element(lines.index.begin(), lines.index.end());
    const int firstRow = *lowest;
    const int rowCount = *highest - firstRow + 1;
    scratch.lanczosRows.create(rowCount, destination.width, CV_32FC4);
    cv::Mat& across = scratch.lanczosRows;

    parallelRows(rowCount, [&](int begin, int end) {
        for (int row = begin; row < end; ++row) {
            const std::uint8_t* in = source.row(firstRow + row);
            auto* out = across.ptr<float>(row);
            for (int x = 0; x < destination.width; ++x) {
                const int* index = &columns.index[static_cast<std::size_t>(x) * columns.taps];
                const float* weight = &columns.weight[static_cast<std::size_t>(x) * columns.taps];
                Float4 sum{0, 0, 0, 0};
                // Kept as floats, neither rounded nor clamped, so that overshoot in one direction
                // can still cancel in the other.
                for (int k = 0; k < columns.taps; ++k) sum += weight[k] * load(in + 4 * index[k]);
                std::memcpy(out + 4 * x, &sum, sizeof sum);
            }
        }
    });

    parallelRows(destination.height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const int* index = &lines.index[static_cast<std::size_t>(y) * lines.taps];
            const float* weight = &lines.weight[static_cast<std::size_t>(y) * lines.taps];
            std::uint8_t* out = destination.row(y);
            for (int x = 0; x < destination.width; ++x) {
                Float4 sum{0, 0, 0, 0};
                for (int k = 0; k < lines.taps; ++k)
                    sum += weight[k] * load(across.ptr<float>(index[k] - firstRow) + 4 * x);
                // The negative lobes overshoot: values stay within 0 … 255 and colour within alpha.
                const float alpha = std::clamp(sum[3], 0.0F, 255.0F);
                // Colour is held to the unrounded alpha and rounded the same way, so its byte
                // cannot exceed alpha's: with alpha 100.4, a colour of 100.7 becomes 100.4 and
                // both store 100.
                out[4 * x + 3] = static_cast<std::uint8_t>(alpha + 0.5F);
                for (int c = 0; c < 3; ++c) {
                    out[4 * x + c] = static_cast<std::uint8_t>(std::clamp(sum[c], 0.0F, alpha) + 0.5F);
                }
            }
        }
    });
}

}  // namespace quarrow::imaging::detail
