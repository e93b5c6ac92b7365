/*
 * Runs work on two thread pools and checks how its result, failure or cancellation comes back to
 * the thread that started it. Each test starts work under a guard object, lets the worker signal
 * through latches or atomics, and waits with waitFor while deliveries run on the test's own
 * thread. The scheduling tests measure niceness and processor masks from inside the workers,
 * because Linux keeps both per thread. The last two tests cover work keyed by a value and paused
 * on a hand-driven clock, and a relay that thins out progress reports. Lambdas capture locals by
 * reference, so work has to end before its test returns.
 */
#include "Support/BackgroundTask.h"

#include "Platform/Foundation/Processors.h"
#include "Support/KeyedTask.h"
#include "Support/ManualScheduler.h"
#include "Support/ProgressRelay.h"
#include "Support/WaitFor.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace quarrow::app {
namespace {

using testing::waitFor;

// The delivery lambdas write plain locals without a lock. That holds only because they run on the
// thread that also reads them in waitFor.
TEST(BackgroundTask, HandsTheValueOrTheFailureBackOnTheGuiThread) {
    QObject guard;
    const auto gui = std::this_thread::get_id();
    std::optional<int> value;
    std::string failure;
    std::thread::id deliveredOn;
    startTask(
        WorkPool::longWork, &guard, [](std::stop_token) { return 42; },
        [&](TaskResult<int> result) {
            deliveredOn = std::this_thread::get_id();
            value = result.value();
        });
    // The return type has to be spelled out: a lambda that only throws would be deduced as void
    // and would not match TaskResult<int>.
    startTask(
        WorkPool::interactiveWork, &guard, [](std::stop_token) -> int { throw std::runtime_error("no luck"); },
        [&](TaskResult<int> result) { failure = result.errorMessage(); });
    // The two pools finish in no fixed order, so both outcomes are awaited before either is
    // checked.
    ASSERT_TRUE(waitFor([&] { return value && !failure.empty(); }));
    EXPECT_EQ(*value, 42);
    EXPECT_EQ(failure, "no luck");
    EXPECT_EQ(deliveredOn, gui);
}

// What `probe` returns on a thread of each pool, long work's first; none if they do not answer.
std::optional<std::pair<int, int>> onEachPool(const std::function<int()>& probe) {
    // Both tasks are started before the wait, so `probe` may run on two threads at once and must
    // bear that.
    QObject guard;
    std::optional<int> longWork;
    std::optional<int> interactiveWork;
    startTask(
        WorkPool::longWork, &guard, [&](std::stop_token) { return probe(); },
        [&](TaskResult<int> result) { longWork = result.value(); });
    startTask(
        WorkPool::interactiveWork, &guard, [&](std::stop_token) { return probe(); },
        [&](TaskResult<int> result) { interactiveWork = result.value(); });
    if (!waitFor([&] { return longWork && interactiveWork; })) return std::nullopt;
    return std::pair{*longWork, *interactiveWork};
}

TEST(BackgroundTask, WorkersYieldToTheGuiThreadAndLongWorkToInteractiveWork) {
    // The thread's own id is asked for, since on Linux a nice value belongs to a thread; the
    // process id would give the main thread's value on every worker.
    const auto niceness = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
    const int gui = niceness();
    // A process run very nicely already leaves its workers no room to be nicer still; they stay at the end.
    const bool room = gui < 15;
    // Twice each, so that a thread taken again from its pool is seen as well.
    for (int run = 0; run < 2; ++run) {
        const auto seen = onEachPool(niceness);
        ASSERT_TRUE(seen);
        const auto [longWork, interactiveWork] = *seen;
        // A higher nice value means a lower priority, so the order checked below is GUI thread,
        // then interactive work, then long work.
        EXPECT_EQ(niceness(), gui) << "the GUI thread keeps its own";
        EXPECT_GE(interactiveWork, gui);
        EXPECT_GE(longWork, interactiveWork);
        // Strict steps are asked for only where the scale has space for them; near its end two
        // pools may land on the same value.
        if (room) {
            EXPECT_GT(interactiveWork, gui);
            EXPECT_GT(longWork, interactiveWork);
        } else {
            // 19 is the end of the scale, the lowest priority an ordinary thread can have.
            EXPECT_EQ(longWork, 19);
        }
    }
}

TEST(BackgroundTask, InteractiveWorkLeavesTheGuiThreadAProcessorAndLongWorkKeepsThemAll) {
    // Counts the processors the calling thread may run on; process id 0 in the call below stands
    // for that thread.
    const auto processors = [] {
        cpu_set_t own;
        CPU_ZERO(&own);
        ::sched_getaffinity(0, sizeof own, &own);
        return CPU_COUNT(&own);
    };
    const int machine = base::machineProcessors();
    // The pool keeps at least two threads even when fewer processors are left for its work: with 1
    // interactive processor the maximum is still 2.
    EXPECT_EQ(WorkPools::pool(WorkPool::interactiveWork).maxThreadCount(),
              std::max(2, base::interactiveProcessors(machine)));
    const auto seen = onEachPool(processors);
    ASSERT_TRUE(seen);
    // `first` is long work and `second` interactive work, in the order onEachPool returns them.
    EXPECT_EQ(seen->first, machine);
    EXPECT_EQ(seen->second, base::interactiveProcessors(machine));
    EXPECT_EQ(processors(), machine) << "the GUI thread keeps them all";
}

TEST(BackgroundTask, QtsDrawingHelpersRunOnlyOnTheProcessorsLeftToTheInterface) {
    const auto own = [] {
        cpu_set_t processors;
        CPU_ZERO(&processors);
        ::sched_getaffinity(0, sizeof processors, &processors);
        return processors;
    };
    // The mask and the helper count are both read before the call that may change them, as they
    // are what the checks below compare with.
    const cpu_set_t machine = own();
    const int interactive = base::interactiveProcessors(CPU_COUNT(&machine));
    const int defaultHelpers = QThreadPool::globalInstance()->maxThreadCount();
    WorkPools::keepDrawingHelpersToInterface();

    // Bands as the raster engine hands them out, more of them than there are helpers.
    constexpr int kBands = 6;
    // Helpers append from several threads, hence the lock. Each counts down only after its append,
    // so once done.wait() returns all six masks are in and can be read without it.
    std::mutex lock;
    std::vector<cpu_set_t> seen;
    std::latch done(kBands);
    for (int i = 0; i < kBands; ++i) {
        QThreadPool::globalInstance()->start([&] {
            const cpu_set_t processors = own();
            {
                const std::lock_guard locked(lock);
                seen.push_back(processors);
            }
            done.count_down();
        });
    }
    done.wait();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kBands));
    // The helpers get what interactive work leaves: if 6 of 8 processors were interactive, there
    // would be 2 helpers, each with a mask of 2.
    if (interactive < CPU_COUNT(&machine)) {
        EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), CPU_COUNT(&machine) - interactive);
        for (const cpu_set_t& processors : seen) {
            EXPECT_EQ(CPU_COUNT(&processors), CPU_COUNT(&machine) - interactive);
            // None of the processors the preview's work may take.
            cpu_set_t shared;
            // The call narrows the thread it runs on, so it gets a thread of its own; on the
            // test's thread the narrower mask would stay and break the last check. The join comes
            // before `shared` is read.
            std::thread([&] {
                base::leaveProcessorToInterface();
                const cpu_set_t work = own();
                CPU_AND(&shared, &processors, &work);
            }).join();
            EXPECT_EQ(CPU_COUNT(&shared), 0);
        }
    } else {
        EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), defaultHelpers) << "small machines share them all";
        for (const cpu_set_t& processors : seen) EXPECT_TRUE(CPU_EQUAL(&processors, &machine));
    }
    const cpu_set_t gui = own();
    EXPECT_TRUE(CPU_EQUAL(&gui, &machine)) << "the GUI thread keeps them all";
}

// The work throws an ordinary runtime_error, not a cancellation, and must still end as cancelled
// because its stop was requested first.
TEST(BackgroundTask, AStoppedTaskEndsCancelledWhateverItThrows) {
    QObject guard;
    std::latch started(1);
    std::vector<TaskResult<void>> results;
    auto handle = startTask(
        WorkPool::longWork, &guard,
        [&](std::stop_token stop) {
            started.count_down();
            while (!stop.stop_requested()) std::this_thread::yield();
            throw std::runtime_error("interrupted read");  // what a library call might throw when cut short
        },
        [&](TaskResult<void> result) { results.push_back(std::move(result)); });
    // Without this wait the cancel could come before the work had begun, and the throw would not
    // be reached.
    started.wait();
    EXPECT_TRUE(handle.isRunning());
    handle.cancel();
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    EXPECT_TRUE(results[0].cancelled());
    EXPECT_FALSE(results[0].failed());
    EXPECT_FALSE(handle.isRunning());
}

TEST(BackgroundTask, AResultWhoseGuardIsGoneIsDropped) {
    auto guard = std::make_unique<QObject>();
    std::latch release(1);
    std::atomic<bool> workDone = false;
    bool delivered = false;
    startTask(
        WorkPool::longWork, guard.get(),
        [&](std::stop_token) {
            release.wait();
            workDone = true;
        },
        [&](TaskResult<void>) { delivered = true; });
    // The guard goes while the work is still held at the latch, so the result is certain to find
    // it gone.
    guard.reset();
    release.count_down();
    // workDone is set before the work function returns, so the test also waits until no task is
    // running; only then does a missing delivery mean anything.
    ASSERT_TRUE(waitFor([&] { return workDone && WorkPools::runningCount() == 0; }));
    EXPECT_FALSE(delivered);
}

// Two tasks with the same pool, guard and kind of work still have unequal handles; only a copy
// refers to the same run.
TEST(BackgroundTask, HandlesEqualOnlyThemselves) {
    QObject guard;
    int ended = 0;
    auto a = startTask(
        WorkPool::longWork, &guard, [](std::stop_token) {}, [&](TaskResult<void>) { ++ended; });
    auto b = startTask(
        WorkPool::longWork, &guard, [](std::stop_token) {}, [&](TaskResult<void>) { ++ended; });
    const TaskHandle copy = a;
    EXPECT_EQ(a, copy);
    EXPECT_NE(a, b);
    EXPECT_NE(a, TaskHandle());
    // Both deliveries write `ended` on this stack, so they must have run before the test returns.
    ASSERT_TRUE(waitFor([&] { return ended == 2; }));
}

TEST(KeyedTask, AnEqualKeyRunsOnceANewKeyStopsTheOldRunAndThePauseWaitsForTheScheduler) {
    testing::ManualScheduler scheduler;
    QObject owner;
    KeyedTask<int> task(scheduler, &owner);
    std::vector<int> delivered;
    std::atomic<int> started = 0;
    std::latch release(1);
    auto run = [&](int key) {
        task.run(
            key, 0.2, WorkPool::interactiveWork,
            [&, key](std::stop_token stop) {
                ++started;
                if (key == 1) {
                    release.wait();
                    // Turns the stop into an exception, so the first run's result is not ok() and
                    // is left out of `delivered`.
                    base::throwIfStopped(stop);
                }
                return key;
            },
            [&](TaskResult<int> result) {
                if (result.ok()) delivered.push_back(result.value());
            });
    };
    run(1);
    EXPECT_EQ(started, 0);  // paused
    scheduler.advance(0.2);
    ASSERT_TRUE(waitFor([&] { return started == 1; }));
    run(1);  // same key: nothing new
    // The new key arrives before the latch opens, while the first run is still held inside its
    // work. Released earlier, that run could finish and deliver 1.
    run(2);
    release.count_down();
    scheduler.advance(0.2);
    ASSERT_TRUE(waitFor([&] { return !delivered.empty(); }));
    EXPECT_EQ(delivered, std::vector{2});  // the first run was stopped and its result dropped
    // Two starts for three calls: the repeated key 1 started nothing.
    EXPECT_EQ(started, 2);
    // The stopped run may still be leaving the latch on this test's stack.
    ASSERT_TRUE(WorkPools::waitForDone(10));
}

TEST(ProgressRelay, QueuesOneDeliveryAtATimeAndDeliversTheLatest) {
    QObject guard;
    std::vector<double> delivered;
    ProgressRelay relay(&guard, [&](double fraction) { delivered.push_back(fraction); });
    auto report = relay.callback();
    std::thread worker([&] {
        for (int i = 1; i <= 1000; ++i) report(i / 1000.0);
    });
    // The join blocks the GUI thread, so no delivery can run until all 1000 reports are made.
    worker.join();
    ASSERT_TRUE(waitFor([&] { return !delivered.empty() && delivered.back() == 1.0; }));
    EXPECT_LE(delivered.size(), 2u);  // one in flight while the worker ran, then the latest
    relay.close();
    // A report after close must not arrive; processEvents gives a queued delivery its chance to
    // show up as 0.5.
    report(0.5);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered.back(), 1.0);
}

}  // namespace
}  // namespace quarrow::app
