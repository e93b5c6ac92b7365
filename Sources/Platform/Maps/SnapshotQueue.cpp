#include "Platform/Maps/SnapshotQueue.h"

#include <algorithm>
#include <stdexcept>

namespace quarrow::maps {

// One snapshot asked for.
struct SnapshotQueue::Job {
    SnapshotOptions options;
    std::stop_source stop;                        // asked by a caller who gives up, or by the destructor
    bool done = false;                            // guarded by the queue's lock_
    std::shared_ptr<const base::Bitmap> picture;  // guarded by the queue's lock_
};

SnapshotQueue::SnapshotQueue(std::shared_ptr<const MapSnapshotter> source, int workers)
    : source_(std::move(source)), workers_(workers) {
    if (workers < 1) throw std::invalid_argument("a map snapshot queue needs at least one worker");
    // No threads without a source: there is nothing to wait for.
    if (!source_) return;
    for (int i = 0; i < workers_; ++i) threads_.emplace_back([this](std::stop_token quit) { work(quit); });
}

SnapshotQueue::~SnapshotQueue() {
    std::vector<std::shared_ptr<Job>> running;
    {
        const std::lock_guard guard(lock_);
        waiting_.clear();
        running = running_;
    }
    for (const auto& job : running) job->stop.request_stop();
    threads_.clear();
}

int SnapshotQueue::pendingLocked() const { return static_cast<int>(waiting_.size() + running_.size()); }

int SnapshotQueue::pending() const {
    const std::lock_guard guard(lock_);
    return pendingLocked();
}

std::shared_ptr<const base::Bitmap> SnapshotQueue::snapshot(const SnapshotOptions& options,
                                                            std::chrono::milliseconds timeout, std::stop_token stop) {
    if (!source_ || stop.stop_requested()) return nullptr;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto job = std::make_shared<Job>();
    job->options = options;
    std::unique_lock guard(lock_);
    if (!changed_.wait_until(guard, stop, deadline, [&] { return pendingLocked() < workers_; })) return nullptr;
    waiting_.push_back(job);
    changed_.notify_all();
    if (changed_.wait_until(guard, stop, deadline, [&] { return job->done; })) return job->picture;
    // Given up: a snapshot not started goes at once, one under way is asked to stop and keeps its worker
    // until it does.
    if (const auto queued = std::find(waiting_.begin(), waiting_.end(), job); queued != waiting_.end()) {
        waiting_.erase(queued);
        changed_.notify_all();
    }
    guard.unlock();
    job->stop.request_stop();
    return nullptr;
}

void SnapshotQueue::work(std::stop_token quit) {
    std::unique_lock guard(lock_);
    while (changed_.wait(guard, quit, [&] { return !waiting_.empty(); })) {
        const std::shared_ptr<Job> job = std::move(waiting_.front());
        waiting_.pop_front();
        running_.push_back(job);
        guard.unlock();
        std::shared_ptr<const base::Bitmap> picture;
        try {
            picture = source_->snapshot(job->options, job->stop.get_token());
        } catch (...) {
            // A source's failure is no picture: the map is drawn without one.
            picture = nullptr;
        }
        guard.lock();
        std::erase(running_, job);
        job->picture = std::move(picture);
        job->done = true;
        changed_.notify_all();
    }
}

}  // namespace quarrow::maps
