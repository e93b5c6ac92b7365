#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Imaging/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quarrow::imaging {

/// A picture of premultiplied 8-bit BGRA that its owner reuses frame after frame: `resize` keeps the
/// memory whenever it is large enough, so a stage that works at one size allocates only on its first
/// frame. Owned by one caller at a time (not thread-safe); its views are what every operation takes.
class ImageBuffer {
public:
    ImageBuffer() = default;
    ImageBuffer(int width, int height) { resize(width, height); }

    /// Makes the picture `width` × `height` (both ≥ 0); the pixels are undefined afterwards.
    void resize(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    base::PixelView view() { return {memory_.get(), width_, height_, stride_}; }
    base::ConstPixelView view() const { return {memory_.get(), width_, height_, stride_}; }

private:
    struct Free {
        void operator()(std::uint8_t* pixels) const;
    };
    std::unique_ptr<std::uint8_t[], Free> memory_;
    std::size_t capacity_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t stride_ = 0;
};

/// One float per pixel (a mask, a luminance), reused like `ImageBuffer`. Values are 0 … 1 where the
/// operation that fills it says so.
class FloatPlane {
public:
    FloatPlane() = default;
    FloatPlane(int width, int height) { resize(width, height); }

    void resize(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    /// Floats from one row to the next.
    std::ptrdiff_t stride() const { return stride_; }
    float* row(int y) { return memory_.get() + y * stride_; }
    const float* row(int y) const { return memory_.get() + y * stride_; }

private:
    struct Free {
        void operator()(float* values) const;
    };
    std::unique_ptr<float[], Free> memory_;
    std::size_t capacity_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t stride_ = 0;
};

/// The part `rect` of a view, sharing its memory; `rect` must lie inside the view (std::invalid_argument).
base::PixelView subview(const base::PixelView& view, const PixelRect& rect);
base::ConstPixelView subview(const base::ConstPixelView& view, const PixelRect& rect);

/// The whole pixels that `rect` touches, limited to a `width` × `height` picture (possibly empty).
PixelRect coveringPixels(const Rect& rect, int width, int height);

}  // namespace quarrow::imaging
