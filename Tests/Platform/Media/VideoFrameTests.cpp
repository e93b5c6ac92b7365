#include "Platform/Media/VideoFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace quarrow::media {
namespace {

TEST(VideoFrame, PoolRecyclesPixelsOfFramesNoLongerHeld) {
    auto pool = VideoFramePool::make({33, 7}, 2);
    const std::uint8_t* firstPixels = nullptr;
    {
        auto frame = pool->acquire();
        EXPECT_EQ(frame->size(), (Size{33, 7}));
        EXPECT_GE(frame->stride(), 33 * 4);
        EXPECT_EQ(frame->stride() % 64, 0);
        firstPixels = frame->data();
    }
    const auto again = pool->acquire();
    EXPECT_EQ(again->data(), firstPixels);
    const auto other = pool->acquire();
    EXPECT_NE(other->data(), firstPixels);

    // Frames may outlive their pool, and pools their frames.
    std::shared_ptr<const VideoFrame> survivor = pool->acquire();
    pool.reset();
    EXPECT_EQ(survivor->width(), 33);
    EXPECT_THROW(VideoFramePool::make({0, 10}), std::invalid_argument);
}

TEST(VideoFrame, ACopyIsWritableAndLeavesTheOriginalAlone) {
    auto pool = VideoFramePool::make({4, 2});
    auto original = pool->acquire();
    std::memset(original->mutableData(), 0x20, original->stride() * 2);
    original->setTiming(MediaTime(1001, 30000), MediaTime(1001, 30000));
    const std::shared_ptr<const VideoFrame> shared = original;

    auto copy = shared->copy();
    copy->mutableRow(1)[0] = 0xff;
    EXPECT_EQ(shared->row(1)[0], 0x20);
    EXPECT_EQ(copy->row(0)[5], 0x20);
    EXPECT_EQ(copy->time(), MediaTime(1001, 30000));
    EXPECT_EQ(copy->duration(), MediaTime(1001, 30000));
}

TEST(VideoFrame, FramesComeAndGoFromManyThreads) {
    const auto pool = VideoFramePool::make({16, 16}, 4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                auto frame = pool->acquire();
                frame->mutableData()[0] = static_cast<std::uint8_t>(i);
                const std::shared_ptr<const VideoFrame> kept = frame;
                EXPECT_EQ(kept->data()[0], static_cast<std::uint8_t>(i));
            }
        });
    }
    for (auto& thread : threads) thread.join();
}

}  // namespace
}  // namespace quarrow::media
