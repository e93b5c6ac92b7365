#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quarrow::base {

/// Pixels of 8-bit BGRA (blue, green, red, alpha in memory order, alpha premultiplied), rows `stride`
/// bytes apart, top row first, owned by someone else: a video frame, a bitmap, a canvas. This one byte
/// order is what the decoder, the drawing layer, the picture filters and the encoder all work in, so a
/// picture passes between them without conversion.
struct PixelView {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    std::uint8_t* row(int y) const { return data + y * stride; }
};

/// The read-only form of `PixelView`.
struct ConstPixelView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    ConstPixelView() = default;
    ConstPixelView(const std::uint8_t* data, int width, int height, std::ptrdiff_t stride)
        : data(data), width(width), height(height), stride(stride) {}
    ConstPixelView(const PixelView& view)  // widening to read-only is always safe
        : data(view.data), width(view.width), height(view.height), stride(view.stride) {}

    const std::uint8_t* row(int y) const { return data + y * stride; }
};

/// An owned picture in the byte order of `PixelView`: what a widget, a title, a logo or a photo is drawn or
/// decoded into. Made writable by `make`, then handed on as `std::shared_ptr<const Bitmap>`, after which
/// nobody changes it, so any number of threads may read it.
class Bitmap {
public:
    /// A transparent picture of `width` × `height` (both at least 1). Throws std::invalid_argument for a
    /// size outside 1 … 32768 on a side or above `kMaxPixels`, std::bad_alloc when memory runs out.
    static std::shared_ptr<Bitmap> make(int width, int height);

    /// The largest picture made: 268 megapixels (1 GiB), beyond what any camera or widget needs, so that
    /// no size read from a file can ask for more.
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    std::ptrdiff_t stride() const { return stride_; }
    const std::uint8_t* data() const { return pixels_.get(); }
    std::uint8_t* mutableData() { return pixels_.get(); }
    const std::uint8_t* row(int y) const { return pixels_.get() + y * stride_; }

    PixelView view() { return {pixels_.get(), width_, height_, stride_}; }
    ConstPixelView view() const { return {pixels_.get(), width_, height_, stride_}; }

    /// The number of bytes the pixels take, for caches that bound their memory.
    std::size_t byteCount() const { return static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_); }

private:
    struct FreePixels {
        void operator()(std::uint8_t* pixels) const;
    };
    Bitmap(int width, int height);

    int width_;
    int height_;
    std::ptrdiff_t stride_;
    std::unique_ptr<std::uint8_t[], FreePixels> pixels_;
};

}  // namespace quarrow::base
