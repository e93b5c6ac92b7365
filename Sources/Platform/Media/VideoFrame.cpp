#include "Platform/Media/VideoFrame.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace quarrow::media {
namespace {

// Rows start on cache-line boundaries, which the SIMD paths of the converters like.
constexpr int kAlignment = 64;

int strideFor(int width) { return (width * 4 + kAlignment - 1) / kAlignment * kAlignment; }

}  // namespace

void VideoFrame::FreePixels::operator()(std::uint8_t* pixels) const { std::free(pixels); }

VideoFrame::VideoFrame(Size size, int stride) : size_(size), stride_(stride) {
    const auto bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height);
    pixels_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kAlignment, bytes)));
    if (!pixels_) throw std::bad_alloc();
}

std::shared_ptr<VideoFrame> VideoFrame::copy() const {
    auto result = pool_->acquire();
    std::memcpy(result->pixels_.get(), pixels_.get(), static_cast<std::size_t>(stride_) * size_.height);
    result->setTiming(time_, duration_);
    return result;
}

std::shared_ptr<VideoFramePool> VideoFramePool::make(Size size, std::size_t keptFree) {
    if (size.width < 1 || size.height < 1 || size.width > (1 << 16) || size.height > (1 << 16)) {
        throw std::invalid_argument("video frame size out of range");
    }
    return std::make_shared<VideoFramePool>(Token{}, size, keptFree);
}

VideoFramePool::VideoFramePool(Token, Size size, std::size_t keptFree) : size_(size), keptFree_(keptFree) {}

std::shared_ptr<VideoFrame> VideoFramePool::acquire() {
    std::unique_ptr<VideoFrame> frame;
    {
        const std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            frame = std::move(free_.back());
            free_.pop_back();
        }
    }
    if (!frame) frame.reset(new VideoFrame(size_, strideFor(size_.width)));
    frame->pool_ = shared_from_this();
    frame->setTiming({}, {});
    // The deleter hands the frame back instead of freeing it.
    return std::shared_ptr<VideoFrame>(frame.release(), [](VideoFrame* f) { f->pool_->recycle(f); });
}

void VideoFramePool::recycle(VideoFrame* frame) {
    std::unique_ptr<VideoFrame> owned(frame);
    // A frame kept free holds no reference to its pool, or the two would keep each other alive. The
    // reference taken here may be the pool's last one: it goes only after the lock is released.
    const auto self = std::move(owned->pool_);
    const std::lock_guard lock(mutex_);
    if (free_.size() < keptFree_) free_.push_back(std::move(owned));
}

}  // namespace quarrow::media
