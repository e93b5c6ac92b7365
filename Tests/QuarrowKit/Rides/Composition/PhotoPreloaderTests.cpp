#include "QuarrowKit/Rides/Composition/PhotoPreloader.h"

#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace quarrow {
namespace {

using Wanted = PhotoPreloader::Wanted;

// Notes the sizes each caller's preloader loads, in order; loads hold at a gate while it is closed.
class Loads {
public:
    PhotoPreloader::Load by(int caller) {
        return [this, caller](const Wanted& wanted) {
            std::unique_lock guard(lock_);
            ++inside_;
            changed_.notify_all();
            changed_.wait(guard, [&] { return open_; });
            --inside_;
            loaded_[caller].push_back(wanted.maxPixel);
            changed_.notify_all();
        };
    }
    void open() {
        const std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until `count` loads are held at the gate at once; false after a long time (a hang, not a timing).
    bool waitForInside(int count) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(60), [&] { return inside_ == count; });
    }
    // Waits until `caller` has loaded `count` photos, and hands back what it loaded.
    std::vector<int> waitForLoaded(int caller, std::size_t count) {
        std::unique_lock guard(lock_);
        changed_.wait_for(guard, std::chrono::seconds(60), [&] { return loaded_[caller].size() >= count; });
        return loaded_[caller];
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;                       // guarded by lock_
    int inside_ = 0;                          // guarded by lock_
    std::map<int, std::vector<int>> loaded_;  // guarded by lock_
};

std::vector<Wanted> photosAt(std::initializer_list<int> sizes) {
    static const auto photo = Photo::load(testing::sharedFixture("photos/DSCN0010.jpg"));
    std::vector<Wanted> photos;
    for (const int size : sizes) photos.push_back({photo, size});
    return photos;
}

TEST(PhotoPreloader, TwoCallersPreloadingAtOnceBothGetAllTheirPhotos) {
    Loads loads;
    PhotoPreloader preview(loads.by(0));
    PhotoPreloader exporting(loads.by(1));
    preview.preload(photosAt({100, 200, 300}));
    exporting.preload(photosAt({110, 210, 310}));
    // Each caller's first photo is in hand at once.
    ASSERT_TRUE(loads.waitForInside(2));
    loads.open();
    EXPECT_EQ(loads.waitForLoaded(0, 3), (std::vector{100, 200, 300}));
    EXPECT_EQ(loads.waitForLoaded(1, 3), (std::vector{110, 210, 310}));
}

TEST(PhotoPreloader, ANewerListReplacesThePhotosAnOlderOneHasNotReached) {
    Loads loads;
    PhotoPreloader preloader(loads.by(0));
    preloader.preload(photosAt({100, 200, 300}));
    ASSERT_TRUE(loads.waitForInside(1));
    preloader.preload(photosAt({400, 500}));
    loads.open();
    EXPECT_EQ(loads.waitForLoaded(0, 3), (std::vector{100, 400, 500}));
}

TEST(PhotoPreloader, StopsWithItsOwnerMidwayAndLeavesTheCacheSound) {
    // Real decoding, cut short: the preloader is joined before the caller decodes the same photos itself.
    const auto photos = photosAt({64, 96, 128, 160});
    {
        PhotoPreloader preloader;
        preloader.preload(photos);
    }
    for (const Wanted& wanted : photos) {
        const auto image = wanted.photo->image(wanted.maxPixel);
        ASSERT_TRUE(image);
        EXPECT_EQ(std::max(image->width(), image->height()), wanted.maxPixel);
    }
}

}  // namespace
}  // namespace quarrow
