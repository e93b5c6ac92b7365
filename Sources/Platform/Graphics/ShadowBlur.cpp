#include "Platform/Graphics/ShadowBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quarrow::gfx::detail {
namespace {

constexpr int kPasses = 3;

/// Box widths (odd) whose repeated blur has the variance of a Gaussian of `sigma`: a mix of two
/// neighbouring odd widths, the narrower one for the first passes.
std::array<int, kPasses> boxWidths(double sigma) {
    const double ideal = std::sqrt(12 * sigma * sigma / kPasses + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double narrowCount =
        (12 * sigma * sigma - kPasses * lower * lower - 4 * kPasses * lower - 3 * kPasses) / (-4.0 * lower - 4);
    const int narrow = static_cast<int>(std::lround(narrowCount));
    std::array<int, kPasses> widths{};
    for (int i = 0; i < kPasses; ++i) widths[i] = i < narrow ? lower : upper;
    return widths;
}

/// Division of a window's sum by its width, rounded, as a multiplication: a division per pixel would
/// cost more than the rest of the blur.
class Mean {
public:
    explicit Mean(int width) : reciprocal_(((std::uint64_t{1} << 32) + static_cast<unsigned>(width) / 2) / width) {}
    std::uint8_t operator()(std::uint32_t sum) const {
        return static_cast<std::uint8_t>((sum * reciprocal_ + (std::uint64_t{1} << 31)) >> 32);
    }

private:
    std::uint64_t reciprocal_;
};

/// One box blur of `count` contiguous samples from `source` into `target`, with zeros beyond both ends.
void blurRow(const std::uint8_t* source, std::uint8_t* target, int count, int radius) {
    const Mean mean(2 * radius + 1);
    std::uint32_t sum = 0;
    for (int i = 0; i < std::min(radius, count); ++i) sum += source[i];
    for (int i = 0; i < count; ++i) {
        if (i + radius < count) sum += source[i + radius];
        target[i] = mean(sum);
        if (i - radius >= 0) sum -= source[i - radius];
    }
}

/// One box blur down every column at once, row by row, so that memory is read in order.
void blurColumns(const std::uint8_t* source, std::ptrdiff_t sourceStride, std::uint8_t* target,
                 std::ptrdiff_t targetStride, int width, int height, int radius, std::vector<std::uint32_t>& sums) {
    const Mean mean(2 * radius + 1);
    sums.assign(static_cast<std::size_t>(width), 0);
    const auto add = [&](int row) {
        const std::uint8_t* line = source + row * sourceStride;
        for (int x = 0; x < width; ++x) sums[static_cast<std::size_t>(x)] += line[x];
    };
    const auto remove = [&](int row) {
        const std::uint8_t* line = source + row * sourceStride;
        for (int x = 0; x < width; ++x) sums[static_cast<std::size_t>(x)] -= line[x];
    };
    for (int y = 0; y < std::min(radius, height); ++y) add(y);
    for (int y = 0; y < height; ++y) {
        if (y + radius < height) add(y + radius);
        std::uint8_t* line = target + y * targetStride;
        for (int x = 0; x < width; ++x) line[x] = mean(sums[static_cast<std::size_t>(x)]);
        if (y - radius >= 0) remove(y - radius);
    }
}

/// For every pixel along one side of an enlarged plane: the two source pixels it lies between and the
/// weight (of 256) of the second.
struct Taps {
    std::vector<int> first;
    std::vector<int> second;
    std::vector<std::uint32_t> weight;
};

Taps taps(int count, int factor) {
    Taps result;
    const int enlarged = count * factor;
    result.first.resize(static_cast<std::size_t>(enlarged));
    result.second.resize(static_cast<std::size_t>(enlarged));
    result.weight.resize(static_cast<std::size_t>(enlarged));
    for (int i = 0; i < enlarged; ++i) {
        const double position = std::clamp((i + 0.5) / factor - 0.5, 0.0, count - 1.0);
        const int first = static_cast<int>(position);
        const auto index = static_cast<std::size_t>(i);
        result.first[index] = first;
        result.second[index] = std::min(first + 1, count - 1);
        result.weight[index] = static_cast<std::uint32_t>(std::lround((position - first) * 256));
    }
    return result;
}

}  // namespace

void enlargeAlpha(const std::uint8_t* source, int width, int height, std::ptrdiff_t sourceStride, int factor,
                  std::uint8_t* target, std::ptrdiff_t targetStride) {
    const int enlargedWidth = width * factor;
    const Taps columns = taps(width, factor);
    const Taps rows = taps(height, factor);
    // Across first, into rows of 16-bit values (alpha × 256), then down, row by row.
    std::vector<std::uint16_t> across(static_cast<std::size_t>(enlargedWidth) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = source + y * sourceStride;
        std::uint16_t* out = across.data() + static_cast<std::ptrdiff_t>(y) * enlargedWidth;
        for (int x = 0; x < enlargedWidth; ++x) {
            const auto index = static_cast<std::size_t>(x);
            const std::uint32_t weight = columns.weight[index];
            out[x] = static_cast<std::uint16_t>(line[columns.first[index]] * (256 - weight) +
                                                line[columns.second[index]] * weight);
        }
    }
    for (int y = 0; y < height * factor; ++y) {
        const auto index = static_cast<std::size_t>(y);
        const std::uint16_t* upper = across.data() + static_cast<std::ptrdiff_t>(rows.first[index]) * enlargedWidth;
        const std::uint16_t* lower = across.data() + static_cast<std::ptrdiff_t>(rows.second[index]) * enlargedWidth;
        const std::uint32_t weight = rows.weight[index];
        std::uint8_t* out = target + y * targetStride;
        for (int x = 0; x < enlargedWidth; ++x) {
            out[x] = static_cast<std::uint8_t>((upper[x] * (256 - weight) + lower[x] * weight + 32768) >> 16);
        }
    }
}

void blurAlpha(std::uint8_t* pixels, int width, int height, std::ptrdiff_t stride, double sigma) {
    if (!(sigma >= 0.5) || width < 1 || height < 1) return;
    const std::array<int, kPasses> widths = boxWidths(sigma);

    std::vector<std::uint8_t> first(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> second(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = pixels + y * stride;
        blurRow(row, first.data(), width, (widths[0] - 1) / 2);
        blurRow(first.data(), second.data(), width, (widths[1] - 1) / 2);
        blurRow(second.data(), row, width, (widths[2] - 1) / 2);
    }

    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<std::uint32_t> sums;
    blurColumns(pixels, stride, scratch.data(), width, width, height, (widths[0] - 1) / 2, sums);
    blurColumns(scratch.data(), width, pixels, stride, width, height, (widths[1] - 1) / 2, sums);
    blurColumns(pixels, stride, scratch.data(), width, width, height, (widths[2] - 1) / 2, sums);
    for (int y = 0; y < height; ++y) {
        std::copy_n(scratch.data() + static_cast<std::ptrdiff_t>(y) * width, width, pixels + y * stride);
    }
}

}  // namespace quarrow::gfx::detail
