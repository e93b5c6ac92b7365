#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Imaging/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quarrow::imaging {

namespace detail {

/// Rows of 4-byte elements on cache-line boundaries, whose memory is kept whenever it is large enough.
class ReusedRows {
public:
    /// Makes room for `height` rows of `width` elements (both ≥ 0, at most `Bitmap::kMaxPixels` in all;
    /// std::invalid_argument otherwise); returns the bytes from one row to the next.
    std::ptrdiff_t fit(int width, int height);
    std::byte* data() const { return memory_.get(); }

private:
    struct Free {
        void operator()(std::byte* memory) const;
    };
    std::unique_ptr<std::byte[], Free> memory_;
    std::size_t capacity_ = 0;
};

}  // namespace detail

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
    base::PixelView view() { return {pixels(), width_, height_, stride_}; }
    base::ConstPixelView view() const { return {pixels(), width_, height_, stride_}; }

private:
    std::uint8_t* pixels() const { return reinterpret_cast<std::uint8_t*>(rows_.data()); }

    detail::ReusedRows rows_;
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
    float* row(int y) { return values() + y * stride_; }
    const float* row(int y) const { return values() + y * stride_; }

private:
    float* values() const { return reinterpret_cast<float*>(rows_.data()); }

    detail::ReusedRows rows_;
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
