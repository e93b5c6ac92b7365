#include "QuarrowKit/Rides/Montage/PhotoPreloader.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>

namespace quarrow::PhotoPreloader {
namespace {

class Worker {
public:
    void preload(std::vector<std::shared_ptr<const Photo>> photos, int maxPixel) {
        const std::lock_guard lock(mutex_);
        waiting_.assign(photos.begin(), photos.end());
        maxPixel_ = maxPixel;
        changed_.notify_one();
    }

private:
    void run(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        while (changed_.wait(lock, stop, [this] { return !waiting_.empty(); })) {
            const std::shared_ptr<const Photo> photo = std::move(waiting_.front());
            waiting_.pop_front();
            const int maxPixel = maxPixel_;
            lock.unlock();
            try {
                photo->image(maxPixel);
            } catch (...) {
                // The compositor meets the same failure and handles it.
            }
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::shared_ptr<const Photo>> waiting_;                  // guarded by mutex_
    int maxPixel_ = 0;                                                  // guarded by mutex_
    std::jthread thread_{[this](std::stop_token stop) { run(stop); }};  // last: stopped and joined first
};

}  // namespace

void preload(std::vector<std::shared_ptr<const Photo>> photos, int maxPixel) {
    // Made on first use, after the decoding libraries' own globals, so it is destroyed (and joined)
    // before them at exit.
    static Worker worker;
    worker.preload(std::move(photos), maxPixel);
}

}  // namespace quarrow::PhotoPreloader
