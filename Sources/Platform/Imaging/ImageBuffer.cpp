/*
 * Sizes the reused memory behind `ImageBuffer` and `FloatPlane`, and cuts rectangles out of
 * pictures. Both `resize` methods go through `ReusedRows::fit`, which checks the size, rounds the
 * row length up and allocates only when the memory held is too small. Views and row pointers taken
 * before a `resize` may dangle after it.
 */
#include "Platform/Imaging/ImageBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

namespace quarrow::imaging {
namespace {

// Rows start on cache-line boundaries, as those of frames and bitmaps do.
constexpr std::size_t kAlignment = 64;

void* alignedMemory(std::size_t bytes) {
    // `aligned_alloc` wants a multiple of the alignment: `fit` passes whole 64-byte units, and an
    // empty picture is raised from 0 to 64.
    void* memory = std::aligned_alloc(kAlignment, std::max(bytes, kAlignment));
    if (!memory) throw std::bad_alloc();
    return memory;
}

void checkSize(int width, int height) {
    if (width < 0 || height < 0 || std::int64_t{width} * height > base::Bitmap::kMaxPixels) {
        throw std::invalid_argument("picture size out of range: " + std::to_string(width) + "x" +
                                    std::to_string(height));
    }
}

std::ptrdiff_t alignedStride(std::ptrdiff_t bytes) {
    const auto alignment = static_cast<std::ptrdiff_t>(kAlignment);
    // Rounds up: 17 pixels are 68 bytes, and (68 + 63) / 64 · 64 gives 128.
    return (bytes + alignment - 1) / alignment * alignment;
}

}  // namespace

namespace detail {

void ReusedRows::Free::operator()(std::byte* memory) const { std::free(memory); }

std::ptrdiff_t ReusedRows::fit(int width, int height) {
    checkSize(width, height);
    const std::ptrdiff_t stride = alignedStride(std::ptrdiff_t{width} * 4);
    const auto bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    if (bytes > capacity_) {
        // The old memory goes first, so that both blocks never exist at once; the zeroed capacity
        // stays true if the allocation throws.
        memory_.reset();
        capacity_ = 0;
        memory_.reset(static_cast<std::byte*>(alignedMemory(bytes)));
        capacity_ = bytes;
    }
    return stride;
}

}  // namespace detail

void ImageBuffer::resize(int width, int height) {
    stride_ = rows_.fit(width, height);
    width_ = width;
    height_ = height;
}

void FloatPlane::resize(int width, int height) {
    stride_ = rows_.fit(width, height) / static_cast<std::ptrdiff_t>(sizeof(float));
    width_ = width;
    height_ = height;
}

namespace {

void checkInside(const PixelRect& rect, int width, int height) {
    // Compares with width − rect.width because x + rect.width could overflow; the sign checks must
    // come first.
    if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 || rect.x > width - rect.width ||
        rect.y > height - rect.height) {
        throw std::invalid_argument("rectangle outside the picture");
    }
}

}  // namespace

base::PixelView subview(const base::PixelView& view, const PixelRect& rect) {
    checkInside(rect, view.width, view.height);
    return {view.row(rect.y) + std::ptrdiff_t{rect.x} * 4, rect.width, rect.height, view.stride};
}

base::ConstPixelView subview(const base::ConstPixelView& view, const PixelRect& rect) {
    checkInside(rect, view.width, view.height);
    return {view.row(rect.y) + std::ptrdiff_t{rect.x} * 4, rect.width, rect.height, view.stride};
}

PixelRect coveringPixels(const Rect& rect, int width, int height) {
    if (rect.isEmpty() || !std::isfinite(rect.x) || !std::isfinite(rect.y)) return {};
    const auto limit = [](double value, int high) {
        // Clamped before the cast, as converting a double beyond int's range is undefined.
        return static_cast<int>(std::clamp(value, 0.0, static_cast<double>(high)));
    };
    // A sliver of a pixel left by rounding (1e-6) does not pull in the next one.
    constexpr double kSlack = 1e-6;
    const int x0 = limit(std::floor(rect.x + kSlack), width);
    const int y0 = limit(std::floor(rect.y + kSlack), height);
    // For example x = 1.2 and width 2.5 end at 3.7, giving x0 = 1 and x1 = 4: pixels 1 to 3.
    const int x1 = limit(std::ceil(rect.maxX() - kSlack), width);
    const int y1 = limit(std::ceil(rect.maxY() - kSlack), height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace quarrow::imaging
