#include "QuarrowKit/Engine/ParallelTasks.h"

#include "Platform/Imaging/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace quarrow::detail {
namespace {

using imaging::detail::WorkerPool;

// The scratch indices of one call. A pool thread runs one task of a call at a time, but which threads take
// part, and under which pool index, is the pool's affair: indices are handed out per running task instead.
class WorkerSlots {
public:
    explicit WorkerSlots(int count) {
        for (int slot = count - 1; slot >= 0; --slot) free_.push_back(slot);
    }

    int take() {
        const std::scoped_lock lock(mutex_);
        const int slot = free_.back();
        free_.pop_back();
        return slot;
    }

    void give(int slot) {
        const std::scoped_lock lock(mutex_);
        free_.push_back(slot);
    }

private:
    std::mutex mutex_;
    std::vector<int> free_;  // guarded by mutex_; never empty when a task starts, as no more run at once
};

}  // namespace

int parallelWorkers(int count) { return std::clamp(WorkerPool::shared().concurrency(), 1, std::max(count, 1)); }

void runParallelTasks(int count, const std::function<void(int task, int worker)>& task,
                      const std::function<void()>& afterCallerTask) {
    if (count <= 0) return;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> failed{false};
    WorkerSlots slots(parallelWorkers(count));
    // The pool rethrows the first failure once every task has returned; the flag keeps the rest from starting.
    WorkerPool::shared().run(count, [&](int index, int) {
        if (failed.load(std::memory_order_relaxed)) return;
        const int slot = slots.take();
        try {
            task(index, slot);
            if (afterCallerTask && std::this_thread::get_id() == caller) afterCallerTask();
        } catch (...) {
            slots.give(slot);
            failed = true;
            throw;
        }
        slots.give(slot);
    });
}

}  // namespace quarrow::detail
