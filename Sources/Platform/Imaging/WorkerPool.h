#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace quarrow::imaging::detail {

/// A non-owning reference to a callable `void(int begin, int end)`: what a parallel loop hands to the pool
/// without the allocation a `std::function` with captures would make every frame.
class RangeBody {
public:
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, RangeBody>)
        RangeBody(F&& body)  // NOLINT: converting on purpose, like std::function_ref
        : object_(const_cast<void*>(static_cast<const void*>(&body))), call_([](void* object, int begin, int end) {
              (*static_cast<std::remove_reference_t<F>*>(object))(begin, end);
          }) {}

    void operator()(int begin, int end) const { call_(object_, begin, end); }

private:
    void* object_;
    void (*call_)(void*, int, int);
};

/// The threads that do the pixel work of every picture in the process, one fewer than interactive work may
/// keep busy (`base::interactiveProcessors`), the calling thread making up the last; the workers keep off
/// the processor left to the interface, which a caller of its own (an export's) may still use. It is one
/// per process because OpenCV's parallel backend is process-wide: this pool is installed as that backend
/// on first use, so OpenCV's own loops (warps, blurs, optical flow) and ours share the same threads
/// instead of oversubscribing the cores with a second pool, and ThreadSanitizer sees every hand-off.
///
/// A thread out of work, and a caller waiting for its tasks, watches for a moment before it sleeps, so
/// that the short loops of a picture's steps, one after the other, do not each wait for threads to wake.
///
/// Thread-safe: any number of threads may run work at once, and a task may itself run work (the caller
/// always works through its own tasks, so nothing waits on a pool that is busy elsewhere).
class WorkerPool {
public:
    static WorkerPool& shared();

    /// Runs `body(i, i + 1)` for every i in 0 … tasks − 1 and returns when all have finished; rethrows the
    /// first exception a task threw. Runs everything on the calling thread inside a `SerialScope`.
    void run(int tasks, RangeBody body);

    /// Worker threads plus the caller.
    int concurrency() const { return static_cast<int>(workers_.size()) + 1; }

    /// 1 … concurrency() − 1 on a worker thread, 0 on any other.
    static int currentWorkerIndex();

    /// While one exists, work run from this thread stays on this thread: how tests compare parallel and
    /// serial results, and how a caller that owns its own threads keeps a picture's work on one of them.
    class SerialScope {
    public:
        SerialScope();
        ~SerialScope();
        SerialScope(const SerialScope&) = delete;
        SerialScope& operator=(const SerialScope&) = delete;

    private:
        bool previous_;
    };

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

private:
    struct Job {
        Job(RangeBody body, int count) : body(body), count(count) {}
        RangeBody body;
        int count;
        int next = 0;                   // guarded by mutex_
        std::atomic<int> finished = 0;  // written under mutex_; read without it while the owner waits
        std::exception_ptr failure;     // guarded by mutex_
        std::condition_variable done;
    };

    explicit WorkerPool(int workers);
    ~WorkerPool();
    void work(int index);
    // Waits, watching a short while before sleeping, until `ready()` holds; returns with mutex_ held.
    template <typename Ready>
    void await(std::unique_lock<std::mutex>& lock, std::condition_variable& signal, Ready&& ready);
    // Runs task `index` of `job` with mutex_ released; returns with it held again.
    void runTask(Job& job, int index, std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Job*>
        queue_;  // jobs with unclaimed tasks, oldest first (a vector: no allocation per job); guarded by mutex_
    std::atomic<int> queued_ = 0;         // queue_.size(), written under mutex_: what waiting threads watch
    std::atomic<bool> stopping_ = false;  // written under mutex_
    std::vector<std::thread> workers_;
};

/// Splits rows 0 … rows − 1 into stripes and runs `body(begin, end)` on each across the pool.
void parallelRows(int rows, RangeBody body);

}  // namespace quarrow::imaging::detail
