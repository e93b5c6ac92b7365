/*
 * Runs a single thread that takes photos from the front of a waiting list, which `preload`
 * replaces whole under the mutex before waking it.
 */
#include "QuarrowKit/Rides/Composition/PhotoPreloader.h"

namespace quarrow {
namespace {

void decode(const PhotoPreloader::Wanted& wanted) {
    if (wanted.photo) wanted.photo->image(wanted.maxPixel);
}

}  // namespace

PhotoPreloader::PhotoPreloader(Load load) : load_(load ? std::move(load) : Load(decode)) {}

PhotoPreloader::~PhotoPreloader() {
    {
        const std::lock_guard lock(mutex_);
        // Must come before the stop request: the wait in `run` still returns true after a stop
        // while photos are waiting, so they would all be loaded first.
        waiting_.clear();
    }
    thread_.request_stop();
    thread_.join();
}

void PhotoPreloader::preload(std::vector<Wanted> photos) {
    {
        const std::lock_guard lock(mutex_);
        waiting_.assign(std::make_move_iterator(photos.begin()), std::make_move_iterator(photos.end()));
    }
    changed_.notify_one();
}

void PhotoPreloader::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (changed_.wait(lock, stop, [this] { return !waiting_.empty(); })) {
        const Wanted wanted = std::move(waiting_.front());
        waiting_.pop_front();
        // Loading happens unlocked, so `preload` need not wait for a decode.
        lock.unlock();
        try {
            load_(wanted);
        } catch (...) {
            // Only a head start is lost: the compositor meets the same failure and handles it.
        }
        lock.lock();
    }
}

}  // namespace quarrow
