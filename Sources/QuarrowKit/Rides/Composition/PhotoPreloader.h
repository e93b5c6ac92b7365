#pragma once

#include "QuarrowKit/Project/Photo.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace quarrow {

/// Decodes photos into the shared photo image cache ahead of the compositor asking for them, in order, on a
/// thread of its own; the compositor then finds them decoded, or decodes them itself. One per caller: the
/// compositor that draws the photos owns its own, so that a preview and an export preloading at once each
/// get all of theirs. A newer `preload` replaces the photos an older one has not reached. Failures are
/// dropped: the compositor meets them again.
///
/// Thread-safe. The destructor drops what waits, lets the photo in hand finish and joins the thread.
class PhotoPreloader {
public:
    /// A photo and the longest side to decode it at.
    struct Wanted {
        std::shared_ptr<const Photo> photo;
        int maxPixel = 0;
    };
    /// What loading one photo is: decoding it into the cache (`Photo::image`); tests put in their own.
    using Load = std::function<void(const Wanted&)>;

    explicit PhotoPreloader(Load load = {});
    ~PhotoPreloader();
    PhotoPreloader(const PhotoPreloader&) = delete;
    PhotoPreloader& operator=(const PhotoPreloader&) = delete;

    /// Loads `photos` in order from now on, in place of those still waiting; returns at once.
    void preload(std::vector<Wanted> photos);

private:
    void run(std::stop_token stop);

    const Load load_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Wanted> waiting_;                                        // guarded by mutex_
    std::jthread thread_{[this](std::stop_token stop) { run(stop); }};  // last: stopped and joined first
};

}  // namespace quarrow
