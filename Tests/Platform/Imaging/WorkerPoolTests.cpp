/*
 * Checks how the shared worker pool divides work, hands on failures, nests, and places its threads
 * on processors. The tests go through the one shared pool, directly or through parallelRows, so
 * each also depends on the pool being usable after the one before. Tasks report through atomics or
 * through a slot of their own, and run has to return only when its tasks are done, because the
 * results are read straight afterwards.
 */
#include "Platform/Imaging/WorkerPool.h"

#include "Platform/Foundation/Processors.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quarrow::imaging::detail {
namespace {

TEST(WorkerPool, RunsEveryTaskExactlyOnce) {
    constexpr int kTasks = 1000;
    std::vector<std::atomic<int>> hits(kTasks);
    WorkerPool::shared().run(kTasks, [&](int begin, int end) {
        // Counting per index tells a skipped task (0) from a repeated one (2), which a single
        // total could hide.
        for (int i = begin; i < end; ++i) hits[i].fetch_add(1);
    });
    for (int i = 0; i < kTasks; ++i) ASSERT_EQ(hits[i].load(), 1) << i;
}

TEST(WorkerPool, PassesOnAFailureAndKeepsWorking) {
    WorkerPool& pool = WorkerPool::shared();
    EXPECT_THROW(pool.run(64,
                          [](int begin, int) {
                              if (begin == 17) throw std::runtime_error("task 17");
                          }),
                 std::runtime_error);
    std::atomic<int> count = 0;
    // This counts calls, not indices, so 64 also requires that run hands out one task per call.
    pool.run(64, [&](int, int) { count.fetch_add(1); });
    EXPECT_EQ(count.load(), 64);
}

TEST(WorkerPool, ServesNestedAndConcurrentCallers) {
    std::atomic<int> count = 0;
    const auto work = [&] {
        // Outer tasks call run from inside the pool, so a thread waiting for its inner tasks
        // mustn't keep them from being run; otherwise this would hang.
        WorkerPool::shared().run(
            16, [&](int, int) { WorkerPool::shared().run(16, [&](int, int) { count.fetch_add(1); }); });
    };
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i) callers.emplace_back(work);
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(count.load(), 4 * 16 * 16);
}

TEST(WorkerPool, SerialScopeKeepsTheWorkOnTheCallingThread) {
    // Must stay alive across the parallelRows call, as its lifetime is what keeps the work here.
    const WorkerPool::SerialScope serial;
    const auto caller = std::this_thread::get_id();
    std::atomic<int> elsewhere = 0;
    parallelRows(1000, [&](int, int) {
        if (std::this_thread::get_id() != caller) elsewhere.fetch_add(1);
    });
    EXPECT_EQ(elsewhere.load(), 0);
}

TEST(WorkerPool, WorkersLeaveTheInterfaceItsProcessor) {
    WorkerPool& pool = WorkerPool::shared();
    const int machine = base::machineProcessors();
    EXPECT_EQ(pool.concurrency(), base::interactiveProcessors(machine));
    // Each thread of the pool holds its task until every one has one, so that every worker answers.
    const int threads = pool.concurrency();
    // A thread blocks here with its task in hand and so can't take a second one. If fewer threads
    // than this joined in, the test would wait for ever.
    std::latch everyone(threads);
    std::vector<std::pair<int, int>> seen(static_cast<std::size_t>(threads));  // worker index, processors
    pool.run(threads, [&](int task, int) {
        everyone.arrive_and_wait();
        cpu_set_t own;
        CPU_ZERO(&own);
        // Process id 0 asks about the calling thread, not the whole process.
        ASSERT_EQ(::sched_getaffinity(0, sizeof own, &own), 0);
        seen[static_cast<std::size_t>(task)] = {WorkerPool::currentWorkerIndex(), CPU_COUNT(&own)};
    });
    for (const auto& [worker, processors] : seen) {
        SCOPED_TRACE(worker);
        // Index 0 may use all the machine's processors; other indices are held to the smaller
        // interactive set.
        EXPECT_EQ(processors, worker == 0 ? machine : base::interactiveProcessors(machine));
    }
}

TEST(WorkerPool, RowStripesCoverEveryRowOnce) {
    // 7 and 2161 are prime, so stripes of equal height can't cover them unless they are one row
    // high or take in the whole picture.
    for (const int rows : {1, 7, 8, 9, 1080, 2161}) {
        SCOPED_TRACE(rows);
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(rows));
        parallelRows(rows, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) hits[static_cast<std::size_t>(y)].fetch_add(1);
        });
        for (int y = 0; y < rows; ++y) ASSERT_EQ(hits[static_cast<std::size_t>(y)].load(), 1) << y;
    }
}

}  // namespace
}  // namespace quarrow::imaging::detail
