/*
 * Checks runParallelTasks and parallelWorkers by running real tasks and recording what each one
 * sees. A task body passes its task number, worker number and calling thread to an Observed, whose
 * atomic counters are read once runParallelTasks has returned. The tests cover plain calls of
 * several sizes, calls made from inside tasks and from several threads at once, and exceptions
 * thrown by a task or by the progress callback. The order of tasks is checked only under a
 * SerialScope, where one thread runs them.
 */
#include "QuarrowKit/Engine/ParallelTasks.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Imaging/WorkerPool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

namespace quarrow::detail {
namespace {

using imaging::detail::WorkerPool;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Tasks of one call and what they saw: every task run once, each `worker` held by one task at a time and
// below parallelWorkers, and every task on the caller or a thread of the process's pool, never on one of
// their own.
class Observed {
public:
    // held_ gets one slot per worker number that parallelWorkers allows for this count, so its
    // size is also the upper bound that run() checks against.
    explicit Observed(int count)
        : count_(count), runs_(static_cast<size_t>(count)), held_(static_cast<size_t>(parallelWorkers(count))) {}

    void run(std::thread::id caller, int task, int worker) {
        runs_[static_cast<size_t>(task)].fetch_add(1);
        // The range tests come first so that exchange never indexes outside held_. A true result
        // from exchange means another task still holds this worker number; the early return then
        // leaves the flag set, as it belongs to that task.
        if (worker < 0 || worker >= std::ssize(held_) || held_[static_cast<size_t>(worker)].exchange(true)) {
            clashes_.fetch_add(1);
            return;
        }
        if (std::this_thread::get_id() != caller && WorkerPool::currentWorkerIndex() == 0) strangers_.fetch_add(1);
        // Enough work for other tasks to run meanwhile.
        volatile double sum = 0;
        // The volatile sum keeps the compiler from dropping the loop, which would shrink the time
        // in which two tasks could clash.
        for (int i = 0; i < 20000; ++i) sum = sum + i;
        held_[static_cast<size_t>(worker)] = false;
    }

    void expectClean() const {
        for (int i = 0; i < count_; ++i) ASSERT_EQ(runs_[static_cast<size_t>(i)].load(), 1) << i;
        EXPECT_EQ(clashes_.load(), 0);
        EXPECT_EQ(strangers_.load(), 0);
    }

private:
    int count_;
    std::vector<std::atomic<int>> runs_;
    std::vector<std::atomic<bool>> held_;
    std::atomic<int> clashes_ = 0;
    std::atomic<int> strangers_ = 0;
};

TEST(ParallelTasks, RunEveryTaskOnceOnThePoolWithAWorkerOfItsOwn) {
    EXPECT_EQ(parallelWorkers(1000), WorkerPool::shared().concurrency());
    EXPECT_EQ(parallelWorkers(1), 1);
    // Even no tasks give one worker, so held_ is never empty.
    EXPECT_EQ(parallelWorkers(0), 1);
    for (const int count : {0, 1, 2, 7, 300}) {
        SCOPED_TRACE(count);
        Observed observed(count);
        const auto caller = std::this_thread::get_id();
        std::atomic<int> afterOnCaller = 0, afterElsewhere = 0;
        // The third argument is the progress callback. It may run fewer times than there are
        // tasks, so only its thread and its bounds are checked.
        runParallelTasks(
            count, [&](int task, int worker) { observed.run(caller, task, worker); },
            [&] { (std::this_thread::get_id() == caller ? afterOnCaller : afterElsewhere).fetch_add(1); });
        observed.expectClean();
        EXPECT_EQ(afterElsewhere.load(), 0);
        EXPECT_LE(afterOnCaller.load(), count);
        if (count > 0) {
            EXPECT_GE(afterOnCaller.load(), 1);  // the caller always works through some
        }
    }
}

TEST(ParallelTasks, ServeNestedAndConcurrentCallers) {
    constexpr int kCallers = 4, kOuter = 8, kInner = 8;
    std::atomic<int> innerRuns = 0;
    const auto call = [&] {
        Observed outer(kOuter);
        const auto caller = std::this_thread::get_id();
        runParallelTasks(kOuter, [&](int task, int worker) {
            outer.run(caller, task, worker);
            Observed inner(kInner);
            // The thread running the outer task is the caller of the nested call, and it may be a
            // pool thread rather than the one that started the outer call.
            const auto innerCaller = std::this_thread::get_id();
            runParallelTasks(kInner, [&](int innerTask, int innerWorker) {
                inner.run(innerCaller, innerTask, innerWorker);
                innerRuns.fetch_add(1);
            });
            inner.expectClean();
        });
        outer.expectClean();
    };
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) callers.emplace_back(call);
    for (auto& caller : callers) caller.join();
    // 4 callers with 8 outer tasks of 8 inner ones each make 256 runs.
    EXPECT_EQ(innerRuns.load(), kCallers * kOuter * kInner);
}

TEST(ParallelTasks, PassOnTheFirstFailureAndStartNoTaskAfterIt) {
    EXPECT_THAT(
        [] {
            runParallelTasks(64, [](int task, int) {
                if (task == 17) throw std::runtime_error("task 17 failed");
            });
        },
        ThrowsMessage<std::runtime_error>(HasSubstr("task 17 failed")));

    std::stop_source stop;
    // The stop is requested before the call, so whichever task runs first already throws.
    stop.request_stop();
    EXPECT_THROW(runParallelTasks(64, [&](int, int) { base::throwIfStopped(stop.get_token()); }),
                 base::CancellationError);

    // On one thread the tasks run in order, so the ones after the failure are known.
    const WorkerPool::SerialScope serial;
    // A plain vector needs no lock here, because the serial scope keeps every push_back on this
    // thread.
    std::vector<int> ran;
    EXPECT_THROW(runParallelTasks(10,
                                  [&](int task, int) {
                                      ran.push_back(task);
                                      if (task == 3) throw std::runtime_error("task 3 failed");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
    // A failing progress report stops the work too.
    ran.clear();
    EXPECT_THROW(
        runParallelTasks(
            10, [&](int task, int) { ran.push_back(task); }, [] { throw std::runtime_error("report failed"); }),
        std::runtime_error);
    // Task 0 finishes and is noted, then the report after it throws, so task 1 never starts.
    EXPECT_EQ(ran, std::vector<int>{0});
}

}  // namespace
}  // namespace quarrow::detail
