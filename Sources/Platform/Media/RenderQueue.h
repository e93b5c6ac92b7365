#pragma once

#include "Platform/Media/Compositor.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quarrow::media {

/// The request handling of a compositor: requests wait in the order they came and are drawn by a pool of
/// worker threads, several frames at once; cancelling finishes every request still waiting as
/// cancelled, while those being drawn complete. A compositor owns one and forwards `startRequest` and
/// `cancelAllPending` to it.
///
/// `render` draws one request and finishes it; an exception it throws finishes the request as failed.
/// With one worker the requests are drawn one at a time in order, a serial queue. All members are
/// thread-safe; the destructor cancels what waits and joins the workers.
class RenderQueue {
public:
    using Render = std::function<void(CompositionRequest&)>;

    /// `workers` threads (0: one per core).
    RenderQueue(Render render, int workers = 0);
    ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    void submit(std::shared_ptr<CompositionRequest> request);
    void cancelAllPending();

private:
    void work();

    const Render render_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<CompositionRequest>> waiting_;  // guarded by mutex_
    bool stopping_ = false;                                    // guarded by mutex_
    std::vector<std::jthread> workers_;
};

}  // namespace quarrow::media
