/*
 * Hands requests from the calling threads to worker threads through one mutex-guarded deque.
 * Callers append and wake one worker; each worker takes the front request and draws it with the
 * lock released. Cancelling swaps the whole deque out under the lock, so a request is either drawn
 * by one worker or finished as cancelled, not both.
 */
#include "Platform/Media/RenderQueue.h"

#include <algorithm>

namespace quarrow::media {

RenderQueue::RenderQueue(Render render, int workers) : render_(std::move(render)) {
    const int count = workers > 0 ? workers : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    for (int i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
}

RenderQueue::~RenderQueue() {
    std::deque<std::shared_ptr<CompositionRequest>> cancelled;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        cancelled.swap(waiting_);
    }
    wake_.notify_all();
    for (const auto& request : cancelled) request->finishCancelled();
    // Destroying a jthread joins it, so this waits for the requests still being drawn.
    workers_.clear();
}

void RenderQueue::submit(std::shared_ptr<CompositionRequest> request) {
    {
        const std::lock_guard lock(mutex_);
        if (!stopping_) {
            waiting_.push_back(std::move(request));
            // Null now means accepted; a request still held after the lock was refused because the
            // queue is stopping.
            request = nullptr;
        }
    }
    if (request) {
        request->finishCancelled();
        return;
    }
    wake_.notify_one();
}

void RenderQueue::cancelAllPending() {
    std::deque<std::shared_ptr<CompositionRequest>> cancelled;
    {
        const std::lock_guard lock(mutex_);
        cancelled.swap(waiting_);
    }
    // Runs without the lock, so whatever finishing sets off may call back into the queue without
    // deadlock.
    for (const auto& request : cancelled) request->finishCancelled();
}

void RenderQueue::work() {
    for (;;) {
        std::shared_ptr<CompositionRequest> request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            // Awake with nothing waiting can only mean stopping.
            if (waiting_.empty()) return;
            request = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // The failure is handed on only after its catch block has ended, so that no other thread still
        // uses the exception while this one lets go of it.
        std::exception_ptr failure;
        try {
            render_(*request);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) request->finish(std::move(failure));
    }
}

}  // namespace quarrow::media
