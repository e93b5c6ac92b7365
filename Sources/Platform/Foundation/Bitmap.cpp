/*
 * Allocates aligned, zeroed pixel memory for a bitmap once `make` has accepted its size, and frees
 * it with the bitmap.
 */
#include "Platform/Foundation/Bitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace quarrow::base {
namespace {

// Rows start on cache-line boundaries, as a video frame's do, for the SIMD paths of the filters.
constexpr std::ptrdiff_t kAlignment = 64;
constexpr int kMaxSide = 32768;

}  // namespace

void Bitmap::FreePixels::operator()(std::uint8_t* pixels) const { std::free(pixels); }

std::shared_ptr<Bitmap> Bitmap::make(int width, int height) {
    // The side limit alone is not enough: 32768 × 32768 passes it but is 2^30 pixels, four times
    // `kMaxPixels`.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || std::int64_t{width} * height > kMaxPixels) {
        throw std::invalid_argument("bitmap size out of range: " + std::to_string(width) + "x" +
                                    std::to_string(height));
    }
    // The constructor is private, so `std::make_shared` could not call it.
    return std::shared_ptr<Bitmap>(new Bitmap(width, height));
}

// Rounds each row up to whole 64-byte blocks: a width of 17 needs 68 bytes and gets a stride of
// 128.
Bitmap::Bitmap(int width, int height)
    : width_(width), height_(height), stride_((std::ptrdiff_t{width} * 4 + kAlignment - 1) / kAlignment * kAlignment) {
    // `std::aligned_alloc` expects a size that is a multiple of the alignment, which the rounded
    // stride ensures.
    pixels_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kAlignment, byteCount())));
    if (!pixels_) throw std::bad_alloc();
    std::memset(pixels_.get(), 0, byteCount());
}

}  // namespace quarrow::base
