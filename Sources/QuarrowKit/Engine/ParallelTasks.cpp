#include "QuarrowKit/Engine/ParallelTasks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quarrow::detail {

void runParallelTasks(int count, const std::function<void(int)>& task, const std::function<void()>& afterCallerTask) {
    if (count <= 0) return;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::exception_ptr error;  // guarded by errorMutex
    const auto work = [&](bool caller) {
        while (!failed.load(std::memory_order_relaxed)) {
            const int index = next.fetch_add(1);
            if (index >= count) return;
            try {
                task(index);
                if (caller && afterCallerTask) afterCallerTask();
            } catch (...) {
                const std::scoped_lock lock(errorMutex);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    };
    const int threads = std::min(count, static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u)));
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(static_cast<size_t>(threads - 1));
        for (int i = 1; i < threads; ++i) helpers.emplace_back([&] { work(false); });
        work(true);
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace quarrow::detail
