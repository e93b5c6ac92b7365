#include "Platform/Photos/ImageCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quarrow::photos {
namespace {

// A picture of 16 pixels per row: 64 bytes a row, so its cost is 64 × height.
std::shared_ptr<const base::Bitmap> picture(int height) { return base::Bitmap::make(16, height); }

TEST(ImageCache, DropsTheLeastRecentlyUsedPastItsCostLimit) {
    ImageCache cache(64 * 10);
    cache.store("a", picture(4));
    cache.store("b", picture(4));
    EXPECT_TRUE(cache.find("a"));  // now b is the oldest
    cache.store("c", picture(2));
    EXPECT_EQ(cache.totalCost(), 64u * 10);
    EXPECT_EQ(cache.count(), 3u);
    cache.store("d", picture(3));
    EXPECT_FALSE(cache.find("b"));
    EXPECT_TRUE(cache.find("a"));
    EXPECT_TRUE(cache.find("c"));
    EXPECT_TRUE(cache.find("d"));
    EXPECT_EQ(cache.totalCost(), 64u * 9);

    // Storing under a taken key replaces the picture and its cost.
    const auto replacement = picture(1);
    cache.store("a", replacement);
    EXPECT_EQ(cache.find("a"), replacement);
    EXPECT_EQ(cache.totalCost(), 64u * 6);

    // A picture larger than the whole limit is not kept, and takes the old entry with it.
    cache.store("c", picture(11));
    EXPECT_FALSE(cache.find("c"));
    EXPECT_EQ(cache.totalCost(), 64u * 4);

    cache.removeAll();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.totalCost(), 0u);
}

TEST(ImageCache, StaysWithinItsLimitUnderManyThreads) {
    ImageCache cache(64 * 100);
    std::atomic<int> hits = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&cache, &hits, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            for (int i = 0; i < 2000; ++i) {
                const std::string key = std::to_string(random() % 40);
                if (const auto found = cache.find(key)) {
                    // A picture handed out stays whole whatever happens to its entry.
                    if (found->width() == 16) ++hits;
                } else {
                    cache.store(key, picture(1 + static_cast<int>(random() % 8)));
                }
                if (i % 500 == 0) {
                    EXPECT_LE(cache.totalCost(), cache.costLimit());
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_LE(cache.totalCost(), cache.costLimit());
    EXPECT_GT(hits.load(), 0);
}

}  // namespace
}  // namespace quarrow::photos
