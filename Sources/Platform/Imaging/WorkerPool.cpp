#include "Platform/Imaging/WorkerPool.h"

#include "Platform/Foundation/Processors.h"

#include <opencv2/core.hpp>
#include <opencv2/core/parallel/parallel_backend.hpp>

#include <algorithm>
#include <chrono>
#include <memory>

namespace quarrow::imaging::detail {
namespace {

// How long a thread that runs out of work watches for more before it sleeps: a picture's steps follow
// each other closely, and waking a sleeping thread costs more than many of them.
constexpr auto kWatching = std::chrono::microseconds(100);

void pause() {
#if defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

thread_local bool serialHere = false;
thread_local int workerIndexHere = 0;

// OpenCV's parallel loops, run on our pool.
class PoolBackend final : public cv::parallel::ParallelForAPI {
public:
    explicit PoolBackend(WorkerPool& pool) : pool_(pool) {}

    void parallel_for(int tasks, FN_parallel_for_body_cb_t body, void* data) override {
        pool_.run(tasks, [body, data](int begin, int end) { body(begin, end, data); });
    }
    int getThreadNum() const override { return WorkerPool::currentWorkerIndex(); }
    // The same in serial scopes: OpenCV splits some work (optical flow) by this number, and results must
    // not depend on whether the stripes then run in parallel.
    int getNumThreads() const override { return pool_.concurrency(); }
    int setNumThreads(int) override { return pool_.concurrency(); }  // the pool is sized once, to the machine
    const char* getName() const override { return "quarrow-pool"; }

private:
    WorkerPool& pool_;
};

}  // namespace

WorkerPool& WorkerPool::shared() {
    // Never destroyed: pictures may still be worked on while static objects of other files go away.
    static WorkerPool* const pool = [] {
        auto* made = new WorkerPool(base::interactiveProcessors(base::machineProcessors()) - 1);
        cv::parallel::setParallelForBackend(std::make_shared<PoolBackend>(*made), false);
        return made;
    }();
    return *pool;
}

WorkerPool::WorkerPool(int workers) {
    workers_.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this, i] { work(i + 1); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

int WorkerPool::currentWorkerIndex() { return workerIndexHere; }

WorkerPool::SerialScope::SerialScope() : previous_(serialHere) { serialHere = true; }
WorkerPool::SerialScope::~SerialScope() { serialHere = previous_; }

void WorkerPool::runTask(Job& job, int index, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::exception_ptr failure;
    try {
        job.body(index, index + 1);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    if (failure && !job.failure) job.failure = failure;
    // The owner returns once every task has finished, so this is the last touch of the job.
    if (job.finished.fetch_add(1) + 1 == job.count) job.done.notify_all();
}

template <typename Ready>
void WorkerPool::await(std::unique_lock<std::mutex>& lock, std::condition_variable& signal, Ready&& ready) {
    if (ready()) return;
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + kWatching;
    for (int turn = 1;; ++turn) {
        if (ready()) break;
        pause();
        if (turn % 64 == 0 && std::chrono::steady_clock::now() > until) break;
    }
    lock.lock();
    signal.wait(lock, ready);
}

void WorkerPool::run(int tasks, RangeBody body) {
    if (tasks <= 0) return;
    if (tasks == 1 || serialHere || workers_.empty()) {
        for (int i = 0; i < tasks; ++i) body(i, i + 1);
        return;
    }
    Job job{body, tasks};
    std::unique_lock lock(mutex_);
    queue_.push_back(&job);
    queued_.store(static_cast<int>(queue_.size()));
    wake_.notify_all();
    while (job.next < job.count) {
        const int index = job.next++;
        if (job.next == job.count) {
            queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
            queued_.store(static_cast<int>(queue_.size()));
        }
        runTask(job, index, lock);
    }
    await(lock, job.done, [&] { return job.finished.load() == job.count; });
    if (job.failure) std::rethrow_exception(job.failure);
}

void WorkerPool::work(int index) {
    // A preview's pictures are worked on here while it plays: the interface keeps a processor of its own.
    base::leaveProcessorToInterface();
    workerIndexHere = index;
    std::unique_lock lock(mutex_);
    for (;;) {
        await(lock, wake_, [&] { return queued_.load() > 0 || stopping_.load(); });
        if (stopping_) return;
        Job& job = *queue_.front();
        const int task = job.next++;
        if (job.next == job.count) {
            queue_.erase(queue_.begin());
            queued_.store(static_cast<int>(queue_.size()));
        }
        runTask(job, task, lock);
    }
}

void parallelRows(int rows, RangeBody body) {
    if (rows <= 0) return;
    WorkerPool& pool = WorkerPool::shared();
    // A few stripes per thread even out stripes that cost more than others.
    constexpr int kStripesPerThread = 4;
    constexpr int kMinRowsPerStripe = 8;
    const int stripes = std::clamp(rows / kMinRowsPerStripe, 1, pool.concurrency() * kStripesPerThread);
    pool.run(stripes, [&](int stripe, int) {
        const int begin = static_cast<int>(std::int64_t{rows} * stripe / stripes);
        const int end = static_cast<int>(std::int64_t{rows} * (stripe + 1) / stripes);
        body(begin, end);
    });
}

}  // namespace quarrow::imaging::detail
