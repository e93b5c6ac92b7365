#include "Platform/Graphics/ShadowBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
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

/// One box blur of `count` contiguous samples from `source` into `target`, with zeros beyond both ends.
void boxBlur(const std::uint8_t* source, std::uint8_t* target, int count, int radius) {
    const int width = 2 * radius + 1;
    int sum = 0;
    for (int i = 0; i < std::min(radius, count); ++i) sum += source[i];
    for (int i = 0; i < count; ++i) {
        if (i + radius < count) sum += source[i + radius];
        target[i] = static_cast<std::uint8_t>((sum + width / 2) / width);
        if (i - radius >= 0) sum -= source[i - radius];
    }
}

/// All passes along one line of `count` samples `step` bytes apart, through two contiguous buffers.
void blurLine(std::uint8_t* line, int count, std::ptrdiff_t step, const std::array<int, kPasses>& widths,
              std::vector<std::uint8_t>& first, std::vector<std::uint8_t>& second) {
    first.resize(static_cast<std::size_t>(count));
    second.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) first[static_cast<std::size_t>(i)] = line[i * step];
    std::uint8_t* from = first.data();
    std::uint8_t* to = second.data();
    for (const int width : widths) {
        boxBlur(from, to, count, (width - 1) / 2);
        std::swap(from, to);
    }
    for (int i = 0; i < count; ++i) line[i * step] = from[i];
}

}  // namespace

void blurAlpha(std::uint8_t* pixels, int width, int height, std::ptrdiff_t stride, double sigma) {
    if (!(sigma >= 0.5)) return;
    const std::array<int, kPasses> widths = boxWidths(sigma);
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
    for (int y = 0; y < height; ++y) blurLine(pixels + y * stride, width, 1, widths, first, second);
    for (int x = 0; x < width; ++x) blurLine(pixels + x, height, stride, widths, first, second);
}

}  // namespace quarrow::gfx::detail
