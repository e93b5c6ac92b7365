#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Media/MediaTime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quarrow::media {

using Size = base::PixelSize;

class VideoFramePool;

/// One picture as 8-bit BGRA (blue, green, red, alpha in memory order; premultiplied, and opaque when it
/// comes from a decoder), rows `stride` bytes apart, top row first, with its presentation time and
/// how long it is shown.
///
/// Frames are handed out as `std::shared_ptr<const VideoFrame>`: immutable, reference counted and safe
/// to read from any number of threads. Whoever wants to change pixels takes a `copy()` first. The
/// pixel memory comes from a `VideoFramePool` and goes back to it when the last reference is dropped,
/// so that steady decoding allocates no pixel buffers.
class VideoFrame {
public:
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;

    int width() const { return size_.width; }
    int height() const { return size_.height; }
    Size size() const { return size_; }
    /// Bytes from one row to the next (at least 4 × width, a multiple of 64).
    int stride() const { return stride_; }
    const std::uint8_t* data() const { return pixels_.get(); }
    const std::uint8_t* row(int y) const { return pixels_.get() + static_cast<std::ptrdiff_t>(y) * stride_; }
    std::uint8_t* mutableData() { return pixels_.get(); }
    std::uint8_t* mutableRow(int y) { return pixels_.get() + static_cast<std::ptrdiff_t>(y) * stride_; }
    /// The pixels as the drawing and picture layers take them, without a copy.
    base::ConstPixelView pixels() const { return {pixels_.get(), size_.width, size_.height, stride_}; }
    base::PixelView mutablePixels() { return {pixels_.get(), size_.width, size_.height, stride_}; }

    /// When the picture appears, on its track's time line.
    MediaTime time() const { return time_; }
    /// How long it stays until the next picture.
    MediaTime duration() const { return duration_; }
    void setTiming(MediaTime time, MediaTime duration) {
        time_ = time;
        duration_ = duration;
    }

    /// A writable copy of pixels and timing, from the same pool.
    std::shared_ptr<VideoFrame> copy() const;

private:
    friend class VideoFramePool;
    struct FreePixels {
        void operator()(std::uint8_t* pixels) const;
    };
    VideoFrame(Size size, int stride);

    std::shared_ptr<VideoFramePool> pool_;  // set while the frame is handed out
    Size size_;
    int stride_;
    std::unique_ptr<std::uint8_t[], FreePixels> pixels_;
    MediaTime time_;
    MediaTime duration_;
};

/// Recycles the pixel memory of frames of one size. `acquire()` may be called from any thread; frames
/// keep their pool alive, so they may outlive whoever made the pool.
class VideoFramePool : public std::enable_shared_from_this<VideoFramePool> {
public:
    /// A pool for frames of `size` (both sides at least 1) that keeps at most `keptFree` unused buffers.
    static std::shared_ptr<VideoFramePool> make(Size size, std::size_t keptFree = 8);

    Size size() const { return size_; }

    /// A writable frame with undefined pixels and zero timing.
    std::shared_ptr<VideoFrame> acquire();

private:
    struct Token {};

public:
    VideoFramePool(Token, Size size, std::size_t keptFree);

private:
    void recycle(VideoFrame* frame);

    const Size size_;
    const std::size_t keptFree_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<VideoFrame>> free_;  // guarded by mutex_
};

}  // namespace quarrow::media
