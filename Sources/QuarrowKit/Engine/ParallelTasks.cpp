#include "QuarrowKit/Engine/ParallelTasks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quarrow::detail {

int parallelWorkers(int count) {
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::max(count, 1));
}

void runParallelTasks(int count, const std::function<void(int task, int worker)>& task,
                      const std::function<void()>& afterCallerTask) {
    if (count <= 0) return;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::exception_ptr error;  // guarded by errorMutex
    const auto work = [&](int worker) {
        while (!failed.load(std::memory_order_relaxed)) {
            const int index = next.fetch_add(1);
            if (index >= count) return;
            try {
                task(index, worker);
                if (worker == 0 && afterCallerTask) afterCallerTask();
            } catch (...) {
                const std::scoped_lock lock(errorMutex);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    };
    const int threads = parallelWorkers(count);
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(static_cast<size_t>(threads - 1));
        for (int i = 1; i < threads; ++i) helpers.emplace_back([&work, i] { work(i); });
        work(0);
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace quarrow::detail
